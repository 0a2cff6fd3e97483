#pragma once

#include "device.h"

#include <QHash>
#include <QObject>

#include <functional>

class QTcpServer;
class QTcpSocket;

// The OrvelDevs configuration service: JSON-RPC 2.0 over TCP, one listener
// per address a device answers on, so an address without a service refuses
// the connection as a real network would.
class RpcService : public QObject
{
public:
    explicit RpcService(QList<Device> *devices, QObject *parent = nullptr);

    bool listen(QString *error);
    int listenerCount() const { return int(deviceOfServer.size()); }
    // A restarting device: nothing listens for it until listenFor() again.
    void closeFor(int deviceIndex);
    bool listenFor(int deviceIndex, QString *error);
    // Called after a reboot is answered, with the device's index.
    void setRebootHandler(std::function<void(int)> handler) { onReboot = std::move(handler); }

private:
    void accept(QTcpServer *server);
    void readRequests(QTcpSocket *socket, int deviceIndex);
    // False when the connection is gone and nothing more must be read.
    bool handleRequest(QTcpSocket *socket, int deviceIndex, const QByteArray &text);
    void sendAnswer(QTcpSocket *socket, const Faults &faults, unsigned method, const QByteArray &answer,
                    bool closeAfter);

    QList<Device> *devices;
    QHash<QTcpServer *, int> deviceOfServer;
    QHash<QTcpSocket *, QByteArray> pending;
    std::function<void(int)> onReboot;
};
