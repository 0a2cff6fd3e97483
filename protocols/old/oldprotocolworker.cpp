#include "old/oldprotocolworker.h"

#include "replyfields.h"

#include <QNetworkDatagram>
#include <QtEndian>

#include <utility>

namespace {

constexpr quint16 discoveryPort = 30718;
// The length is given explicitly because the first byte is zero and would otherwise end the text.
constexpr QByteArrayView probe("\x00\x01\x00\xf6", 4);
constexpr QByteArrayView detailRequest("\x00\x01\x00\xe2", 4);

namespace FirstAnswer {
constexpr qsizetype length = 30;
// The fourth byte is what tells the answers apart (f7 first, d2 detail); the
// bytes after it are the device's own and need not match the one known answer.
constexpr QByteArrayView header("\x00\x00\x00\xf7", 4);
// The address fills the end of the answer: 24 + 6 = 30, the exact length required.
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
    beginSearch();
    sendBroadcast(probe.toByteArray(), discoveryPort);
}

void OldProtocolWorker::beginSearch()
{
    deviceTable.clear();
    macsBySender.clear();
    heardMacs.clear();
    detailTexts.clear();
    // Boxes that shared an address in the last search most likely still do:
    // their details take no MAC address until a search shows one box there.
    sharedBefore = std::exchange(shared, {});
    listedAlone.clear();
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
        if (fresh && macs.size() > 1)
            shared.insert(sender);
        if (fresh && (macs.size() > 1 || sharedBefore.contains(sender)))
            listByMacAlone(sender, datagram);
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

    // A detail answer takes its sender's MAC address only while one box is
    // known there: one MAC address, and the texts of the first detail that
    // took it. Other texts show a second box, whose first answer is late.
    const bool doubtful = shared.contains(sender) || sharedBefore.contains(sender);
    bool secondBox = false;
    if (!doubtful && macsBySender.value(sender).size() == 1) {
        // Each text with its length in front, so none imitates a separator.
        QString texts;
        for (const QString *text : {&entry.serialNumber, &entry.name, &entry.firmwareVersion})
            texts += QString::number(text->size()) + u':' + *text;
        const auto bound = detailTexts.constFind(sender);
        if (bound == detailTexts.cend())
            detailTexts.insert(sender, texts);
        else if (*bound != texts)
            secondBox = true;
    }
    if (secondBox || doubtful)
        entry.macAddress.clear();
    ReplyFields::logFound(entry);
    emit dataReady(entry);
    if (secondBox) {
        shared.insert(sender);
        listByMacAlone(sender, datagram);
    }
}

void OldProtocolWorker::listByMacAlone(const QString &sender, const QNetworkDatagram &datagram)
{
    // Where boxes share an address, a detail answer cannot say whose MAC
    // address is whose: each box heard is listed once by its MAC address, the
    // one thing that tells them apart.
    for (const QString &mac : macsBySender.value(sender)) {
        if (listedAlone.contains(sender + mac))
            continue;
        listedAlone.insert(sender + mac);
        BaseDeviceInfo device;
        device.deviceType = DeviceType::OldProtocol;
        device.ipAddress = sender;
        device.macAddress = mac;
        device.localAddress = ReplyFields::receivingIPv4(datagram);
        ReplyFields::logFound(device);
        emit dataReady(device);
    }
}
