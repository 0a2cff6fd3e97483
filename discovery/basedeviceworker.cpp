#include "basedeviceworker.h"

#include <QDebug>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>

namespace {
const char *const interfaceNameProperty = "interfaceName";
// Thousands of replies arrive at once; default buffers (Linux ~200 kB, Windows 64 kB) drop all but a few hundred.
constexpr int receiveBufferBytes = 4 * 1024 * 1024;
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

void BaseDeviceWorker::openSockets()
{
    qDeleteAll(sockets);
    sockets.clear();

    const QList<UsableAddress> addresses = usableAddresses();
    for (const UsableAddress &usable : addresses) {
        auto *socket = new QUdpSocket(this);
        socket->setProperty(interfaceNameProperty, usable.interface.humanReadableName());
        // One socket per address: a broadcast from a socket bound to the
        // wildcard would leave through one interface only on Windows.
        if (socket->bind(usable.address, 0, QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint)) {
            socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferBytes);
            connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPendingDatagrams(socket); });
            sockets.append(socket);
        } else {
            socket->deleteLater();
        }
    }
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

void BaseDeviceWorker::sendBroadcast(const QByteArray &payload, quint16 port)
{
    for (QUdpSocket *socket : std::as_const(sockets)) {
        socket->writeDatagram(payload, QHostAddress(QHostAddress::Broadcast), port);
        qDebug() << "Sent" << payload << "to 255.255.255.255 from" << socket->localAddress().toString()
                 << "via" << socket->property(interfaceNameProperty).toString();
        for (const QHostAddress &target : std::as_const(extraTargets)) {
            socket->writeDatagram(payload, target, port);
            qDebug() << "Sent" << payload << qPrintable(QStringLiteral("to %1 from").arg(target.toString()))
                     << socket->localAddress().toString() << "via" << socket->property(interfaceNameProperty).toString();
        }
    }
}

void BaseDeviceWorker::closeSockets()
{
    if (sockets.isEmpty())
        return;
    for (QUdpSocket *socket : std::as_const(sockets)) {
        socket->close();
        socket->disconnect();
        delete socket;
    }
    sockets.clear();
    qDebug() << "All sockets closed and scheduled for deletion.";
}

void BaseDeviceWorker::readPendingDatagrams(QUdpSocket *socket)
{
    while (socket->hasPendingDatagrams()) {
        QNetworkDatagram datagram = socket->receiveDatagram();
        if (!datagram.isValid())
            continue;
        // Our own broadcast coming back on the socket that sent it.
        if (datagram.senderAddress() == socket->localAddress())
            continue;
        // The decoders record which local address heard the device; a reply
        // to a broadcast may carry another destination.
        datagram.setDestination(socket->localAddress(), socket->localPort());
        processIncomingDatagram(datagram);
    }
}
