/*
 * Joins two judgements on a device: AddressConflicts, fed by add, tells whether its address is in
 * conflict, and OutsideNetworks whether it lies outside the networks that heard it. marksOf and
 * missedNetworks ask both later for any record.
 */
#include "devicemarks.h"

DeviceMarks::DeviceMarks(const OutsideNetworks &outside)
    : outside(outside)
{
}

bool DeviceMarks::add(const BaseDeviceInfo &reply, RecordWriter::Marks *replyMarks)
{
    const AddressConflicts::Added added = conflicts.addReply(reply);
    // addReply has just returned both answers about conflicts, so the lookups that marksOf makes
    // are not needed here.
    if (replyMarks)
        *replyMarks = {added.inConflict, outside.isOutside(RecordWriter::withoutPadding(reply.ipAddress), added.heardThrough)};
    return added.newAtAddress;
}

RecordWriter::Marks DeviceMarks::marksOf(const BaseDeviceInfo &record) const
{
    return {conflicts.inConflict(record.ipAddress),
            outside.isOutside(RecordWriter::withoutPadding(record.ipAddress), heardThrough(record))};
}

QList<WorkstationNetwork> DeviceMarks::missedNetworks(const BaseDeviceInfo &record) const
{
    return outside.missed(RecordWriter::withoutPadding(record.ipAddress), heardThrough(record));
}

QStringList DeviceMarks::heardThrough(const BaseDeviceInfo &record) const
{
    QStringList heard = conflicts.heardThrough(record);
    // A record that was never added judges by its own reply.
    if (heard.isEmpty() && !record.localAddress.isEmpty())
        heard.append(RecordWriter::withoutPadding(record.localAddress));
    return heard;
}
