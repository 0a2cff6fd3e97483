#include "simulator.h"

#include "outbox.h"
#include "replies.h"
#include "rpcservice.h"

#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <QVariant>

namespace {

// Room for the bursts of thousands of devices answering at once, and for the
// many detail requests one search of the old family sends.
constexpr int socketBufferBytes = 8 * 1024 * 1024;
// Lengths are made as 1 + n % 300, so they lie between 1 and 300 and no datagram is empty.
constexpr int floodMaxLength = 300;
// Datagrams per asker and turn of the event loop, so probes still get served.
constexpr int floodBatch = 64;
// A flood cycles through this many prepared payloads, so no bytes have to be generated while it
// runs.
constexpr int floodPayloadCount = 97;

// sendReply() compares the reply kind with this text to know when the separate delay for first
// answers applies, so the dispatcher has to pass this same constant.
constexpr char oldFirstAnswerKind[] = "first-answer";

// The message is INTS:serial,crc,mode,10001 for mode 1; mode 0 adds address, netmask and gateway
// as decimal numbers.
constexpr char tavikSetPrefix[] = "INTS:";
constexpr int tavikAutomaticFields = 4;
constexpr int tavikFixedFields = 7;
constexpr char tavikPortField[] = "10001";

QByteArray endpoint(const QHostAddress &address, quint16 port)
{
    return address.toString().toUtf8() + ':' + QByteArray::number(port);
}

QString dotted(quint32 value)
{
    // Takes the number with the first octet highest: 3232235777 gives 192.168.1.1.
    return QHostAddress(value).toString();
}

// On false *value may be untouched or hold a number above max, so it counts only after true.
bool parseDecimal(const QByteArray &text, quint64 max, quint64 *value)
{
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit result.
    if (text.isEmpty() || text.size() > 10)
        return false;
    // Checked by hand because toULongLong() would also take a sign or blanks around the number.
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    *value = text.toULongLong();
    // With max 65535, "65535" passes and "70000" does not.
    return *value <= max;
}

} // namespace

Simulator::Simulator(const Options &options, QObject *parent)
    : QObject(parent), devices(options.devices), quiet(options.quiet)
{
    outbox = new Outbox(options.paceCount, options.paceMs, this);
    rpc = new RpcService(&devices, this);
    floodTimer.setInterval(0);
    connect(&floodTimer, &QTimer::timeout, this, &Simulator::pumpFloods);
    clock.start();
    for (int i = 0; i < devices.size(); ++i)
        addToLookup(i);
    rpc->setRebootHandler([this](int index) { restart(index, devices[index].restartMs); });
}

void Simulator::addToLookup(int index)
{
    const Device &device = devices[index];
    // Broadcasts are answered in the order of this list, and it also decides who inherits a shared
    // address.
    devicesOfFamily[int(device.family)].append(index);
    // What is sent to a shared address reaches the device that had it first.
    QHash<quint32, int> &byAddress = deviceAtAddress[int(device.family)];
    if (!byAddress.contains(device.address.toIPv4Address()))
        byAddress.insert(device.address.toIPv4Address(), index);
}

void Simulator::removeFromLookup(int index)
{
    // The device stays in the list, so every other index stays valid.
    const Device &device = devices[index];
    // Has to come before the search below, which would otherwise find the removed device again and
    // give the address back to it.
    devicesOfFamily[int(device.family)].removeOne(index);
    QHash<quint32, int> &byAddress = deviceAtAddress[int(device.family)];
    const quint32 address = device.address.toIPv4Address();
    // Another device holds the address, so the table has no entry for this one to take out.
    if (byAddress.value(address, -1) != index)
        return;
    byAddress.remove(address);
    // The next device sharing the address takes it over.
    for (int other : std::as_const(devicesOfFamily[int(device.family)])) {
        // With devices 2, 5 and 7 at one address, removing 2 hands it to 5, while 7 stays
        // reachable by broadcast only.
        if (devices[other].address.toIPv4Address() == address) {
            byAddress.insert(address, other);
            break;
        }
    }
}

