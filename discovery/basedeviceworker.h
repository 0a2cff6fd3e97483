#pragma once

#include "basedeviceinfo.h"
#include "interfacechoice.h"
#include "linkconfig.h"

#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>

class QNetworkDatagram;
class QUdpSocket;

// One IPv4 address of an interface that is up and not a loopback: where a
// worker opens a socket.
struct UsableAddress
{
    QNetworkInterface networkInterface;
    QHostAddress address;
};

// Network side of one device family. Lives on its controller's thread; owns one
// UDP socket per IPv4 address of every up, non-loopback interface.
class BaseDeviceWorker : public QObject
{
    Q_OBJECT

public:
    BaseDeviceWorker();
    ~BaseDeviceWorker() override;

    static QList<UsableAddress> usableAddresses();

    // Asked for every socket: thousands of replies can arrive at once.
    static constexpr int receiveBufferBytes = 4 * 1024 * 1024;
    // What the system granted the latest socket opened, in bytes as asked
    // (0 before the first). Less than asked where the system caps it: stock
    // Linux grants 212,992 bytes (net.core.rmem_max).
    static int grantedReceiveBufferBytes();

    // Addresses that every probe also goes to, besides the limited broadcast:
    // hosts or directed broadcasts behind a router. Empty unless a caller
    // sets them before the worker starts.
    void setExtraTargets(const QList<QHostAddress> &targets);

public slots:
    // Takes effect when the sockets open next; until then, every interface.
    void setInterfaceChoice(const InterfaceChoice &choice);
    virtual void processIncomingDatagram(const QNetworkDatagram &datagram) = 0;
    virtual void Start() = 0;
    virtual void Stop();
    virtual void SetNewParams(ConfigPtr config) = 0;

signals:
    void dataReady(BaseDeviceInfo info);
    void errorOccurred(QString message);
    void settingsApplied(QString msg);

protected:
    void openSockets();
    void sendBroadcast(const QByteArray &payload, quint16 port);
    void closeSockets();
    void readPendingDatagrams(QUdpSocket *socket);

    QList<QUdpSocket *> sockets;

private:
    QList<QHostAddress> extraTargets;
    InterfaceChoice interfaceChoice;
    // The extra targets that leave through a chosen interface.
    QList<QHostAddress> chosenTargets;
};
