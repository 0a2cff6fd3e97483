#include "devicemarks.h"

DeviceMarks::DeviceMarks(const OutsideNetworks &outside)
    : outside(outside)
{
}

bool DeviceMarks::add(const BaseDeviceInfo &reply)
{
    return conflicts.add(reply);
}

RecordWriter::Marks DeviceMarks::marksOf(const BaseDeviceInfo &record) const
{
    return {conflicts.inConflict(record.ipAddress), !missedNetworks(record).isEmpty()};
}

QList<WorkstationNetwork> DeviceMarks::missedNetworks(const BaseDeviceInfo &record) const
{
    QStringList heard = conflicts.heardThrough(record);
    // A record that was never added judges by its own reply.
    if (heard.isEmpty() && !record.localAddress.isEmpty())
        heard.append(RecordWriter::withoutPadding(record.localAddress));
    return outside.missed(RecordWriter::withoutPadding(record.ipAddress), heard);
}