int Simulator::deviceAt(const QByteArray &family, const QByteArray &address, QString *error) const
{
    Family which;
    if (!familyFromName(QString::fromUtf8(family), &which)) {
        *error = QStringLiteral("unknown family \"%1\"").arg(QString::fromUtf8(family));
        return -1;
    }
    // The default is -1 because 0 is a valid index. A family without devices yields an empty table
    // and ends up at -1 too.
    const int index = deviceAtAddress.value(int(which)).value(QHostAddress(QString::fromUtf8(address)).toIPv4Address(), -1);
    if (index < 0)
        *error = QStringLiteral("no %1 device at %2").arg(simulatorName(which), QString::fromUtf8(address));
    return index;
}

QByteArray Simulator::control(const QByteArray &command)
{
    const QByteArray line = command.trimmed();
    // Two blanks in a row make an empty word, which changes the count and leads to the usage error
    // at the end.
    const QList<QByteArray> words = line.split(' ');
    const QByteArray verb = words.value(0);
    QString error;
    if (verb == "add" && words.size() == 2) {
        // A removed device leaves its address free.
        QList<Device> present;
        // Collected from the lookup lists, since the device list itself still contains the removed
        // ones.
        for (const QList<int> &family : std::as_const(devicesOfFamily)) {
            for (int index : family)
                present << devices[index];
        }
        Device device;
        if (parseAddedDevice(QString::fromUtf8(words[1]), present, &device, &error)) {
            // Appending keeps the existing indexes valid but may move the devices, so no reference
            // to one may be held across this.
            devices.append(device);
            addToLookup(int(devices.size() - 1));
        }
    } else if (verb == "remove" && words.size() == 3) {
        const int index = deviceAt(words[1], words[2], &error);
        if (index >= 0)
            removeFromLookup(index);
    } else if (verb == "change" && words.size() == 4) {
        const int index = deviceAt(words[1], words[2], &error);
        // The items are applied to a copy, so a faulty item or a taken address leaves the real
        // device as it was.
        Device changed = index >= 0 ? devices[index] : Device();
        if (index >= 0 && changeDevice(QString::fromUtf8(words[3]), &changed, &error)) {
            // Falls back to the device's own index when the new address is free. Device 3 moving
            // to a free address gets 3 and may go on; if device 5 holds the address, it gets 5 and
            // is refused.
            const int other = deviceAtAddress.value(int(changed.family)).value(changed.address.toIPv4Address(), index);
            if (other != index) {
                error = QStringLiteral("another device is at %1").arg(changed.address.toString());
            } else {
                // The order matters: removal looks up the old address in the list. If the device
                // were overwritten first, the entry for its old address would stay behind.
                removeFromLookup(index);
                devices[index] = changed;
                addToLookup(index);
            }
        }
    } else {
        error = QStringLiteral("not add DEF, remove FAM IP or change FAM IP ITEMS");
    }
    // Each failing branch above fills error, so an empty one means the command was carried out.
    return "control " + line + ": " + (error.isEmpty() ? QByteArray("done") : "error: " + error.toUtf8());
}

bool Simulator::start(QString *error)
{
    // Only ports of families that have devices are bound, so unused ones stay free for other
    // programs.
    QList<quint16> ports;
    if (devicesOfFamily.contains(int(Family::Old)))
        ports << Wire::oldPort;
    if (devicesOfFamily.contains(int(Family::New)))
        ports << Wire::newPort;
    if (devicesOfFamily.contains(int(Family::Tavik)))
        ports << Wire::tavikIdentifyPort << Wire::tavikSetPort;
    if (devicesOfFamily.contains(int(Family::OrvelDevs)))
        ports << Wire::orvelPort;
    for (quint16 port : ports) {
        auto *socket = new QUdpSocket(this);
        if (!socket->bind(QHostAddress::AnyIPv4, port)) {
            *error = QStringLiteral("cannot bind UDP port %1: %2").arg(port).arg(socket->errorString());
            return false;
        }
        // Set after bind(), because Qt has no native socket to set the option on before that.
        socket->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, socketBufferBytes);
        socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, socketBufferBytes);
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readDatagrams(socket); });
    }
    // Runs last, so a UDP port that cannot be bound is reported before any TCP listener is opened.
    return rpc->listen(error);
}

