#include "fuzzsupport.h"
#include "old/oldprotocolworker.h"

// One worker for the whole run, so first answers fill the table that later
// detail answers read. The worker never opens a socket: Start is not called,
// and the detail request that a first answer broadcasts goes nowhere.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication<QCoreApplication>();
    static OldProtocolWorker *worker = [] {
        auto *created = new OldProtocolWorker;
        QObject::connect(created, &BaseDeviceWorker::dataReady, [](const BaseDeviceInfo &info) {
            static const QRegularExpression mac(QStringLiteral("^([0-9a-f]{2}-){5}[0-9a-f]{2}$"));
            static const QRegularExpression firmware(QStringLiteral(R"(^\d{1,3}\.\d\d$)"));
            Fuzz::require(info.deviceType == DeviceType::OldProtocol, "record of type 0");
            Fuzz::require(Fuzz::isDottedIPv4(info.ipAddress), "dotted sender address");
            Fuzz::require(info.macAddress.isEmpty() || Fuzz::isMac(info.macAddress, mac), "MAC empty or six pairs");
            // Devices sharing an address are listed by their MAC address alone.
            const bool macOnly = !info.macAddress.isEmpty() && info.firmwareVersion.isEmpty()
                && info.serialNumber.isEmpty() && info.name.isEmpty();
            Fuzz::require(macOnly || firmware.match(info.firmwareVersion).hasMatch(), "firmware with two decimals");
            Fuzz::require(info.serialNumber.size() <= 16 && info.name.size() <= 14, "text fields within their bytes");
        });
        return created;
    }();

    int found = 0;
    const QMetaObject::Connection counter =
        QObject::connect(worker, &BaseDeviceWorker::dataReady, [&found] { ++found; });
    static_cast<BaseDeviceWorker *>(worker)->processIncomingDatagram(Fuzz::datagram(data, size, 30718));
    QObject::disconnect(counter);
    const bool detail = size == 130 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0xd2 && data[4] == 0xff;
    const bool first = size == 30 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 0xf7;
    // A first answer lists devices only when it is the second MAC address
    // or a later one from its sender: at most the first one and itself. A
    // detail answer that shows a second box lists the first by its MAC
    // address too.
    Fuzz::require(detail ? found == 1 || found == 2 : first ? found <= 2 : found == 0,
                  "each detail answer reported once, maybe with the box it shows to share, first answers at most twice, nothing else");
    return 0;
}
