#include "basedeviceworker.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QVariant>

#include <atomic>
#include <utility>

namespace {
const char *const interfaceNameProperty = "interfaceName";

// Handling a reply (decoding, its log line, its signal) takes several times as
// long as reading it. While replies keep arriving, the socket is read again
// after each one handled; once it was found empty, after this many, so that
// a buffer at stock Linux's limit (some 330 replies of 204 bytes) does not
// fill up meanwhile.
constexpr int handledBetweenReads = 16;
// The largest UDP payload over IPv4.
constexpr qsizetype largestDatagramBytes = 65507;
// Replies read but not yet handled, in payload bytes: a flood of large
// datagrams stays in the socket's buffer rather than in this process.
constexpr qsizetype readAheadLimitBytes = 16 * 1024 * 1024;

// Workers whose sockets are open, across all threads: the first of a search
// to open its sockets says once what the system granted.
std::atomic<int> workersWithSockets{0};
std::atomic<int> latestGrantedBytes{0};

int grantedBytes(QUdpSocket *socket)
{
    const int reported = socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
#ifdef Q_OS_LINUX
    // Linux reports twice what it took from the request: the other half pays
    // for its own bookkeeping.
    return reported / 2;
#else
    return reported;
#endif
}
}

BaseDeviceWorker::BaseDeviceWorker() = default;

BaseDeviceWorker::~BaseDeviceWorker()
{
    closeSockets();
}

void BaseDeviceWorker::Stop()
{
    closeSockets();
}

void BaseDeviceWorker::openSocketsAhead()
{
    openSockets();
    openedAhead = true;
}

void BaseDeviceWorker::openSockets()
{
    if (std::exchange(openedAhead, false) && !sockets.isEmpty())
        return;
    const bool hadSockets = !sockets.isEmpty();
    qDeleteAll(sockets);
    sockets.clear();

    int smallestGranted = receiveBufferBytes;
    const QList<UsableAddress> addresses = usableAddresses();
    // Without a choice every target is reachable: no second look at the interfaces.
    chosenTargets = interfaceChoice.isEverything()
                        ? extraTargets
                        : interfaceChoice.reachableTargets(extraTargets, InterfaceChoice::usableInterfaces());
    for (const UsableAddress &usable : addresses) {
        if (!interfaceChoice.includes(usable.networkInterface.name()))
            continue;
        auto *socket = new QUdpSocket(this);
        // A broadcast cannot go through a proxy; asking the system for one
        // (libproxy on Linux) took longer than all the rest before the first
        // probe.
        socket->setProxy(QNetworkProxy::NoProxy);
        socket->setProperty(interfaceNameProperty, usable.networkInterface.humanReadableName());
        // One socket per address: a broadcast from a socket bound to the
        // wildcard would leave through one interface only on Windows.
        if (socket->bind(usable.address, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            // Thousands of replies arrive at once; default buffers (Linux
            // 208 KiB, Windows 64 KiB) held a few hundred of them.
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferBytes);
            const int granted = grantedBytes(socket);
            if (granted > 0)
                smallestGranted = qMin(smallestGranted, granted);
            connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPendingDatagrams(socket); });
            sockets.append(socket);
        } else {
            socket->deleteLater();
        }
    }

    if (sockets.isEmpty()) {
        if (hadSockets)
            --workersWithSockets;
        return;
    }
    latestGrantedBytes = smallestGranted;
    if (!hadSockets && workersWithSockets++ == 0 && smallestGranted < receiveBufferBytes)
        qDebug() << "Receive buffer limited by the system to" << smallestGranted << "bytes of" << receiveBufferBytes
                 << "asked.";
}

int BaseDeviceWorker::grantedReceiveBufferBytes()
{
    return latestGrantedBytes;
}

QList<UsableAddress> BaseDeviceWorker::usableAddresses()
{
    QList<UsableAddress> usable;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                usable.append({iface, entry.ip()});
        }
    }
    return usable;
}

void BaseDeviceWorker::setExtraTargets(const QList<QHostAddress> &targets)
{
    extraTargets = targets;
}

void BaseDeviceWorker::setInterfaceChoice(const InterfaceChoice &choice)
{
    interfaceChoice = choice;
}

void BaseDeviceWorker::sendBroadcast(const QByteArray &payload, quint16 port)
{
    for (QUdpSocket *socket : std::as_const(sockets)) {
        socket->writeDatagram(payload, QHostAddress(QHostAddress::Broadcast), port);
        qDebug() << "Sent" << payload << "to 255.255.255.255 from" << socket->localAddress().toString()
                 << "via" << socket->property(interfaceNameProperty).toString();
        for (const QHostAddress &target : std::as_const(chosenTargets)) {
            socket->writeDatagram(payload, target, port);
            qDebug() << "Sent" << payload << qPrintable(QStringLiteral("to %1 from").arg(target.toString()))
                     << socket->localAddress().toString() << "via" << socket->property(interfaceNameProperty).toString();
        }
    }
}

void BaseDeviceWorker::closeSockets()
{
    openedAhead = false;
    if (sockets.isEmpty())
        return;
    for (QUdpSocket *socket : std::as_const(sockets)) {
        socket->close();
        socket->disconnect();
        delete socket;
    }
    sockets.clear();
    --workersWithSockets;
    qDebug() << "All sockets closed and scheduled for deletion.";
}

void BaseDeviceWorker::readPendingDatagrams(QUdpSocket *socket)
{
    // Read at the pace replies arrive, handle them after: a burst then fits
    // even a buffer the system capped.
    const QHostAddress localAddress = socket->localAddress();
    const quint16 localPort = socket->localPort();
    QList<QNetworkDatagram> received;
    qsizetype waitingBytes = 0;
    // Every datagram fits whole, so each is read with one system call
    // (asking its size first would be a second).
    QByteArray buffer(largestDatagramBytes, Qt::Uninitialized);
    QHostAddress sender;
    quint16 senderPort = 0;
    const auto readAhead = [&] {
        while (waitingBytes < readAheadLimitBytes) {
            // -1 once the socket holds no more (reported to the socket as a
            // temporary error, which nothing here listens for).
            const qint64 size = socket->readDatagram(buffer.data(), buffer.size(), &sender, &senderPort);
            if (size < 0)
                return;
            // Our own broadcast coming back on the socket that sent it.
            if (sender == localAddress)
                continue;
            // The decoders record which local address heard the device; a
            // reply to a broadcast may carry another destination.
            QNetworkDatagram datagram(QByteArray(buffer.constData(), size), localAddress, localPort);
            datagram.setSender(sender, senderPort);
            waitingBytes += size;
            received.append(std::move(datagram));
        }
    };

    readAhead();
    int handledBeforeRead = 1;
    for (qsizetype next = 0; next < received.size(); ++next) {
        if (handledBeforeRead == 0) {
            const qsizetype before = received.size();
            readAhead();
            handledBeforeRead = received.size() > before ? 1 : handledBetweenReads;
        }
        --handledBeforeRead;
        const QNetworkDatagram datagram = std::move(received[next]);
        waitingBytes -= datagram.data().size();
        processIncomingDatagram(datagram);
    }
}