QByteArray Simulator::readyLine() const
{
    // Meant for after start(); until then the number of listeners is 0.
    QByteArray line = "devsim ready: " + QByteArray::number(devices.size()) + " devices (";
    QByteArrayList counts;
    for (Family family : allFamilies())
        counts << simulatorName(family).toUtf8() + ' ' + QByteArray::number(devicesOfFamily.value(int(family)).size());
    return line + counts.join(", ") + "), " + QByteArray::number(rpc->listenerCount()) + " rpc listeners";
}

void Simulator::readDatagrams(QUdpSocket *socket)
{
    // One readyRead may stand for many datagrams, so all that wait are taken in one go.
    while (socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        handleDatagram(socket, datagram);
    }
}

void Simulator::handleDatagram(QUdpSocket *socket, const QNetworkDatagram &datagram)
{
    // The port selects the family and the payload must equal its probe byte for byte. The settings
    // message is matched by its prefix alone, as the rest of it varies. Whatever fits nothing is
    // logged, with at most 64 bytes of its content, and not answered.
    const QByteArray payload = datagram.data();
    const quint16 port = socket->localPort();
    if (port == Wire::oldPort && payload == Wire::oldProbe())
        answerProbe(socket, datagram, Family::Old, "probe", oldFirstAnswerKind, &Wire::oldFirstAnswer);
    else if (port == Wire::oldPort && payload == Wire::oldDetailRequest())
        answerProbe(socket, datagram, Family::Old, "detail-request", "detail-answer", &Wire::oldDetailAnswer);
    else if (port == Wire::newPort && payload == Wire::newProbe())
        answerProbe(socket, datagram, Family::New, "probe", "answer", &Wire::newAnswer);
    else if (port == Wire::tavikIdentifyPort && payload == Wire::tavikProbe())
        answerProbe(socket, datagram, Family::Tavik, "probe", "identify-answer", &Wire::tavikIdentifyAnswer);
    else if (port == Wire::tavikSetPort && payload.startsWith(tavikSetPrefix))
        handleTavikSet(socket, datagram);
    else if (port == Wire::orvelPort && payload == Wire::orvelProbe())
        answerProbe(socket, datagram, Family::OrvelDevs, "probe", "reply", &Wire::orvelReply);
    else
        printLine("ignored port " + QByteArray::number(port) + " from "
                  + endpoint(datagram.senderAddress(), quint16(datagram.senderPort())) + " to "
                  + datagram.destinationAddress().toString().toUtf8() + ": " + QByteArray::number(payload.size())
                  + " bytes " + Wire::escaped(payload.left(64)));
}

QList<int> Simulator::addressedDevices(Family family, const QHostAddress &destination) const
{
    // A datagram to one device's own address reaches only that device;
    // a broadcast reaches them all.
    const QHash<quint32, int> &byAddress = deviceAtAddress[int(family)];
    // Of several devices sharing an address only the one in the table is returned here, while a
    // broadcast returns each of them.
    const auto it = byAddress.constFind(destination.toIPv4Address());
    if (it != byAddress.constEnd())
        return {it.value()};
    // A destination that no device of this family holds is taken for a broadcast.
    return devicesOfFamily.value(int(family));
}

