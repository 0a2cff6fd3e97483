/*
 * Plays each input to a lasting worker as a reply and checks whatever record comes out. Unlike a
 * two-way check, the final tests only limit the outcome: an 84-byte input may still be refused,
 * but no other length may give a record.
 */
#include "fuzzsupport.h"
#include "orveldevs/orveldevsworker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication<QCoreApplication>();
    static OrvelDevsWorker worker;

    int found = 0;
    const QMetaObject::Connection check =
        QObject::connect(&worker, &BaseDeviceWorker::dataReady, [&found](const BaseDeviceInfo &info) {
            // Upper case only: "0A-1B-2C-3D-4E-5F" passes and the same address in lower case
            // fails.
            static const QRegularExpression mac(QStringLiteral("^([0-9A-F]{2}-){5}[0-9A-F]{2}$"));
            static const QRegularExpression serial(QStringLiteral("^[0-9A-F]{8}$"));
            ++found;
            Fuzz::require(info.deviceType == DeviceType::OrvelDevs, "record of type 3");
            Fuzz::require(Fuzz::isDottedIPv4(info.ipAddress), "dotted sender address");
            Fuzz::require(Fuzz::isMac(info.macAddress, mac), "MAC of six upper-case pairs");
            Fuzz::require(serial.match(info.serialNumber).hasMatch(), "serial of eight hex digits");
            Fuzz::require(!info.firmwareVersion.isEmpty(), "firmware text");
        });
    static_cast<BaseDeviceWorker &>(worker).processIncomingDatagram(Fuzz::datagram(data, size, 23));
    // The lambda holds a reference to the local `found`, so it must go before this call returns.
    QObject::disconnect(check);
    Fuzz::require(found <= 1, "at most one record per datagram");
    if (found)
        Fuzz::require(size == 84, "only 84-byte replies are reported");
    return 0;
}
