#include "orveldevsworker.h"

#include "replyfields.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QtEndian>

namespace {

constexpr quint16 discoveryPort = 23;
// ff: first byte, 04: length, 02: command, fb: checksum (the four add up to 0).
constexpr char probeHex[] = "ff0402fb";

namespace Reply {
constexpr qsizetype length = 84;
constexpr qsizetype lengthField = 1;  // N: signed for the checks, unsigned for the flag
constexpr qsizetype commandOffset = 2;
constexpr quint8 discoveryCommand = 0x02;
constexpr qint8 commandCheckedBelow = 4;  // a shorter N must carry the command code
constexpr qsizetype formatFlagOffset = 3;
constexpr quint8 formatFlagPresentAbove = 4;  // unsigned N beyond this carries the flag
constexpr quint8 hexFirmwareFlag = 1;
constexpr qsizetype serialOffset = 4;
constexpr qsizetype macOffset = 9;
constexpr qsizetype macLength = 6;
constexpr qsizetype firmwareOffset = 15;  // 32-bit little-endian
constexpr qsizetype nameOffset = 19;
}

QString firmwareText(quint32 firmware, quint8 formatFlag)
{
    if (formatFlag == Reply::hexFirmwareFlag)
        return QStringLiteral("%1.%2").arg(firmware >> 16, 0, 16).arg(firmware & 0xFFFF, 0, 16);
    return QString::number(firmware);
}

} // namespace

void OrvelDevsWorker::Start()
{
    openSockets();
    sendBroadcast(QByteArray::fromHex(probeHex), discoveryPort);
}

// Re-declared only so the family's slots all appear in its own meta-object.
void OrvelDevsWorker::Stop()
{
    BaseDeviceWorker::Stop();
}

void OrvelDevsWorker::processIncomingDatagram(const QNetworkDatagram &data)
{
    const QByteArray payload = data.data();
    if (payload.size() != Reply::length)
        return;

    const qint8 declaredLength = qint8(payload.at(Reply::lengthField));
    if (declaredLength < Reply::commandCheckedBelow
        && quint8(payload.at(Reply::commandOffset)) != Reply::discoveryCommand)
        return;
    // A length beyond the datagram means the reply was cut short, so its
    // checksum cannot be tested at all: drop it rather than trust it.
    if (declaredLength > Reply::length)
        return;
    if (declaredLength > 0) {
        quint8 sum = 0;
        for (qsizetype i = 0; i < declaredLength; ++i)
            sum = quint8(sum + quint8(payload.at(i)));
        if (sum != 0)
            return;
    }

    const quint8 formatFlag = quint8(payload.at(Reply::lengthField)) > Reply::formatFlagPresentAbove
                                  ? quint8(payload.at(Reply::formatFlagOffset))
                                  : 0;

    BaseDeviceInfo info;
    info.deviceType = DeviceType::OrvelDevs;
    info.name = ReplyFields::zeroTerminatedText(payload, Reply::nameOffset);
    info.ipAddress = ReplyFields::senderIPv4(data.senderAddress());
    info.serialNumber = 
        QStringLiteral("%1").arg(uint(quint8(payload.at(Reply::serialOffset))), 8, 16, QLatin1Char('0')).toUpper();
    info.firmwareVersion =
        firmwareText(qFromLittleEndian<quint32>(payload.constData() + Reply::firmwareOffset), formatFlag);
    info.macAddress =
        QString::fromLatin1(payload.mid(Reply::macOffset, Reply::macLength).toHex('-').toUpper());

    ReplyFields::logFound(info);
    emit dataReady(info);
}

void OrvelDevsWorker::SetNewParams(ConfigPtr)
{
    // TODO(settings flow): send "config.set" built from an OrvelDevsConfig to
    // its deviceAddress over TCP and arm the 5000 ms time-out.
}

void OrvelDevsWorker::onReadyReadTcp()
{
    // TODO(settings flow): recognise the "config.get" and "config.set"
    // answers by their id markers and end the pending request.
}

void OrvelDevsWorker::JsonSendGet(QString)
{
    // TODO(settings flow): create tcpSocket on first use, connect to port
    // 2353, send "config.get" and arm the 3000 ms time-out.
}
