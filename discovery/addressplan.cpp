#include "addressplan.h"

#include "addressconflicts.h"
#include "addressrules.h"
#include "recordreader.h"
#include "recordwriter.h"
#include "replyfields.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

const QString familyColumn = QStringLiteral("family");
const QString serialColumn = QStringLiteral("serial");
const QString ipColumn = QStringLiteral("ip");
const QString maskColumn = QStringLiteral("mask");
const QString gatewayColumn = QStringLiteral("gateway");
const QString macColumn = QStringLiteral("mac");
const QString automaticWord = QStringLiteral("automatic");

quint32 addressValue(const QString &text)
{
    quint32 value = 0;
    AddressRules::parseTyped(text, &value);
    return value;
}

// The set command separates its fields with commas and takes its check
// number over Latin-1 bytes: only printable ASCII without a comma reaches
// a Tavik device as written.
bool isSendableTavikSerial(const QString &serial)
{
    return std::all_of(serial.cbegin(), serial.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u','; });
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + RecordWriter::visibleText(text) + QLatin1Char('"');
}

bool readRow(const QHash<QString, qsizetype> &column, const QStringList &values, AddressPlan::Row *row, QString *error)
{
    const auto cell = [&](const QString &name) { return values.value(column.value(name, -1)).trimmed(); };

    const QString family = cell(familyColumn).toLower();
    if (family == QLatin1String("tavik")) {
        row->family = DeviceType::Tavik;
    } else if (family == QLatin1String("orveldevs")) {
        row->family = DeviceType::OrvelDevs;
    } else {
        *error = AddressPlan::tr("unknown family %1 (tavik or orveldevs)").arg(quoted(cell(familyColumn)));
        return false;
    }

    row->serial = cell(serialColumn);
    if (row->serial.isEmpty()) {
        *error = AddressPlan::tr("the serial number is empty");
        return false;
    }
    if (row->family == DeviceType::Tavik && !isSendableTavikSerial(row->serial)) {
        *error = AddressPlan::tr("a Tavik serial number is printable ASCII without a comma: %1")
                     .arg(RecordWriter::visibleText(row->serial));
        return false;
    }
    row->mac = cell(macColumn);
    if (!row->mac.isEmpty() && AddressPlan::comparableMac(row->mac).isEmpty()) {
        *error = AddressPlan::tr("not a MAC address (six bytes in hex): %1").arg(RecordWriter::visibleText(row->mac));
        return false;
    }
    // A pin no Tavik reply could match would only leave the row unfound.
    if (!row->mac.isEmpty() && row->family == DeviceType::Tavik) {
        *error = AddressPlan::tr("a Tavik device reports no MAC address; leave its mac cell empty");
        return false;
    }

    const QString ip = cell(ipColumn);
    const QString mask = cell(maskColumn);
    const QString gateway = cell(gatewayColumn);
    if (ip.compare(automaticWord, Qt::CaseInsensitive) == 0) {
        if (!mask.isEmpty() || !gateway.isEmpty()) {
            *error = AddressPlan::tr("mask and gateway stay empty with automatic addressing");
            return false;
        }
        row->automatic = true;
        return true;
    }
    // As the dialogs and set refuse them.
    if (!AddressRules::isAddress(ip)) {
        *error = AddressPlan::tr("not an IPv4 address or \"automatic\": %1").arg(quoted(ip));
        return false;
    }
    if (!AddressRules::isMask(mask)) {
        *error = AddressPlan::tr("not a subnet mask (four numbers 0-255, ones then zeros): %1").arg(quoted(mask));
        return false;
    }
    if (!AddressRules::isAddress(gateway)) {
        *error = AddressPlan::tr("the gateway is not an IPv4 address: %1").arg(quoted(gateway));
        return false;
    }
    row->ip = AddressRules::canonical(ip);
    row->mask = AddressRules::canonical(mask);
    row->gateway = AddressRules::canonical(gateway);
    const quint32 address = addressValue(row->ip);
    const quint32 netmask = addressValue(row->mask);
    const quint32 network = address & netmask;
    const quint32 broadcast = network | ~netmask;
    if (address == network || address == broadcast) {
        *error = AddressPlan::tr("%1 is the network's own address or its broadcast address with mask %2")
                     .arg(row->ip, row->mask);
        return false;
    }
    if ((addressValue(row->gateway) & netmask) != network) {
        *error = AddressPlan::tr("the gateway %1 is outside the network of %2 with mask %3")
                     .arg(row->gateway, row->ip, row->mask);
        return false;
    }
    return true;
}

} // namespace

