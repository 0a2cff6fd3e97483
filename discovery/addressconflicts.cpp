/*
 * Sorts replies by IP address and tells whether those at one address come from one device or
 * several. Each reply is reduced to an Identity of normalised texts; addReply merges it into the
 * first device at that address it does not contradict, or appends a new one. The devices of all
 * addresses share one list and are chained by index, with byAddress holding the first, the last
 * and the count for each address. The conflicted counter follows the addresses with more than one
 * device, so addReply, remove and clear must keep list, chains and counters in step.
 */
#include "addressconflicts.h"

#include "recordwriter.h"

namespace {

// Families write a MAC address with dashes or colons, in either case; all
// zeros is a device that does not know its own.
QString macKey(const QString &mac)
{
    const QString text = RecordWriter::withoutPadding(mac);
    // Each character adds at most one to the key, so the text's own length is room enough. For
    // example, 00-1a-2B and 00:1A:2b both become 001A2B.
    QString key(text.size(), Qt::Uninitialized);
    QChar *out = key.data();
    qsizetype length = 0;
    bool allZeros = true;
    for (const QChar c : text) {
        // ASCII, as nearly every MAC address is, needs no look-up in
        // Unicode's tables: a burst makes a key for every reply.
        const char16_t u = c.unicode();
        // Setting this bit turns an ASCII capital into its small letter (0x41 to 0x61), so one
        // range test covers both cases. Digits are tested on the unchanged value.
        const char16_t lower = u | 0x20;
        if (u < 0x80 ? (u >= u'0' && u <= u'9') || (lower >= u'a' && lower <= u'z') : c.isLetterOrNumber()) {
            out[length++] = u < 0x80 ? QChar(u >= u'a' && u <= u'z' ? char16_t(u - 0x20) : u) : c.toUpper();
            allZeros = allZeros && u == u'0';
        }
    }
    // Also true for an empty text or one of separators only, as nothing has cleared the flag. An
    // empty key means that the MAC address is unknown.
    if (allZeros)
        return QString();
    key.truncate(length);
    return key;
}

// Serial numbers, names and firmware versions as devices pad them.
QString textKey(const QString &text)
{
    return RecordWriter::withoutPadding(text).trimmed();
}

// A value missing on either side proves nothing, so only two known values can differ.
bool differ(const QString &a, const QString &b)
{
    return !a.isEmpty() && !b.isEmpty() && a != b;
}

// The key is text, not a parsed address. Storing and looking up must both go through here, or they
// miss each other.
QString addressKey(const QString &ipAddress)
{
    return RecordWriter::withoutPadding(ipAddress);
}

} // namespace

AddressConflicts::Identity AddressConflicts::identityOf(const BaseDeviceInfo &record)
{
    return {macKey(record.macAddress), textKey(record.serialNumber), textKey(record.name),
            textKey(record.firmwareVersion), record.deviceType};
}

bool AddressConflicts::distinct(const Identity &a, const Identity &b)
{
    // Two known MAC addresses decide alone, whatever the other fields say. Without both, silence
    // counts as agreement, so a reply with no serial number, name or firmware can match two
    // devices that are distinct from each other.
    if (!a.mac.isEmpty() && !b.mac.isEmpty())
        return a.mac != b.mac;
    // Boxes without a MAC address of their own can share a serial number
    // (OrvelDevs gives one byte of it): what else they report tells them apart.
    return differ(a.serial, b.serial)
           || (a.family == b.family && (differ(a.name, b.name) || differ(a.firmware, b.firmware)));
}

bool AddressConflicts::distinct(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    return distinct(identityOf(a), identityOf(b));
}

// Fills gaps only: a value once known stays. Record and identity are set together, the record with
// the reply's own text and the identity with its normalised form.
void AddressConflicts::fillIn(Device &device, const BaseDeviceInfo &reply, const Identity &identity)
{
    if (device.identity.serial.isEmpty() && !identity.serial.isEmpty()) {
        device.record.serialNumber = reply.serialNumber;
        device.identity.serial = identity.serial;
    }
    if (device.identity.name.isEmpty() && !identity.name.isEmpty()) {
        device.record.name = reply.name;
        device.identity.name = identity.name;
    }
    if (device.identity.firmware.isEmpty() && !identity.firmware.isEmpty()) {
        device.record.firmwareVersion = reply.firmwareVersion;
        device.identity.firmware = identity.firmware;
    }
}

