#pragma once

#include "addressconflicts.h"
#include "outsidenetworks.h"
#include "recordwriter.h"

// The marks of a search's devices, as replies come: address conflicts and
// devices outside the computer's networks. The window and skelvo-cli read
// the same.
class DeviceMarks
{
public:
    explicit DeviceMarks(const OutsideNetworks &outside = OutsideNetworks({}));

    // The networks and searched addresses that "outside" is judged by; a
    // search takes them when it starts.
    void setOutside(const OutsideNetworks &networks) { outside = networks; }

    // True when the reply is a device not seen at its address before, which
    // may change the marks of the others there. replyMarks, when given,
    // receives the marks of the reply's device now, as marksOf would.
    bool add(const BaseDeviceInfo &reply, RecordWriter::Marks *replyMarks = nullptr);
    void clear() { conflicts.clear(); }
    // The record's device has left its address (AddressConflicts::remove).
    bool remove(const BaseDeviceInfo &record) { return conflicts.remove(record); }

    RecordWriter::Marks marksOf(const BaseDeviceInfo &record) const;
    // The networks of the computer that heard the device, when it lies
    // outside all of them; else empty.
    QList<WorkstationNetwork> missedNetworks(const BaseDeviceInfo &record) const;
    const AddressConflicts &addressConflicts() const { return conflicts; }

private:
    QStringList heardThrough(const BaseDeviceInfo &record) const;

    AddressConflicts conflicts;
    OutsideNetworks outside;
};
