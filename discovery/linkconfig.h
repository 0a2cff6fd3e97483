#pragma once

#include <QMetaType>
#include <QSharedPointer>
#include <QString>

// Settings the user wants to give a device. Records are filled once by a
// setup dialog and never changed afterwards, so threads share them freely.
class ILinkConfig
{
public:
    virtual ~ILinkConfig() = default;

protected:
    ILinkConfig() = default;
    ILinkConfig(const ILinkConfig &) = default;
    ILinkConfig &operator=(const ILinkConfig &) = default;
};

class TavikConfig : public ILinkConfig
{
public:
    bool automatic = false;
    QString serialNumber;
    QString ipAddress;
    QString subnetMask;
    QString gateway;
};

class OrvelDevsConfig : public ILinkConfig
{
public:
    qint32 ipMode = 0;
    QString deviceAddress;  // where "config.set" goes: the address the device reported
    QString ipAddress;
    QString subnetMask;
    QString gateway;
};

// Thread-safe reference count; the last holder destroys the subtype through
// the virtual destructor. Down-cast with qSharedPointerDynamicCast.
using ConfigPtr = QSharedPointer<ILinkConfig>;

Q_DECLARE_METATYPE(ConfigPtr)
