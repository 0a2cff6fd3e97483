/*
 * Hands each input to one long-lived worker as a datagram and aborts unless a record appears
 * exactly when length and header match. The lambda checks the record's format and counts it. It
 * runs inside the processIncomingDatagram call, so the count is final when that returns.
 */
#include "fuzzsupport.h"
#include "new/newprotocolworker.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication<QCoreApplication>();
    static NewProtocolWorker worker;

    int found = 0;
    const QMetaObject::Connection check =
        QObject::connect(&worker, &BaseDeviceWorker::dataReady, [&found](const BaseDeviceInfo &info) {
            static const QRegularExpression mac(QStringLiteral("^([0-9a-f]{2}-){5}[0-9a-f]{2}$"));
            static const QRegularExpression firmware(QStringLiteral(R"(^\d{1,3}\.\d\d$)"));
            ++found;
            Fuzz::require(info.deviceType == DeviceType::NewProtocol, "record of type 1");
            Fuzz::require(Fuzz::isDottedIPv4(info.ipAddress), "dotted address from the payload");
            Fuzz::require(Fuzz::isMac(info.macAddress, mac), "MAC of six pairs");
            Fuzz::require(firmware.match(info.firmwareVersion).hasMatch(), "firmware with two decimals");
            Fuzz::require(info.name.contains(QLatin1Char('-')), "name joined by a hyphen");
        });
    static_cast<BaseDeviceWorker &>(worker).processIncomingDatagram(Fuzz::datagram(data, size, 51455));
    // The worker outlives this call but `found` does not; a connection left in place would write
    // to a dead variable on the next input.
    QObject::disconnect(check);
    // The size is tested first, so memcmp does not read past a short input.
    Fuzz::require(found == (size == 204 && std::memcmp(data, "\xe1\x98\x00\x00\xc0\x00\x00\x09", 8) == 0),
                  "exactly the 204-byte answers with the header are reported");
    return 0;
}
