#include "distinctdevices.h"

#include "recordwriter.h"

#include <QSet>

namespace {

QString keyWithoutMac(BaseDeviceInfo info)
{
    info.macAddress.clear();
    return RecordWriter::deviceKey(info);
}

bool hasMac(const BaseDeviceInfo &info)
{
    return !RecordWriter::withoutPadding(info.macAddress).isEmpty();
}

// A MAC address of zeros is none of the box's own.
bool ownMac(const BaseDeviceInfo &info)
{
    for (const QChar c : RecordWriter::withoutPadding(info.macAddress)) {
        if (c != u'0' && c.isLetterOrNumber())
            return true;
    }
    return false;
}

} // namespace

bool DistinctDevices::sameDevice(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    if (keyWithoutMac(a) != keyWithoutMac(b))
        return false;
    if (hasMac(a) && hasMac(b) && RecordWriter::deviceKey(a) != RecordWriter::deviceKey(b))
        return false;
    // Where no MAC address names the box, its firmware tells it apart too:
    // boxes that report zeros may share the rest.
    if (!ownMac(a) || !ownMac(b))
        return RecordWriter::withoutPadding(a.firmwareVersion) == RecordWriter::withoutPadding(b.firmwareVersion);
    return true;
}

bool DistinctDevices::awaitsMacAddress(const BaseDeviceInfo &reply)
{
    return reply.deviceType == DeviceType::OldProtocol && !hasMac(reply);
}

void DistinctDevices::dropDoubtfulMacAddresses(QList<BaseDeviceInfo> &records)
{
    // A box listed by its MAC address alone has no firmware version; every
    // detail answer has one.
    QSet<QString> shared;
    for (const BaseDeviceInfo &info : std::as_const(records)) {
        if (info.deviceType == DeviceType::OldProtocol && info.firmwareVersion.isEmpty() && hasMac(info))
            shared.insert(info.ipAddress);
    }
    if (shared.isEmpty())
        return;
    for (BaseDeviceInfo &info : records) {
        if (info.deviceType == DeviceType::OldProtocol && !info.firmwareVersion.isEmpty() && shared.contains(info.ipAddress))
            info.macAddress.clear();
    }
}

DistinctDevices::Heard DistinctDevices::add(const BaseDeviceInfo &reply)
{
    Heard heard;
    // Creates an empty list for a key not seen before, which the append below then fills.
    QList<qsizetype> &candidates = byKeyWithoutMac[keyWithoutMac(reply)];
    for (qsizetype index : std::as_const(candidates)) {
        Device &device = devices[index];
        // The first match takes the reply, so one without a MAC address goes to the earliest
        // device under its key.
        if (!sameDevice(device.record, reply))
            continue;
        heard.device = index;
        ++device.replies;
        if (!hasMac(device.record) && hasMac(reply)) {
            device.record.macAddress = reply.macAddress;
            heard.completed = true;
        }
        return heard;
    }
    heard.device = devices.size();
    heard.isNew = true;
    candidates.append(heard.device);
    devices.append({reply, 1});
    return heard;
}

qsizetype DistinctDevices::indexOf(const BaseDeviceInfo &reply) const
{
    const auto candidates = byKeyWithoutMac.constFind(keyWithoutMac(reply));
    if (candidates == byKeyWithoutMac.cend())
        return -1;
    for (qsizetype index : *candidates) {
        if (sameDevice(devices.at(index).record, reply))
            return index;
    }
    return -1;
}

const BaseDeviceInfo &DistinctDevices::record(qsizetype device) const
{
    // Needs a valid index, so check indexOf for -1 first.
    return devices.at(device).record;
}

QList<BaseDeviceInfo> DistinctDevices::records() const
{
    QList<BaseDeviceInfo> all;
    all.reserve(devices.size());
    for (const Device &device : devices)
        all.append(device.record);
    return all;
}

int DistinctDevices::replies(qsizetype device) const
{
    return devices.at(device).replies;
}

qsizetype DistinctDevices::count() const
{
    return devices.size();
}

void DistinctDevices::clear()
{
    devices.clear();
    byKeyWithoutMac.clear();
}
