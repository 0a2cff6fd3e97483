#include "tavik/tavikworker.h"

#include "replyfields.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QStringList>

namespace {

constexpr quint16 discoveryPort = 10001;
constexpr quint16 settingsPort = 10000;
constexpr QByteArrayView probe("IDENTIFY?", 9);
constexpr QLatin1String identifyPrefix("IDENTIFY:");
constexpr QLatin1String confirmationPrefix("INTO:");
constexpr QLatin1String responseLog("Response from %1 : %2");
constexpr char settingsAppliedLog[] = "Settings applied successfully for device SN:";

namespace IdentifyField {
constexpr qsizetype nameFirstPart = 1;
constexpr qsizetype nameSecondPart = 2;
constexpr qsizetype serialNumber = 3;
constexpr qsizetype firmwareVersion = 4;
constexpr qsizetype count = 5;
}

constexpr QLatin1String nameJoiner(" ,");
constexpr QLatin1String automaticCommand("INTS:%1,%2,%3,%4");
constexpr QLatin1String fixedCommand("INTS:%1,%2,%3,%4,%5,%6,%7");
constexpr int automaticMode = 1;
constexpr int fixedMode = 0;
// A fixed field of every set command, equal to the discovery port.
constexpr quint16 commandPortField = discoveryPort;

QString addressNumber(const QString &text)
{
    const QHostAddress address(text);
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        return QStringLiteral("0");
    return QString::number(address.toIPv4Address());
}

} // namespace

quint16 crc16Arc(const QByteArray &bytes)
{
    quint16 crc = 0;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

quint16 serialCrc(const QString &serialNumber)
{
    // The device checks the terminating zero of its serial number too.
    return crc16Arc(serialNumber.toLatin1() + '\0');
}

QString tavikSetCommand(const TavikConfig &config)
{
    const QString crc = QString::number(serialCrc(config.serialNumber));
    const QString port = QString::number(commandPortField);
    // One multi-argument substitution each, so a "%" in the serial stays text.
    if (config.automatic)
        return QString(automaticCommand).arg(config.serialNumber, crc, QString::number(automaticMode), port);
    return QString(fixedCommand)
        .arg(config.serialNumber, crc, QString::number(fixedMode), port, addressNumber(config.ipAddress),
             addressNumber(config.subnetMask), addressNumber(config.gateway));
}

void TavikWorker::Start()
{
    openSockets();
    sendBroadcast(probe.toByteArray(), discoveryPort);
}

void TavikWorker::SetNewParams(ConfigPtr config)
{
    const QSharedPointer<TavikConfig> tavik = qSharedPointerDynamicCast<TavikConfig>(config);
    if (!tavik)
        return;
    const QString command = tavikSetCommand(*tavik);
    // After a search the sockets are closed; they stay open from here on so
    // the device's confirmation can still arrive.
    if (sockets.isEmpty())
        openSockets();
    sendBroadcast(command.toUtf8(), settingsPort);
}

void TavikWorker::processIncomingDatagram(const QNetworkDatagram &datagram)
{
    const QString text = QString::fromUtf8(datagram.data());

    if (text.startsWith(identifyPrefix)) {
        const QString sender = ReplyFields::senderIPv4(datagram.senderAddress());
        qDebug() << QString(responseLog).arg(sender, text);
        const QStringList fields = text.mid(identifyPrefix.size()).split(QLatin1Char(','), Qt::KeepEmptyParts);
        // A shorter answer is cut off or of another kind: a row without serial
        // number or firmware would be of no use, and a Tavik cannot be set up
        // without its serial number.
        if (fields.size() < IdentifyField::count)
            return;

        BaseDeviceInfo info;
        info.deviceType = DeviceType::Tavik;
        info.name = fields.at(IdentifyField::nameFirstPart) + nameJoiner + fields.at(IdentifyField::nameSecondPart);
        info.serialNumber = fields.at(IdentifyField::serialNumber);
        info.firmwareVersion = fields.at(IdentifyField::firmwareVersion);
        info.ipAddress = sender;
        info.localAddress = ReplyFields::receivingIPv4(datagram);

        ReplyFields::logFound(info);
        emit dataReady(info);
        return;
    }

    if (text.startsWith(confirmationPrefix)) {
        const QString serialNumber = text.mid(confirmationPrefix.size());
        qDebug() << settingsAppliedLog << serialNumber;
        emit settingsApplied(serialNumber);
    }
}
