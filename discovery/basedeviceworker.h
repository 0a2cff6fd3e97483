#pragma once

#include "basedeviceinfo.h"
#include "linkconfig.h"

#include <QList>
#include <QObject>

class QNetworkDatagram;
class QUdpSocket;

// Network side of one device family. Lives on its controller's thread; owns one
// UDP socket per IPv4 address of every up, non-loopback interface.
class BaseDeviceWorker : public QObject
{
    Q_OBJECT

public:
    BaseDeviceWorker();
    ~BaseDeviceWorker() override;

public slots:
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
};