bool AddressPlan::read(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error)
{
    rows->clear();
    QByteArray text = document;
    // A spreadsheet may save its CSV with a byte order mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const QString plan = QString::fromUtf8(text);
    // A spreadsheet in a locale with a decimal comma saves with semicolons;
    // no column name holds either.
    // The header's line, after any empty lines above it.
    const QString firstLine = plan.trimmed().section(u'\n', 0, 0);
    const QChar separator = firstLine.contains(u';') && !firstLine.contains(u',') ? QChar(u';') : QChar(u',');
    QList<QStringList> records;
    QList<int> recordLines;
    if (!RecordReader::splitCsv(plan, RecordReader::CsvText::Spreadsheet, &records, &recordLines, errorLine, error,
                                separator))
        return false;
    if (records.isEmpty()) {
        *errorLine = 1;
        *error = tr("the plan is empty: it needs a header row and a row per device");
        return false;
    }

    const QStringList header = records.first();
    QHash<QString, qsizetype> column;
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString name = header.at(i).trimmed().toLower();
        if (name.isEmpty())
            continue;
        if (column.contains(name)) {
            *errorLine = recordLines.first();
            *error = tr("the header names the column \"%1\" twice").arg(RecordWriter::visibleText(name));
            return false;
        }
        column.insert(name, i);
    }
    for (const QString &name : {familyColumn, serialColumn, ipColumn, maskColumn, gatewayColumn}) {
        if (!column.contains(name)) {
            *errorLine = recordLines.first();
            *error = tr("the header has no \"%1\" column (family, serial, ip, mask, gateway; mac may follow)").arg(name);
            return false;
        }
    }
    if (records.size() == 1) {
        *errorLine = recordLines.first();
        *error = tr("the plan has a header but no device");
        return false;
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        // A row a spreadsheet cleared comes as empty cells: no device.
        if (std::all_of(records.at(r).cbegin(), records.at(r).cend(), [](const QString &cell) { return cell.trimmed().isEmpty(); }))
            continue;
        Row row;
        row.line = recordLines.at(r);
        // A spreadsheet leaves out trailing empty cells at times, never adds any.
        if (records.at(r).size() > header.size()) {
            *errorLine = row.line;
            *error = tr("%1 fields where the header has %2").arg(records.at(r).size()).arg(header.size());
            return false;
        }
        if (!readRow(column, records.at(r), &row, error)) {
            *errorLine = row.line;
            return false;
        }
        rows->append(row);
    }
    return true;
}

QString AddressPlan::comparableMac(const QString &mac)
{
    QString digits;
    for (QChar c : mac) {
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))
            digits += c.toUpper();
        else if (c != u'-' && c != u':' && c != u'.' && c != u' ')
            return QString();
    }
    if (digits.size() != 12 || digits == QLatin1String("000000000000"))
        return QString();
    return digits;
}

