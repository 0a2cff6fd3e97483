#include "addressconflicts.h"

#include "recordwriter.h"

#include <algorithm>

namespace {

// Families write a MAC address with dashes or colons, in either case; all
// zeros is a device that does not know its own.
QString macKey(const QString &mac)
{
    QString key;
    for (const QChar c : RecordWriter::withoutPadding(mac)) {
        if (c.isLetterOrNumber())
            key += c.toUpper();
    }
    const bool allZeros = std::all_of(key.cbegin(), key.cend(), [](QChar c) { return c == u'0'; });
    return allZeros ? QString() : key;
}

QString serialKey(const QString &serialNumber)
{
    return RecordWriter::withoutPadding(serialNumber).trimmed();
}

QString addressKey(const QString &ipAddress)
{
    return RecordWriter::withoutPadding(ipAddress);
}

} // namespace

bool AddressConflicts::distinct(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    const QString macA = macKey(a.macAddress);
    const QString macB = macKey(b.macAddress);
    if (!macA.isEmpty() && !macB.isEmpty())
        return macA != macB;
    const QString serialA = serialKey(a.serialNumber);
    const QString serialB = serialKey(b.serialNumber);
    return !serialA.isEmpty() && !serialB.isEmpty() && serialA != serialB;
}

QString AddressConflicts::describe(const BaseDeviceInfo &device)
{
    const QString family = RecordWriter::familyName(device.deviceType);
    const QString serial = RecordWriter::visibleText(device.serialNumber);
    const QString mac = RecordWriter::visibleText(device.macAddress);
    if (mac.isEmpty())
        return tr("%1, serial number %2").arg(family, serial);
    return tr("%1, serial number %2, MAC address %3").arg(family, serial, mac);
}

bool AddressConflicts::add(const BaseDeviceInfo &reply)
{
    QList<Device> &devices = byAddress[addressKey(reply.ipAddress)];
    const QString local = RecordWriter::withoutPadding(reply.localAddress);
    for (Device &device : devices) {
        if (distinct(device.record, reply))
            continue;
        if (macKey(device.record.macAddress).isEmpty() && !macKey(reply.macAddress).isEmpty())
            device.record.macAddress = reply.macAddress;
        if (!local.isEmpty() && !device.heardThrough.contains(local))
            device.heardThrough.append(local);
        return false;
    }
    devices.append({reply, local.isEmpty() ? QStringList() : QStringList{local}});
    if (devices.size() == 2)
        ++conflicted;
    return true;
}

void AddressConflicts::clear()
{
    byAddress.clear();
    conflicted = 0;
}

bool AddressConflicts::inConflict(const QString &ipAddress) const
{
    return byAddress.value(addressKey(ipAddress)).size() > 1;
}

const AddressConflicts::Device *AddressConflicts::deviceOf(const BaseDeviceInfo &record) const
{
    const auto devices = byAddress.constFind(addressKey(record.ipAddress));
    if (devices == byAddress.cend())
        return nullptr;
    for (const Device &device : *devices) {
        if (!distinct(device.record, record))
            return &device;
    }
    return nullptr;
}

QList<BaseDeviceInfo> AddressConflicts::othersThan(const BaseDeviceInfo &record) const
{
    QList<BaseDeviceInfo> others;
    const auto devices = byAddress.constFind(addressKey(record.ipAddress));
    if (devices == byAddress.cend())
        return others;
    const Device *own = deviceOf(record);
    for (const Device &device : *devices) {
        if (&device != own)
            others.append(device.record);
    }
    return others;
}

QList<BaseDeviceInfo> AddressConflicts::devicesAt(const QString &ipAddress) const
{
    QList<BaseDeviceInfo> records;
    for (const Device &device : byAddress.value(addressKey(ipAddress)))
        records.append(device.record);
    return records;
}

QStringList AddressConflicts::heardThrough(const BaseDeviceInfo &record) const
{
    const Device *own = deviceOf(record);
    return own ? own->heardThrough : QStringList();
}
