/*
 * Sends each input to a lasting worker and checks its two possible outcomes, a found device or a
 * confirmed setting. Both lambdas count during the processIncomingDatagram call, and the counts
 * are then compared with the prefix of the text.
 */
#include "fuzzsupport.h"
#include "tavik/tavikworker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication<QCoreApplication>();
    static TavikWorker worker;

    // The checks below need the payload as text, decoded here as UTF-8.
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    int found = 0;
    int confirmed = 0;
    const QMetaObject::Connection foundCheck =
        QObject::connect(&worker, &BaseDeviceWorker::dataReady, [&](const BaseDeviceInfo &info) {
            ++found;
            Fuzz::require(info.deviceType == DeviceType::Tavik, "record of type 2");
            Fuzz::require(Fuzz::isDottedIPv4(info.ipAddress), "dotted sender address");
            Fuzz::require(info.macAddress.isEmpty(), "no MAC address");
            Fuzz::require(info.name.contains(QLatin1String(" ,")), "name parts joined by space and comma");
        });
    const QMetaObject::Connection confirmedCheck =
        QObject::connect(&worker, &BaseDeviceWorker::settingsApplied, [&](const QString &serial) {
            ++confirmed;
            // "INTO:" is five characters, so "INTO:123" must confirm "123".
            Fuzz::require(serial == text.mid(5), "confirmation names the text after the prefix");
        });
    static_cast<BaseDeviceWorker &>(worker).processIncomingDatagram(Fuzz::datagram(data, size, 10001));
    QObject::disconnect(foundCheck);
    QObject::disconnect(confirmedCheck);

    Fuzz::require(found <= 1 && confirmed <= 1 && found + confirmed <= 1, "at most one outcome per datagram");
    // Holds in both directions: a bare "INTO:" must be confirmed too, with an empty serial.
    Fuzz::require(confirmed == (text.startsWith(QLatin1String("INTO:")) ? 1 : 0), "every INTO: is reported");
    // One way only, as an IDENTIFY: text may be refused.
    if (found)
        Fuzz::require(text.startsWith(QLatin1String("IDENTIFY:")), "only IDENTIFY: answers give records");
    return 0;
}
