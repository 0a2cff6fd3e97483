#include "old/oldprotocolworker.h"

#include "replyfields.h"

#include <QNetworkDatagram>
#include <QtEndian>

namespace {

constexpr quint16 discoveryPort = 30718;
constexpr QByteArrayView probe("\x00\x01\x00\xf6", 4);
constexpr QByteArrayView detailRequest("\x00\x01\x00\xe2", 4);

namespace FirstAnswer {
constexpr qsizetype length = 30;
// The fourth byte is what tells the answers apart (f7 first, d2 detail); the
// bytes after it are the device's own and need not match the one known answer.
constexpr QByteArrayView header("\x00\x00\x00\xf7", 4);
constexpr qsizetype macOffset = 24;
constexpr qsizetype macLength = 6;
}

namespace DetailAnswer {
constexpr qsizetype length = 130;
constexpr QByteArrayView header("\x00\x00\x00\xd2\xff", 5);
constexpr qsizetype firmwareOffset = 28;  // big-endian, version x 100
constexpr qsizetype serialOffset = 31;
constexpr qsizetype serialLength = 16;
constexpr qsizetype nameOffset = 107;
constexpr qsizetype nameLength = 14;
}

// Fixed-size text fields are taken whole: padding zeros stay in the text.
QString wholeText(const QByteArray &data, qsizetype offset, qsizetype length)
{
    return QString::fromUtf8(data.constData() + offset, length);
}

} // namespace

void OldProtocolWorker::Start()
{
    openSockets();
    deviceTable.clear();
    macsBySender.clear();
    heardMacs.clear();
    listed.clear();
    sendBroadcast(probe.toByteArray(), discoveryPort);
}

void OldProtocolWorker::SetNewParams(ConfigPtr)
{
}

void OldProtocolWorker::processIncomingDatagram(const QNetworkDatagram &datagram)
{
    const QByteArray data = datagram.data();

    if (data.size() == FirstAnswer::length && data.startsWith(FirstAnswer::header)) {
        const QString sender = ReplyFields::senderIPv4(datagram.senderAddress());
        const QString mac = QString::fromLatin1(data.mid(FirstAnswer::macOffset, FirstAnswer::macLength).toHex('-'));
        QStringList &macs = macsBySender[sender];
        // A set for the look-up: a network may send any number of MACs.
        const bool fresh = !heardMacs.contains(sender + mac);
        if (fresh) {
            heardMacs.insert(sender + mac);
            macs.append(mac);
        }
        BaseDeviceInfo &entry = deviceTable[sender];
        entry.macAddress = macs.size() == 1 ? mac : QString();
        if (fresh && macs.size() > 1) {
            // Each device at the address is listed once by its MAC address,
            // the one thing that tells them apart: the second MAC address
            // lists the first one too, every later one only itself.
            const QStringList newcomers = macs.size() == 2 ? macs : QStringList{mac};
            for (const QString &known : newcomers) {
                if (listed.contains(sender + known))
                    continue;
                listed.insert(sender + known);
                BaseDeviceInfo device;
                device.deviceType = DeviceType::OldProtocol;
                device.ipAddress = sender;
                device.macAddress = known;
                device.localAddress = ReplyFields::receivingIPv4(datagram);
                ReplyFields::logFound(device);
                emit dataReady(device);
            }
        }
        sendBroadcast(detailRequest.toByteArray(), discoveryPort);
        return;
    }

    if (data.size() != DetailAnswer::length || !data.startsWith(DetailAnswer::header))
        return;

    const QString sender = ReplyFields::senderIPv4(datagram.senderAddress());
    BaseDeviceInfo &entry = deviceTable[sender];
    entry.deviceType = DeviceType::OldProtocol;
    entry.ipAddress = sender;
    entry.firmwareVersion =
        ReplyFields::hundredths(qFromBigEndian<quint16>(data.constData() + DetailAnswer::firmwareOffset));
    entry.serialNumber = wholeText(data, DetailAnswer::serialOffset, DetailAnswer::serialLength);
    entry.name = wholeText(data, DetailAnswer::nameOffset, DetailAnswer::nameLength);
    entry.localAddress = ReplyFields::receivingIPv4(datagram);

    if (!entry.macAddress.isEmpty())
        listed.insert(sender + entry.macAddress);
    ReplyFields::logFound(entry);
    emit dataReady(entry);
}
