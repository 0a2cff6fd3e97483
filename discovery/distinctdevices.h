#pragma once

#include "basedeviceinfo.h"

#include <QHash>
#include <QList>
#include <QString>

// The devices behind a search's replies, in the order of their first reply.
//
// Replies with equal RecordWriter::deviceKey are one device heard again. An
// old-family detail answer that arrives before its device's first answer is
// decoded without a MAC address, and the same device's later answers with
// one: a reply without a MAC address and one with a MAC address that agree
// in everything else are one device, which carries the MAC address from then
// on. Where a MAC address is unknown (none, or zeros), replies of one device
// also agree in the firmware version. The one-row view, skelvo-cli's listing
// and their counts all read this.
class DistinctDevices
{
public:
    struct Heard
    {
        qsizetype device = -1;   // index among the devices
        bool isNew = false;      // the device's first reply
        bool completed = false;  // the reply brought the device's MAC address
    };

    // Whether a and b come from one device by the rule above.
    static bool sameDevice(const BaseDeviceInfo &a, const BaseDeviceInfo &b);
    // An old-family reply without a MAC address: its device's first answer,
    // which carries it, may still come.
    static bool awaitsMacAddress(const BaseDeviceInfo &reply);
    // Where an old-family box is listed by its MAC address alone, boxes share
    // the address, and a detail answer from there cannot say whose MAC
    // address it took: those records lose it.
    static void dropDoubtfulMacAddresses(QList<BaseDeviceInfo> &records);

    Heard add(const BaseDeviceInfo &reply);
    // The device a reply belongs to, or -1.
    qsizetype indexOf(const BaseDeviceInfo &reply) const;
    // The device's first reply, with the MAC address once one is known.
    const BaseDeviceInfo &record(qsizetype device) const;
    QList<BaseDeviceInfo> records() const;
    int replies(qsizetype device) const;
    qsizetype count() const;
    void clear();

private:
    struct Device
    {
        BaseDeviceInfo record;
        int replies = 0;
    };
    QList<Device> devices;
    // By the key without the MAC address: the devices it may name, rarely
    // more than one.
    QHash<QString, QList<qsizetype>> byKeyWithoutMac;
};
