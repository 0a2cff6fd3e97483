#pragma once

#include "device.h"

#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTimer>

class Outbox;
class QNetworkDatagram;
class QUdpSocket;
class RpcService;

// Answers the discovery and settings datagrams of every simulated device.
// One socket per port, bound to the wildcard address so broadcasts arrive;
// each reply leaves from the address of the device that sends it.
class Simulator : public QObject
{
public:
    explicit Simulator(const Options &options, QObject *parent = nullptr);

    bool start(QString *error);
    QByteArray readyLine() const;
    // One command of --control; returns the line that answers it.
    QByteArray control(const QByteArray &command);

private:
    void addToLookup(int index);
    void removeFromLookup(int index);
    int deviceAt(const QByteArray &family, const QByteArray &address, QString *error) const;
    void readDatagrams(QUdpSocket *socket);
    void handleDatagram(QUdpSocket *socket, const QNetworkDatagram &datagram);
    QList<int> addressedDevices(Family family, const QHostAddress &destination) const;
    void answerProbe(QUdpSocket *socket, const QNetworkDatagram &probe, Family family, const char *probeKind,
                     const char *replyKind, QByteArray (*build)(const Device &));
    void handleTavikSet(QUdpSocket *socket, const QNetworkDatagram &datagram);
    // The device goes silent for silentMs, then answers from its new address.
    void restart(int index, int silentMs);
    void takeNewAddress(int index);
    // Sends one reply with the device's discovery faults; false when it stays
    // silent. *note is the output line that tells what happened.
    bool sendReply(QUdpSocket *socket, const Device &device, const QNetworkDatagram &request, const QByteArray &reply,
                   const char *replyKind, QByteArray *note);

    // Garbage to one asker at full speed until a deadline (fault flood-for).
    struct Flood
    {
        QPointer<QUdpSocket> socket;
        int device = -1;
        QHostAddress to;
        quint16 port = 0;
        qint64 started = 0;
        qint64 deadline = 0;
        qint64 sent = 0;
    };
    void startFlood(QUdpSocket *socket, const Device &device, const QNetworkDatagram &request);
    void pumpFloods();

    QList<Device> devices;
    QHash<int, QList<int>> devicesOfFamily;
    QHash<int, QHash<quint32, int>> deviceAtAddress;  // per family
    bool quiet = false;
    Outbox *outbox = nullptr;
    RpcService *rpc = nullptr;
    quint32 garbageCounter = 0;
    QList<Flood> floods;
    QList<QByteArray> floodPayloads;
    QTimer floodTimer;
    QElapsedTimer clock;
};