void Simulator::answerProbe(QUdpSocket *socket, const QNetworkDatagram &probe, Family family, const char *probeKind,
                            const char *replyKind, QByteArray (*build)(const Device &))
{
    int replies = 0, silent = 0;
    for (int index : addressedDevices(family, probe.destinationAddress())) {
        const Device &device = devices[index];
        if (device.restarting) {
            ++silent;
            continue;
        }
        QByteArray note;
        if (sendReply(socket, device, probe, build(device), replyKind, &note))
            ++replies;
        else
            ++silent;
        if (!quiet)
            printLine(note);
    }
    printLine("probe " + simulatorName(family).toUtf8() + ' ' + probeKind + " from "
              + endpoint(probe.senderAddress(), quint16(probe.senderPort())) + " to "
              + probe.destinationAddress().toString().toUtf8() + ": " + QByteArray::number(replies) + " replies, "
              + QByteArray::number(silent) + " silent");
}

bool Simulator::sendReply(QUdpSocket *socket, const Device &device, const QNetworkDatagram &request,
                          const QByteArray &reply, const char *replyKind, QByteArray *note)
{
    const Faults &faults = device.faults;
    const QByteArray from = device.address.toString().toUtf8();
    const QByteArray to = endpoint(request.senderAddress(), quint16(request.senderPort()));
    const QByteArray faultText = faults.any() ? " [" + faults.describe().toUtf8() + ']' : QByteArray();
    // Comes before any other fault, so a silent device sends no garbage and starts no flood.
    if (faults.silent) {
        *note = "silent " + simulatorName(device.family).toUtf8() + ' ' + replyKind + ' ' + from + " -> " + to;
        return false;
    }
    // The device address goes into the seed, so devices that answer the same probe send different
    // garbage.
    const quint32 seed = device.address.toIPv4Address();
    QList<QByteArray> pieces;
    for (int i = 0; i < faults.flood; ++i) {
        ++garbageCounter;
        pieces << Wire::garbage(1 + int((seed + garbageCounter * 7919u) % floodMaxLength), seed ^ garbageCounter);
    }
    // Garbage takes the place of the whole answer, so shape faults have no effect beside it; a
    // split still applies.
    const QByteArray shaped = faults.garbage ? Wire::garbage(37, seed ^ ++garbageCounter)
                                             : Wire::withShapeFaults(device.family, reply, faults);
    // The second half takes the odd byte: 37 bytes are split into 18 and 19.
    const int splitAt = faults.split ? int(shaped.size() / 2) : -1;
    const QList<QByteArray> answer =
        splitAt < 0 ? QList<QByteArray>{shaped} : QList<QByteArray>{shaped.left(splitAt), shaped.mid(splitAt)};

    const auto datagramOf = [&](const QByteArray &bytes) {
        QNetworkDatagram out(bytes, request.senderAddress(), quint16(request.senderPort()));
        out.setSender(device.address);
        return out;
    };
    // The flood datagrams stand before the answer, so the asker has to get past them to find it.
    QList<QNetworkDatagram> now;
    for (const QByteArray &bytes : pieces)
        now << datagramOf(bytes);
    now << datagramOf(answer.first());
    const bool hasLater = answer.size() > 1;
    const QNetworkDatagram later = hasLater ? datagramOf(answer.last()) : QNetworkDatagram();

    const int gap = faults.splitGapMs;
    // Captures copies only, since it may run from a timer after the request is gone and the device
    // has been changed by a command.
    const auto sendAll = [this, socket, now, later, hasLater, gap] {
        for (const QNetworkDatagram &d : now)
            outbox->send(socket, d);
        if (hasLater) {
            if (gap > 0)
                QTimer::singleShot(gap, this, [this, socket, later] { outbox->send(socket, later); });
            else
                outbox->send(socket, later);
        }
    };
    // The delay for first answers replaces the general one and is not added to it. With 500 and
    // 100 ms, the first answer leaves after 500 and the detail answer after 100; with 0 and 100,
    // both leave after 100.
    const bool lateFirstAnswer = faults.firstAnswerLateMs > 0 && qstrcmp(replyKind, oldFirstAnswerKind) == 0;
    const int lateMs = lateFirstAnswer ? faults.firstAnswerLateMs : faults.lateMs;
    if (lateMs > 0)
        QTimer::singleShot(lateMs, this, sendAll);
    else
        sendAll();
    // The flood starts now, even when the answer itself is late.
    if (faults.floodForMs > 0)
        startFlood(socket, device, request);
    *note = "reply " + simulatorName(device.family).toUtf8() + ' ' + replyKind + ' ' + from + " -> " + to + faultText;
    return true;
}

