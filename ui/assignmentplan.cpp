#include "assignmentplan.h"

#include "addressconflicts.h"
#include "addressrules.h"
#include "recordwriter.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QMultiHash>
#include <QSet>

namespace AssignmentPlan {

namespace {

quint32 numberOf(const QString &address)
{
    quint32 value = 0;
    const QString canonical = AddressRules::canonical(RecordWriter::withoutPadding(address));
    if (canonical.isNull() || !AddressRules::parseTyped(canonical, &value))
        return 0;
    return value;
}

QString textOf(quint32 address)
{
    return QHostAddress(address).toString();
}

bool sharesAddress(const BaseDeviceInfo &device, const QList<BaseDeviceInfo> &heard)
{
    const QString address = RecordWriter::withoutPadding(device.ipAddress);
    for (const BaseDeviceInfo &other : heard) {
        if (RecordWriter::withoutPadding(other.ipAddress) == address && AddressConflicts::distinct(other, device))
            return true;
    }
    return false;
}

// Where another Tavik box carrying the same serial number answers: the set
// command goes by serial number, so both would take the settings.
QString tavikTwinAt(const BaseDeviceInfo &device, const QList<BaseDeviceInfo> &heard)
{
    const QString address = RecordWriter::withoutPadding(device.ipAddress);
    for (const BaseDeviceInfo &other : heard) {
        const QString otherAddress = RecordWriter::withoutPadding(other.ipAddress);
        if (other.deviceType == DeviceType::Tavik && other.serialNumber == device.serialNumber && otherAddress != address)
            return otherAddress;
    }
    return QString();
}

// Every address another heard device answers from; a device's own stays
// free for it.
QSet<quint32> takenAddresses(const QList<BaseDeviceInfo> &heard, const QList<quint32> &own, quint32 gateway)
{
    QSet<quint32> taken;
    for (const BaseDeviceInfo &record : heard) {
        if (const quint32 address = numberOf(record.ipAddress))
            taken.insert(address);
    }
    for (quint32 address : own)
        taken.insert(address);
    if (gateway)
        taken.insert(gateway);
    return taken;
}

using HeardAt = QMultiHash<quint32, const BaseDeviceInfo *>;

// Another device than this one answers from the address.
bool answersFrom(const BaseDeviceInfo &device, quint32 address, const HeardAt &heardAt)
{
    for (auto it = heardAt.find(address); it != heardAt.end() && it.key() == address; ++it) {
        if (!sameDevice(**it, device))
            return true;
    }
    return false;
}

} // namespace

bool hasSettings(qint32 deviceType)
{
    return deviceType == DeviceType::Tavik || deviceType == DeviceType::OrvelDevs;
}

bool sameDevice(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    return a.deviceType == b.deviceType
           && RecordWriter::withoutPadding(a.serialNumber) == RecordWriter::withoutPadding(b.serialNumber)
           && RecordWriter::withoutPadding(a.macAddress).compare(RecordWriter::withoutPadding(b.macAddress),
                                                                Qt::CaseInsensitive)
                  == 0;
}

quint32 firstFree(quint32 address, quint32 mask, const QList<BaseDeviceInfo> &heard, const QList<quint32> &own,
                  quint32 gateway)
{
    const quint32 network = address & mask;
    const quint32 broadcast = network | ~mask;
    const QSet<quint32> taken = takenAddresses(heard, own, gateway);
    // A /31 or /32 has no host addresses of its own to give.
    for (quint32 candidate = network + 1; candidate < broadcast; ++candidate) {
        if (!taken.contains(candidate))
            return candidate;
    }
    return 0;
}

QList<Row> plan(const QList<BaseDeviceInfo> &selected, const QList<BaseDeviceInfo> &heard,
                const QList<quint32> &own, const Input &input)
{
    QList<Row> rows;
    rows.reserve(selected.size());
    const quint32 network = input.first & input.mask;
    const quint32 broadcast = network | ~input.mask;
    QSet<quint32> taken;
    for (quint32 address : own)
        taken.insert(address);
    if (input.gateway)
        taken.insert(input.gateway);
    QSet<quint32> given;
    HeardAt heardAt;
    if (!input.automatic) {
        for (const BaseDeviceInfo &record : heard) {
            if (const quint32 address = numberOf(record.ipAddress))
                heardAt.insert(address, &record);
        }
    }
    // Counting starts at the first address, or at the first host when the
    // first address is the network's own.
    quint64 next = qMax(input.first, network + 1);
    for (const BaseDeviceInfo &device : selected) {
        Row row;
        row.device = device;
        const QString twinAt = device.deviceType == DeviceType::Tavik ? tavikTwinAt(device, heard) : QString();
        if (!hasSettings(device.deviceType)) {
            row.refusal = Refusal::NoSettings;
        } else if (device.deviceType == DeviceType::OrvelDevs && sharesAddress(device, heard)) {
            row.refusal = Refusal::SharedAddress;
        } else if (!twinAt.isEmpty()) {
            row.refusal = Refusal::SharedSerial;
            row.twinAt = twinAt;
        } else if (!input.automatic) {
            while (next < broadcast
                   && (taken.contains(quint32(next)) || given.contains(quint32(next))
                       || answersFrom(device, quint32(next), heardAt)))
                ++next;
            if (next >= broadcast || input.mask == 0xffffffff) {
                row.refusal = Refusal::NetworkFull;
            } else {
                row.newAddress = textOf(quint32(next));
                given.insert(quint32(next));
                ++next;
            }
        }
        rows.append(row);
    }
    return rows;
}

QString refusalText(const Row &row)
{
    switch (row.refusal) {
    case Refusal::None:
        return QString();
    case Refusal::NoSettings:
        return QCoreApplication::translate("AssignAddressesDlg", "Not set: this family has no network settings");
    case Refusal::SharedAddress:
        return QCoreApplication::translate("AssignAddressesDlg",
                                           "Not set: other devices answer from %1 too")
            .arg(RecordWriter::visibleText(RecordWriter::withoutPadding(row.device.ipAddress)));
    case Refusal::NetworkFull:
        return QCoreApplication::translate("AssignAddressesDlg", "Not set: no free address left in the network");
    case Refusal::SharedSerial:
        return QCoreApplication::translate("AssignAddressesDlg",
                                           "Not set: a Tavik device at %1 carries this serial number too, and would take the settings as well")
            .arg(RecordWriter::visibleText(row.twinAt));
    }
    return QString();
}

} // namespace AssignmentPlan