QString AddressConflicts::describe(const BaseDeviceInfo &device)
{
    const QString family = RecordWriter::familyName(device.deviceType);
    const QString serial = RecordWriter::visibleText(device.serialNumber);
    const QString mac = RecordWriter::visibleText(device.macAddress);
    if (mac.isEmpty())
        return tr("%1, serial number %2").arg(family, serial);
    // Zeros tell no box from another: what does is said too.
    if (macKey(device.macAddress).isEmpty())
        return tr("%1, serial number %2, MAC address %3, name %4, firmware %5")
            .arg(family, serial, mac, RecordWriter::visibleText(device.name),
                 RecordWriter::visibleText(device.firmwareVersion));
    return tr("%1, serial number %2, MAC address %3").arg(family, serial, mac);
}

AddressConflicts::Added AddressConflicts::addReply(const BaseDeviceInfo &reply)
{
    // Creates the entry if the address is new; the append below then gives it its first device.
    Address &address = byAddress[addressKey(reply.ipAddress)];
    const QString local = RecordWriter::withoutPadding(reply.localAddress);
    const Identity identity = identityOf(reply);
    // The first device in the chain that does not contradict the reply takes it, so a reply with
    // few details goes to the one heard earliest.
    for (qsizetype i = address.first; i >= 0; i = devices.at(i).next) {
        Device &device = devices[i];
        if (distinct(device.identity, identity))
            continue;
        // Once taken over, the MAC address sets this device apart: a later reply with another one
        // no longer matches it.
        if (device.identity.mac.isEmpty() && !identity.mac.isEmpty()) {
            device.record.macAddress = reply.macAddress;
            device.identity.mac = identity.mac;
        }
        // What the first reply lacked, a later one may tell, unless only the
        // device has a MAC address: then the reply may be any box's there.
        if (device.identity.mac.isEmpty() || !identity.mac.isEmpty())
            fillIn(device, reply, identity);
        if (!local.isEmpty() && !device.heardThrough.contains(local))
            device.heardThrough.append(local);
        return {false, address.count > 1, device.heardThrough};
    }
    // The new device goes to the end of the list, and this index is how its chain will refer to
    // it.
    const qsizetype added = devices.size();
    devices.append({reply, identity, local.isEmpty() ? QStringList() : QStringList{local}});
    if (address.last >= 0)
        devices[address.last].next = added;
    else
        address.first = added;
    address.last = added;
    // Counts the address once, on the step from one device to two; a third leaves conflicted as it
    // is.
    if (++address.count == 2)
        ++conflicted;
    return {true, address.count > 1, devices.back().heardThrough};
}

// Takes out the first device at the record's address that does not contradict it, and returns
// false if there is none.
bool AddressConflicts::remove(const BaseDeviceInfo &record)
{
    const auto address = byAddress.find(addressKey(record.ipAddress));
    if (address == byAddress.end())
        return false;
    const Identity identity = identityOf(record);
    qsizetype previous = -1;
    for (qsizetype i = address->first; i >= 0; previous = i, i = devices.at(i).next) {
        if (distinct(devices.at(i).identity, identity))
            continue;
        // Unchained, the device's slot stays unused: the indexes of the
        // others must not move.
        const qsizetype next = devices.at(i).next;
        // In a chain 4, 7, 9, removing 7 links 4 to 9. Removing 9 instead ends the chain at 7,
        // which also becomes the last, so that the next append links on there.
        if (previous >= 0)
            devices[previous].next = next;
        else
            address->first = next;
        if (address->last == i)
            address->last = previous;
        devices[i].next = -1;
        // The reverse of addReply: only the step from two devices to one ends a conflict.
        if (--address->count == 1)
            --conflicted;
        if (address->count == 0)
            byAddress.erase(address);
        return true;
    }
    return false;
}

void AddressConflicts::clear()
{
    // The chains are indexes into this list, so list and addresses are emptied together.
    devices.clear();
    byAddress.clear();
    conflicted = 0;
}

bool AddressConflicts::inConflict(const QString &ipAddress) const
{
    return addressOf(ipAddress).count > 1;
}

AddressConflicts::Address AddressConflicts::addressOf(const QString &ipAddress) const
{
    // value() returns a default Address for an unknown one and adds no entry, so a question leaves
    // the state unchanged.
    return byAddress.value(addressKey(ipAddress));
}

// The pointer leads into the devices list and holds only until that list is next changed.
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
        // Compared by position in the list, not by content. If the record matches no device, own
        // is null and all devices at the address are returned.
        if (&devices.at(i) != own)
            others.append(devices.at(i).record);
    }
    return others;
}

// In the order they were first heard, each record including what later replies filled in.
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
