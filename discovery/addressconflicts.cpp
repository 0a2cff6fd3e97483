/*
 * Groups replies by IP address and decides whether those at one address come from one device or
 * several. Each reply is reduced to comparable keys, then checked against the chain of devices
 * already known at its address: it either adds to a match or becomes a new link at the end. The
 * devices share one list, and the hash holds only the ends and length of each chain. Lookups build
 * the same keys, so records written differently still find their device.
 */
#include "addressconflicts.h"

#include "recordwriter.h"

namespace {

// Families write a MAC address with dashes or colons, in either case; all
// zeros is a device that does not know its own.
QString macKey(const QString &mac)
{
    // The key keeps letters and digits only, in upper case: "02-53-0a-e8-00-2a" and
    // "02:53:0A:E8:00:2A" both become "02530AE8002A". It cannot outgrow the text, so a buffer of
    // the text's size is enough.
    const QString text = RecordWriter::withoutPadding(mac);
    QString key(text.size(), Qt::Uninitialized);
    QChar *out = key.data();
    qsizetype length = 0;
    bool allZeros = true;
    for (const QChar c : text) {
        // ASCII, as nearly every MAC address is, needs no look-up in
        // Unicode's tables: a burst makes a key for every reply.
        const char16_t u = c.unicode();
        // Setting bit 0x20 folds ASCII capitals onto small letters ('A', 0x41, becomes 0x61), so
        // one range test covers both cases.
        const char16_t lower = u | 0x20;
        if (u < 0x80 ? (u >= u'0' && u <= u'9') || (lower >= u'a' && lower <= u'z') : c.isLetterOrNumber()) {
            out[length++] = u < 0x80 ? QChar(u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u) : c.toUpper();
            allZeros = allZeros && u == u'0';
        }
    }
    // Also true when no letter or digit was found, so an empty text or bare separators count as an
    // unknown address too.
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

// Two known MAC addresses settle the matter, even if the serial numbers say otherwise. Where
// neither pair can be compared, the answer is false: missing data does not make a second device.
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

// The first device in the chain that is not distinct takes the reply. Its record stays as first
// heard, except for a MAC address it lacked.
AddressConflicts::Added AddressConflicts::addReply(const BaseDeviceInfo &reply)
{
    Address &address = byAddress[addressKey(reply.ipAddress)];
    const QString local = RecordWriter::withoutPadding(reply.localAddress);
    const Identity identity = identityOf(reply);
    for (qsizetype i = address.first; i >= 0; i = devices.at(i).next) {
        Device &device = devices[i];
        if (distinct(device.identity, identity))
            continue;
        // The key is updated with the record, so later replies are compared by MAC address.
        if (device.identity.mac.isEmpty() && !identity.mac.isEmpty()) {
            device.record.macAddress = reply.macAddress;
            device.identity.mac = identity.mac;
        }
        if (!local.isEmpty() && !device.heardThrough.contains(local))
            device.heardThrough.append(local);
        return {false, address.count > 1, device.heardThrough};
    }
    // Links are positions in the list, not pointers, because appending may move the devices.
    const qsizetype added = devices.size();
    // `next` is left at its default of -1, which marks the end of the chain.
    devices.append({reply, identity, local.isEmpty() ? QStringList() : QStringList{local}});
    if (address.last >= 0)
        devices[address.last].next = added;
    else
        address.first = added;
    address.last = added;
    // Counted only on the step from one device to two; a third at the same address does not make
    // another conflict.
    if (++address.count == 2)
        ++conflicted;
    return {true, address.count > 1, devices.back().heardThrough};
}

void AddressConflicts::clear()
{
    devices.clear();
    byAddress.clear();
    conflicted = 0;
}

bool AddressConflicts::inConflict(const QString &ipAddress) const
{
    return addressOf(ipAddress).count > 1;
}

// An unknown address yields a default entry with `first` at -1, so loops over it end at once and
// the lookup adds nothing to the hash.
AddressConflicts::Address AddressConflicts::addressOf(const QString &ipAddress) const
{
    return byAddress.value(addressKey(ipAddress));
}

// The pointer leads into the device list and holds only until the next addReply or clear. Null
// means that no device at the address matches.
const AddressConflicts::Device *AddressConflicts::deviceOf(const BaseDeviceInfo &record) const
{
    const Identity identity = identityOf(record);
    for (qsizetype i = addressOf(record.ipAddress).first; i >= 0; i = devices.at(i).next) {
        if (!distinct(devices.at(i).identity, identity))
            return &devices.at(i);
    }
    return nullptr;
}

QList<BaseDeviceInfo> AddressConflicts::othersThan(const BaseDeviceInfo &record) const
{
    QList<BaseDeviceInfo> others;
    const Device *own = deviceOf(record);
    for (qsizetype i = addressOf(record.ipAddress).first; i >= 0; i = devices.at(i).next) {
        // Compares positions in the list, not contents. If the record's own device is unknown,
        // `own` is null and all devices at the address are returned.
        if (&devices.at(i) != own)
            others.append(devices.at(i).record);
    }
    return others;
}

QList<BaseDeviceInfo> AddressConflicts::devicesAt(const QString &ipAddress) const
{
    QList<BaseDeviceInfo> records;
    for (qsizetype i = addressOf(ipAddress).first; i >= 0; i = devices.at(i).next)
        records.append(devices.at(i).record);
    return records;
}

QStringList AddressConflicts::heardThrough(const BaseDeviceInfo &record) const
{
    const Device *own = deviceOf(record);
    return own ? own->heardThrough : QStringList();
}