void Simulator::startFlood(QUdpSocket *socket, const Device &device, const QNetworkDatagram &request)
{
    // Built at the first flood and then shared by all of them.
    if (floodPayloads.isEmpty()) {
        for (int i = 0; i < floodPayloadCount; ++i) {
            ++garbageCounter;
            floodPayloads << Wire::garbage(1 + int((garbageCounter * 7919u) % floodMaxLength), garbageCounter);
        }
    }
    // Works only when device refers to an element of the list itself; a reference to a copy would
    // give a meaningless index.
    const int index = int(&device - devices.constData());
    const quint16 port = quint16(request.senderPort());
    const qint64 deadline = clock.elapsed() + device.faults.floodForMs;
    for (Flood &flood : floods) {
        // A repeated probe from the same address and port extends the running flood. With
        // floodForMs at 5000, a second probe 2000 ms after the first moves the end to 7000 ms,
        // while the start and the count are kept for the closing line.
        if (flood.device == index && flood.to == request.senderAddress() && flood.port == port) {
            flood.deadline = deadline;
            return;
        }
    }
    floods << Flood{socket, index, request.senderAddress(), port, clock.elapsed(), deadline, 0};
    floodTimer.start();
}

void Simulator::pumpFloods()
{
    // No step in the loop head: removing a flood moves the next one to the same place.
    for (qsizetype i = 0; i < floods.size();) {
        Flood &flood = floods[i];
        for (int n = 0; n < floodBatch && flood.socket; ++n) {
            QNetworkDatagram out(floodPayloads.at(int(flood.sent % floodPayloads.size())), flood.to, flood.port);
            out.setSender(devices[flood.device].address);
            // A datagram that was not taken is not counted, so the next turn tries the same
            // payload again.
            if (!outbox->offer(flood.socket, out))
                break;
            ++flood.sent;
        }
        // Read after the batch, so a flood may run past its deadline by the time of one batch.
        const qint64 now = clock.elapsed();
        if (now < flood.deadline && flood.socket) {
            ++i;
            continue;
        }
        const Device &device = devices[flood.device];
        printLine("flood " + simulatorName(device.family).toUtf8() + ' ' + device.address.toString().toUtf8() + " -> "
                  + endpoint(flood.to, flood.port) + ": " + QByteArray::number(flood.sent) + " datagrams in "
                  + QByteArray::number(now - flood.started) + " ms");
        // Must come last, as flood refers to the element that is removed here.
        floods.removeAt(i);
    }
    if (floods.isEmpty())
        floodTimer.stop();
}

