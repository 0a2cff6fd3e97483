#include "addressconflicts.h"

#include "recordwriter.h"

namespace {

// Families write a MAC address with dashes or colons, in either case; all
// zeros is a device that does not know its own.
QString macKey(const QString &mac)
{
    const QString text = RecordWriter::withoutPadding(mac);
    QString key(text.size(), Qt::Uninitialized);
    qsizetype length = 0;
    bool allZeros = true;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            key[length++] = c.toUpper();
            allZeros = allZeros && c == u'0';
        }
    }
    if (allZeros)
        return QString();
    key.truncate(length);
    return key;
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

AddressConflicts::Identity AddressConflicts::identityOf(const BaseDeviceInfo &record)
{
    return {macKey(record.macAddress), serialKey(record.serialNumber)};
}

bool AddressConflicts::distinct(const Identity &a, const Identity &b)
{
    if (!a.mac.isEmpty() && !b.mac.isEmpty())
        return a.mac != b.mac;
    return !a.serial.isEmpty() && !b.serial.isEmpty() && a.serial != b.serial;
}

bool AddressConflicts::distinct(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    return distinct(identityOf(a), identityOf(b));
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

AddressConflicts::Added AddressConflicts::addReply(const BaseDeviceInfo &reply)
{
    QList<Device> &devices = byAddress[addressKey(reply.ipAddress)];
    const QString local = RecordWriter::withoutPadding(reply.localAddress);
    const Identity identity = identityOf(reply);
    for (Device &device : devices) {
        if (distinct(device.identity, identity))
            continue;
        if (device.identity.mac.isEmpty() && !identity.mac.isEmpty()) {
            device.record.macAddress = reply.macAddress;
            device.identity.mac = identity.mac;
        }
        if (!local.isEmpty() && !device.heardThrough.contains(local))
            device.heardThrough.append(local);
        return {false, devices.size() > 1, device.heardThrough};
    }
    devices.append({reply, identity, local.isEmpty() ? QStringList() : QStringList{local}});
    if (devices.size() == 2)
        ++conflicted;
    return {true, devices.size() > 1, devices.constLast().heardThrough};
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
    const Identity identity = identityOf(record);
    for (const Device &device : *devices) {
        if (!distinct(device.identity, identity))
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
