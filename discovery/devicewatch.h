#pragma once

#include "basedeviceinfo.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QString>

// Devices followed over searches run back to back: when each was first and
// last heard, how many searches in a row missed it, and what changed in its
// record. The window's "Keep searching" and skelvo-cli watch share it.
//
// A device is its family, serial number and MAC address, so a new address,
// name or firmware is a change of the device, not another device. A MAC
// address of zeros is none: such a device is also its name and firmware. An
// old-family reply without a MAC address (its detail answer came before its
// first answer) belongs to the device of the same family and serial number,
// which takes the MAC address when a reply brings one.
class DeviceWatch
{
public:
    // What a changed device held before, by the field names of the record
    // writer: "ip", "name", "firmware".
    struct OldValue
    {
        QString field;
        QString value;
    };

    struct Heard
    {
        qint64 device = -1;
        bool appeared = false;   // first heard, or heard again after vanishing
        bool completed = false;  // the reply brought the device's MAC address
        QList<OldValue> changes;
    };

    struct Device
    {
        BaseDeviceInfo record;
        QDateTime firstHeard;
        QDateTime lastHeard;
        // Searches ended in a row without a reply from it.
        int missed = 0;
        qint64 lastSearch = 0;
    };

    // The fields compared for changes, in the writer's order. The local
    // address is left out: a workstation on two networks may hear one device
    // through either.
    static const QList<QLatin1String> &comparedFields();
    static QString fieldValue(const BaseDeviceInfo &info, QLatin1String field);

    // A search begins; its replies follow.
    void beginSearch();
    Heard heard(const BaseDeviceInfo &reply, const QDateTime &when);
    // The search has run its full time: every device it did not hear counts a
    // miss. Returns the devices whose misses have just reached `missedLimit`.
    QList<qint64> endSearch(int missedLimit);

    // A device is dropped; heard again it appears anew.
    void forget(qint64 device);
    void clear();

    const Device *device(qint64 device) const;
    QList<qint64> devices() const;  // in the order first heard
    qsizetype count() const { return byId.size(); }
    qint64 searches() const { return searchNumber; }

private:
    static QString identity(const BaseDeviceInfo &info);
    static QString familyAndSerial(const BaseDeviceInfo &info);
    qint64 find(const BaseDeviceInfo &reply) const;
    void index(qint64 id, const BaseDeviceInfo &record);
    void unindex(qint64 id, const BaseDeviceInfo &record);

    QHash<qint64, Device> byId;
    QHash<QString, qint64> byIdentity;
    QMultiHash<QString, qint64> bySerial;
    qint64 nextId = 0;
    qint64 searchNumber = 0;
};
