#pragma once

#include "basedeviceworker.h"
#include "families.h"

#include <QNetworkDatagram>

// A fifth family that exists only in this test, discovered and nothing more.
// It speaks the Tavik discovery exchange, so the simulator's Tavik device
// answers it too, and stamps its own code: the window holds one Tavik row
// and one row of this family for that device.
namespace FifthFamily {

constexpr qint32 code = 4;
constexpr QLatin1String name("fifth");
// Unlike Tavik's, so the web button shows it comes from this family's row.
constexpr bool opensWebPage = true;
const QString namePrefix = QStringLiteral("Fifth ");

class Worker : public BaseDeviceWorker
{
public:
    void Start() override
    {
        openSockets();
        sendBroadcast(QByteArrayLiteral("IDENTIFY?"), 10001);
    }
    void SetNewParams(ConfigPtr) override {}
    void processIncomingDatagram(const QNetworkDatagram &datagram) override
    {
        // "IDENTIFY:<id>,<name>,<name>,<serial>,<firmware>"
        const QString text = QString::fromUtf8(datagram.data());
        if (!text.startsWith(QLatin1String("IDENTIFY:")))
            return;
        const QStringList fields = text.mid(9).split(QLatin1Char(','));
        if (fields.size() < 5)
            return;
        BaseDeviceInfo info;
        info.deviceType = code;
        info.name = namePrefix + fields.at(1);
        info.ipAddress = QHostAddress(datagram.senderAddress().toIPv4Address()).toString();
        info.serialNumber = fields.at(3);
        info.firmwareVersion = fields.at(4);
        info.localAddress = datagram.destinationAddress().toString();
        emit dataReady(info);
    }
};

inline BaseDeviceWorker *createWorker()
{
    return new Worker;
}

} // namespace FifthFamily