void Simulator::handleTavikSet(QUdpSocket *socket, const QNetworkDatagram &datagram)
{
    const QByteArray payload = datagram.data();
    const QList<QByteArray> fields = payload.mid(int(sizeof tavikSetPrefix) - 1).split(',');
    QByteArray result;
    int target = -1;
    quint64 crc = 0, mode = 0;
    quint64 numbers[3] = {0, 0, 0};
    bool wellFormed = (fields.size() == tavikAutomaticFields || fields.size() == tavikFixedFields)
                      && parseDecimal(fields[1], 0xffff, &crc) && parseDecimal(fields[2], 1, &mode)
                      && fields[3] == tavikPortField
                      && fields.size() == (mode == 1 ? tavikAutomaticFields : tavikFixedFields);
    for (int i = 0; wellFormed && mode == 0 && i < 3; ++i)
        wellFormed = parseDecimal(fields[4 + i], 0xffffffffu, &numbers[i]);
    if (!wellFormed) {
        result = "malformed -";
    } else {
        for (int index : addressedDevices(Family::Tavik, datagram.destinationAddress()))
            if (devices[index].serial == fields[0])
                target = index;
        if (target < 0) {
            result = "unknown-serial -";
        } else {
            Device &device = devices[target];
            const QByteArray serialLatin1 = QString::fromUtf8(device.serial).toLatin1();
            if (Wire::tavikSerialCrc(serialLatin1) != crc)
                result = "bad-crc " + device.address.toString().toUtf8();
            else if (device.faults.silent || device.restarting)
                result = "silent " + device.address.toString().toUtf8();
            else
                result = "applied " + device.address.toString().toUtf8();
        }
    }
    const QByteArray line = "tavik-set " + result + " from "
                            + endpoint(datagram.senderAddress(), quint16(datagram.senderPort())) + ": "
                            + Wire::escaped(payload);
    if (!result.startsWith("applied")) {
        printLine(line);
        return;
    }
    Device &device = devices[target];
    device.settings = mode == 1 ? NetworkSettings{1, device.settings.address, device.settings.netmask,
                                                  device.settings.gateway}
                                : NetworkSettings{0, dotted(quint32(numbers[0])), dotted(quint32(numbers[1])),
                                                  dotted(quint32(numbers[2]))};
    // The confirmation leaves before the lines appear, so a reader of the
    // lines knows it is on its way.
    QByteArray note;
    sendReply(socket, device, datagram, Wire::tavikConfirmation(device), "confirmation", &note);
    printLine(line);
    if (!quiet)
        printLine(note);
    printLine("settings " + device.address.toString().toUtf8() + " ipmode=" + QByteArray::number(device.settings.ipMode)
              + " address=" + device.settings.address.toUtf8() + " netmask=" + device.settings.netmask.toUtf8()
              + " gateway=" + device.settings.gateway.toUtf8());
    // Real ones wait for a hand on the power switch.
    if (device.restartMs >= 0) {
        QTimer::singleShot(device.restartMs, Qt::PreciseTimer, this, [this, target] {
            if (!devices[target].restarting)
                takeNewAddress(target);
        });
    }
}

void Simulator::restart(int index, int silentMs)
{
    Device &device = devices[index];
    if (device.restarting)
        return;
    device.restarting = true;
    rpc->closeFor(index);
    printLine("restart " + simulatorName(device.family).toUtf8() + ' ' + device.address.toString().toUtf8()
              + ": silent for " + QByteArray::number(silentMs) + " ms");
    QTimer::singleShot(silentMs, Qt::PreciseTimer, this, [this, index] { takeNewAddress(index); });
}

void Simulator::takeNewAddress(int index)
{
    const QHostAddress before = devices[index].address;
    QHostAddress after = before;
    const NetworkSettings &settings = devices[index].settings;
    if (settings.ipMode == 1) {
        if (!devices[index].automaticAddress.isNull())
            after = devices[index].automaticAddress;
    } else {
        bool ok = false;
        const QHostAddress fixed(settings.address);
        fixed.toIPv4Address(&ok);
        if (ok)
            after = fixed;
    }
    removeFromLookup(index);
    Device &device = devices[index];
    device.address = after;
    // It reports the address it now has, and answers only there.
    device.reportedAddress = QHostAddress();
    device.settings.address = after.toString();
    device.restarting = false;
    addToLookup(index);
    rpc->closeFor(index);
    QString error;
    QByteArray line = "restarted " + simulatorName(device.family).toUtf8() + ' ' + before.toString().toUtf8() + " -> "
                      + after.toString().toUtf8();
    if (!rpc->listenFor(index, &error))
        line += ": " + error.toUtf8();
    printLine(line);
}
