/*
 * Decides whether a reply comes from a known device or a new one, notes which reported fields
 * changed, and counts the searches in which a known device stayed silent. Records live in byId
 * under a number; byIdentity and bySerial lead from a reply back to that number. Their keys are
 * computed from the stored record, so a record leaves both before it changes and returns after. A
 * search runs as beginSearch, heard for each reply, then endSearch; devices that endSearch returns
 * stay known until forget or clear.
 */
#include "devicewatch.h"

#include "recordwriter.h"

#include <QStringBuilder>

#include <algorithm>

namespace {

bool hasMac(const BaseDeviceInfo &info)
{
    return !RecordWriter::withoutPadding(info.macAddress).isEmpty();
}

// Each text with its length in front, so no text can imitate a separator.
QString keyPart(const QString &text)
{
    const QString trimmed = RecordWriter::withoutPadding(text);
    return u'|' % QString::number(trimmed.size()) % u':' % trimmed;
}

// A MAC address of zeros is no MAC address of the box's own.
bool zeroMac(const BaseDeviceInfo &info)
{
    // Stays false for an empty text, so a missing MAC address is not taken for zeros. Separators
    // are passed over: "00:00" gives true, "00:0A" false.
    bool digits = false;
    for (const QChar c : RecordWriter::withoutPadding(info.macAddress)) {
        if (c == u'0')
            digits = true;
        else if (c.isLetterOrNumber())
            return false;
    }
    return digits;
}

} // namespace

const QList<QLatin1String> &DeviceWatch::comparedFields()
{
    static const QList<QLatin1String> fields = {QLatin1String("ip"), QLatin1String("name"),
                                                QLatin1String("firmware")};
    return fields;
}

QString DeviceWatch::fieldValue(const BaseDeviceInfo &info, QLatin1String field)
{
    if (field == QLatin1String("ip"))
        return RecordWriter::withoutPadding(info.ipAddress);
    if (field == QLatin1String("name"))
        return RecordWriter::withoutPadding(info.name);
    if (field == QLatin1String("firmware"))
        return RecordWriter::withoutPadding(info.firmwareVersion);
    if (field == QLatin1String("serial"))
        return RecordWriter::withoutPadding(info.serialNumber);
    if (field == QLatin1String("mac"))
        return RecordWriter::withoutPadding(info.macAddress);
    if (field == QLatin1String("local"))
        return RecordWriter::withoutPadding(info.localAddress);
    if (field == QLatin1String("family"))
        return RecordWriter::familyName(info.deviceType);
    return QString();
}

QString DeviceWatch::familyAndSerial(const BaseDeviceInfo &info)
{
    // Family 1 with serial number "42" gives "1|2:42"; an empty serial number still leaves "1|0:".
    return QString::number(info.deviceType) % keyPart(info.serialNumber);
}

QString DeviceWatch::identity(const BaseDeviceInfo &info)
{
    // Boxes that report zeros may share the serial number too (OrvelDevs
    // gives one byte of it): what else they report tells them apart.
    if (zeroMac(info))
        return familyAndSerial(info) % keyPart(info.macAddress) % keyPart(info.name) % keyPart(info.firmwareVersion);
    return familyAndSerial(info) % keyPart(info.macAddress);
}

qint64 DeviceWatch::find(const BaseDeviceInfo &reply) const
{
    // Zeros count as a MAC address here, and their identity holds name and firmware. After a
    // rename the exact look-up therefore fails, and the box counts as new unless the loop below
    // finds a device still without a MAC address.
    if (hasMac(reply)) {
        const auto exact = byIdentity.constFind(identity(reply));
        if (exact != byIdentity.cend())
            return exact.value();
    }
    // A reply or a device without a MAC address: the one of the same family
    // and serial number that still lacks it, or, for a reply without one,
    // any of them.
    qint64 found = -1;
    for (auto it = bySerial.constFind(familyAndSerial(reply)); it != bySerial.cend() && it.key() == familyAndSerial(reply); ++it) {
        const bool deviceHasMac = hasMac(byId.value(it.value()).record);
        if (!deviceHasMac || !hasMac(reply)) {
            // The lowest number wins, so the result does not hang on the order in which the index
            // yields its entries.
            if (found < 0 || it.value() < found)
                found = it.value();
        }
    }
    return found;
}

void DeviceWatch::index(qint64 id, const BaseDeviceInfo &record)
{
    byIdentity.insert(identity(record), id);
    bySerial.insert(familyAndSerial(record), id);
}

void DeviceWatch::unindex(qint64 id, const BaseDeviceInfo &record)
{
    byIdentity.remove(identity(record));
    bySerial.remove(familyAndSerial(record), id);
}

void DeviceWatch::beginSearch()
{
    ++searchNumber;
}

DeviceWatch::Heard DeviceWatch::heard(const BaseDeviceInfo &reply, const QDateTime &when)
{
    Heard heard;
    const qint64 id = find(reply);
    if (id < 0) {
        heard.device = nextId++;
        heard.appeared = true;
        byId.insert(heard.device, Device{reply, when, when, 0, searchNumber});
        index(heard.device, reply);
        return heard;
    }

    heard.device = id;
    Device &device = byId[id];
    device.lastHeard = when;
    device.missed = 0;
    device.lastSearch = searchNumber;
    // Once completed, the device no longer matches a reply with a different MAC address under the
    // same serial number.
    if (!hasMac(device.record) && hasMac(reply)) {
        unindex(id, device.record);
        device.record.macAddress = reply.macAddress;
        index(id, device.record);
        heard.completed = true;
    }
    for (QLatin1String field : comparedFields()) {
        const QString before = fieldValue(device.record, field);
        if (before != fieldValue(reply, field))
            heard.changes.append({QString(field), before});
    }
    // With no compared field changed, the stored record stays, even if the reply came in on
    // another localAddress.
    if (!heard.changes.isEmpty()) {
        const QString mac = device.record.macAddress;
        unindex(id, device.record);
        device.record = reply;
        // Losing the known MAC address here would let the next reply with any MAC address under
        // this serial number claim the device.
        if (!hasMac(reply))
            device.record.macAddress = mac;
        index(id, device.record);
    }
    return heard;
}

QList<qint64> DeviceWatch::endSearch(int missedLimit)
{
    QList<qint64> reached;
    for (auto it = byId.begin(); it != byId.end(); ++it) {
        Device &device = it.value();
        if (device.lastSearch == searchNumber)
            continue;
        ++device.missed;
        // Equality reports a silence once: with a limit of 2, the second missed search returns the
        // device and the third does not. Being heard resets the count.
        if (device.missed == missedLimit)
            reached.append(it.key());
    }
    std::sort(reached.begin(), reached.end());
    return reached;
}

void DeviceWatch::forget(qint64 device)
{
    const auto it = byId.find(device);
    if (it == byId.end())
        return;
    unindex(device, it->record);
    byId.erase(it);
}

void DeviceWatch::clear()
{
    // nextId and searchNumber run on, so a number held from before never names a later device.
    byId.clear();
    byIdentity.clear();
    bySerial.clear();
}

const DeviceWatch::Device *DeviceWatch::device(qint64 device) const
{
    // The pointer leads into byId and must not be used after forget or clear has removed the
    // device.
    const auto it = byId.constFind(device);
    return it == byId.cend() ? nullptr : &it.value();
}

QList<qint64> DeviceWatch::devices() const
{
    QList<qint64> ids = byId.keys();
    std::sort(ids.begin(), ids.end());
    return ids;
}
