/*
 * Finds devices by broadcasting a fixed probe and turning each matching answer into a record.
 * Start opens the sockets and sends the probe; processIncomingDatagram then checks an answer,
 * reads its fields at fixed offsets, logs the record and emits dataReady.
 */
#include "new/newprotocolworker.h"

#include "replyfields.h"

#include <QNetworkDatagram>
#include <QtEndian>
#include <QStringBuilder>

namespace {

constexpr quint16 discoveryPort = 51455;
// The length is given because the bytes contain zeros, where a view made from the literal alone
// would end.
constexpr QByteArrayView probe("\xcd\xf1\x00\x00\x00\x00\x00\x09\xf9\x38\xa8\xdf", 12);

namespace Answer {
constexpr qsizetype length = 204;
constexpr QByteArrayView header("\xe1\x98\x00\x00\xc0\x00\x00\x09", 8);
constexpr qsizetype ipOffset = 68;  // four octets, first octet first
constexpr qsizetype macOffset = 80;
constexpr qsizetype macLength = 6;
// The second part of the name lies before the first in the answer.
constexpr qsizetype nameSecondPartOffset = 120;
constexpr qsizetype nameFirstPartOffset = 124;
constexpr qsizetype serialOffset = 140;
constexpr qsizetype firmwareOffset = 148;  // little-endian, version x 100
}

QString octet(const QByteArray &data, qsizetype offset)
{
    // Through quint8 because char may be signed: byte 0xC0 must read 192, not -64.
    return QString::number(quint8(data.at(offset)));
}

} // namespace

void NewProtocolWorker::Start()
{
    // Opened before the probe goes out, so that answers have a socket to arrive on.
    openSockets();
    sendBroadcast(probe.toByteArray(), discoveryPort);
}

void NewProtocolWorker::SetNewParams(ConfigPtr)
{
}

void NewProtocolWorker::processIncomingDatagram(const QNetworkDatagram &datagram)
{
    const QByteArray data = datagram.data();
    // The exact length keeps the fixed offsets below inside the data.
    if (data.size() != Answer::length || !data.startsWith(Answer::header))
        return;

    BaseDeviceInfo info;
    info.deviceType = DeviceType::NewProtocol;
    // Joined, not substituted: cheaper per reply, and a "%1" sent by the device stays text.
    info.ipAddress = octet(data, Answer::ipOffset) % u'.' % octet(data, Answer::ipOffset + 1) % u'.'
            % octet(data, Answer::ipOffset + 2) % u'.' % octet(data, Answer::ipOffset + 3);
    info.name = ReplyFields::zeroTerminatedText(data, Answer::nameFirstPartOffset) % u'-'
            % ReplyFields::zeroTerminatedText(data, Answer::nameSecondPartOffset);
    info.serialNumber = ReplyFields::zeroTerminatedText(data, Answer::serialOffset);
    // A stored 123 becomes "1.23".
    info.firmwareVersion =
        ReplyFields::hundredths(qFromLittleEndian<quint16>(data.constData() + Answer::firmwareOffset));
    info.macAddress = QString::fromLatin1(data.mid(Answer::macOffset, Answer::macLength).toHex('-'));
    info.localAddress = ReplyFields::receivingIPv4(datagram);

    ReplyFields::logFound(info);
    emit dataReady(info);
}
