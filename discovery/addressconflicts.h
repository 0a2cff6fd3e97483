#pragma once

#include "basedeviceinfo.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Devices that answer from one IPv4 address. Two replies come from distinct
// devices when their MAC addresses differ or, where a MAC address is not
// known (none, or all zeros), their serial numbers differ or, within one
// family (whose decoder writes them alike), their names or firmware
// versions; a text a reply lacks tells nothing. Any families may meet on an
// address, and one box may answer in two.
// An address that two or more distinct devices answer from is in conflict:
// whatever connects to it by address reaches whichever answers first.
class AddressConflicts
{
    Q_DECLARE_TR_FUNCTIONS(AddressConflicts)

public:
    static bool distinct(const BaseDeviceInfo &a, const BaseDeviceInfo &b);
    // "orveldevs, serial number 0000002A, MAC address 02-53-0A-E8-00-2A":
    // what tells a device from the others at its address.
    static QString describe(const BaseDeviceInfo &device);

    // What a reply changed: whether it is a device not seen at its address
    // before, and what is known of its device now.
    struct Added
    {
        bool newAtAddress = false;
        bool inConflict = false;
        QStringList heardThrough;
    };
    Added addReply(const BaseDeviceInfo &reply);
    // True when the reply is a device not seen at its address before.
    bool add(const BaseDeviceInfo &reply) { return addReply(reply).newAtAddress; }
    // The record's device no longer answers from its address: it moved or
    // vanished. False when no device of the record was there.
    bool remove(const BaseDeviceInfo &record);
    void clear();

    bool inConflict(const QString &ipAddress) const;
    // Addresses in conflict.
    int count() const { return conflicted; }
    // The devices at the record's address other than the record's own, each
    // as its first reply (with the MAC address once one came).
    QList<BaseDeviceInfo> othersThan(const BaseDeviceInfo &record) const;
    // The devices at an address, in the order they first answered.
    QList<BaseDeviceInfo> devicesAt(const QString &ipAddress) const;
    // The workstation addresses that heard the record's device.
    QStringList heardThrough(const BaseDeviceInfo &record) const;

private:
    // What tells devices apart, kept in comparable form: a burst compares
    // every reply with the devices at its address.
    struct Identity
    {
        QString mac;
        QString serial;
        QString name;
        QString firmware;
        qint32 family = -1;
    };
    static Identity identityOf(const BaseDeviceInfo &record);
    static bool distinct(const Identity &a, const Identity &b);

    struct Device
    {
        BaseDeviceInfo record;
        Identity identity;
        QStringList heardThrough;
        // The next device at the same address, or -1.
        qsizetype next = -1;
    };
    friend class QTypeInfo<Device>;
    const Device *deviceOf(const BaseDeviceInfo &record) const;
    static void fillIn(Device &device, const BaseDeviceInfo &reply, const Identity &identity);

    // The devices at an address, chained through `next` in the order they
    // first answered. A burst adds thousands: its devices lie in one list
    // and the hash keeps small entries.
    struct Address
    {
        qsizetype first = -1;
        qsizetype last = -1;
        qsizetype count = 0;
    };
    Address addressOf(const QString &ipAddress) const;

    QList<Device> devices;
    QHash<QString, Address> byAddress;
    int conflicted = 0;
};

// Its texts move with it: a growing list of devices moves them as bytes.
Q_DECLARE_TYPEINFO(AddressConflicts::Device, Q_RELOCATABLE_TYPE);
