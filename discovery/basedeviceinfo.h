#pragma once

#include <QMetaType>
#include <QString>

// Device-type codes: each controller answers its code through typeId() and its
// worker stamps it into every record it emits.
namespace DeviceType {
constexpr int None = -1;
constexpr int OldProtocol = 0;
constexpr int NewProtocol = 1;
constexpr int Tavik = 2;
constexpr int OrvelDevs = 3;
}

// One device found on the network, copied by value across threads.
struct BaseDeviceInfo
{
    qint32 deviceType = DeviceType::None;
    QString name;
    QString ipAddress;
    QString serialNumber;
    QString firmwareVersion;
    QString macAddress;
    // The workstation address whose socket received the reply; empty when
    // the record did not come through a socket. Given a default so that a
    // brace list of the first six members stays complete.
    QString localAddress = QString();
};

Q_DECLARE_METATYPE(BaseDeviceInfo)