QString AddressPlan::comparableSerial(qint32 family, const QString &serial)
{
    QString text = ReplyFields::withoutTrailingBlanks(RecordWriter::withoutPadding(serial)).trimmed();
    if (family != DeviceType::OrvelDevs)
        return text;
    // As a person copies it from a listing or a label.
    text = text.toUpper();
    while (text.size() > 1 && text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

bool AddressPlan::names(const Row &row, const BaseDeviceInfo &reply)
{
    if (reply.deviceType != row.family
        || comparableSerial(row.family, reply.serialNumber) != comparableSerial(row.family, row.serial))
        return false;
    return row.mac.isEmpty() || comparableMac(row.mac) == comparableMac(reply.macAddress);
}

bool AddressPlan::sameDevice(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    return a.deviceType == b.deviceType
           && comparableSerial(a.deviceType, a.serialNumber) == comparableSerial(b.deviceType, b.serialNumber)
           && comparableMac(a.macAddress) == comparableMac(b.macAddress);
}

QList<AddressPlan::Checked> AddressPlan::check(const QList<Row> &rows, const QList<BaseDeviceInfo> &heard,
                                               const QStringList &ownAddresses)
{
    AddressConflicts atAddress;
    for (const BaseDeviceInfo &reply : heard)
        atAddress.add(reply);

    QList<Checked> checked(rows.size());
    const auto refuse = [&](qsizetype index, const QString &reason) {
        // The first reason is the one a person fixes first.
        if (checked[index].refusal.isEmpty())
            checked[index].refusal = reason;
    };

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        QList<BaseDeviceInfo> matches;
        for (const BaseDeviceInfo &reply : heard) {
            if (!names(row, reply))
                continue;
            // A Tavik set command goes by serial number to every box that
            // carries it: boxes at two addresses are two, however alike.
            const bool known = std::any_of(matches.cbegin(), matches.cend(), [&](const BaseDeviceInfo &match) {
                return !AddressConflicts::distinct(match, reply)
                       && (row.family != DeviceType::Tavik || match.ipAddress == reply.ipAddress);
            });
            if (!known)
                matches.append(reply);
        }
        if (matches.size() > 1) {
            QStringList where;
            for (const BaseDeviceInfo &match : std::as_const(matches))
                where.append(RecordWriter::withoutPadding(match.ipAddress) + QLatin1String(" (")
                             + AddressConflicts::describe(match) + QLatin1Char(')'));
            const QString reason = row.family == DeviceType::Tavik
                                       ? tr("%1 devices carry this serial number: %2; a Tavik set command would reach all of them")
                                       : tr("%1 devices carry this serial number: %2; give the row its MAC address");
            refuse(i, reason.arg(matches.size()).arg(where.join(QLatin1String(", "))));
        }
        if (matches.isEmpty()) {
            if (!row.mac.isEmpty()) {
                Row anyMac = row;
                anyMac.mac.clear();
                for (const BaseDeviceInfo &reply : heard) {
                    const QString mac = RecordWriter::withoutPadding(reply.macAddress);
                    if (names(anyMac, reply) && !mac.isEmpty() && !checked[i].otherMacs.contains(mac))
                        checked[i].otherMacs.append(mac);
                }
            }
            continue;
        }
        checked[i].found = true;
        checked[i].device = matches.first();
    }

    QHash<QString, QList<qsizetype>> rowsAtAddress;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (!rows.at(i).automatic)
            rowsAtAddress[rows.at(i).ip].append(i);
    }

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        for (qsizetype j = 0; j < rows.size(); ++j) {
            if (j == i)
                continue;
            const Row &other = rows.at(j);
            const bool sameMacOrNone = row.mac.isEmpty() || other.mac.isEmpty()
                                       || comparableMac(row.mac) == comparableMac(other.mac);
            const bool sameHeard = checked.at(i).found && checked.at(j).found
                                   && !AddressConflicts::distinct(checked.at(i).device, checked.at(j).device)
                                   && checked.at(i).device.deviceType == checked.at(j).device.deviceType;
            if (sameHeard || (row.family == other.family && sameMacOrNone
                              && comparableSerial(row.family, row.serial) == comparableSerial(other.family, other.serial))) {
                refuse(i, tr("the device is planned twice: also on line %1").arg(other.line));
                break;
            }
        }
        if (!row.automatic) {
            for (qsizetype j : rowsAtAddress.value(row.ip)) {
                if (j != i) {
                    refuse(i, tr("line %1 gives %2 too").arg(rows.at(j).line).arg(row.ip));
                    break;
                }
            }
            if (ownAddresses.contains(row.ip))
                refuse(i, tr("%1 is this computer's own address").arg(row.ip));
            // A device that moves away in the same plan is still there
            // while the others are written.
            for (const BaseDeviceInfo &device : atAddress.devicesAt(row.ip)) {
                if (checked.at(i).found && !AddressConflicts::distinct(device, checked.at(i).device))
                    continue;
                refuse(i, tr("%1 answers from %2 already").arg(AddressConflicts::describe(device), row.ip));
                break;
            }
        }
        if (row.family == DeviceType::OrvelDevs && checked.at(i).found) {
            const QString current = RecordWriter::withoutPadding(checked.at(i).device.ipAddress);
            const QList<BaseDeviceInfo> sharing = atAddress.devicesAt(current);
            if (sharing.size() > 1) {
                QStringList texts;
                for (const BaseDeviceInfo &device : sharing)
                    texts.append(AddressConflicts::describe(device));
                refuse(i, tr("%1 devices answer from %2, its current address: %3; a connection there may reach "
                             "another device")
                              .arg(sharing.size())
                              .arg(current, texts.join(QLatin1String("; "))));
            }
        }
    }
    return checked;
}
