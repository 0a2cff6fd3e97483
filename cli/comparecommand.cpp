/*
 * Reads two device lists and prints what differs between them, as a table or as one JSON object
 * per line. Both files are parsed into rows, grouped by device identity with repeats dropped, then
 * matched device by device; the resulting differences are sorted and printed. Field comparison
 * goes through DeviceWatch::fieldValue throughout, so deciding that a record changed and naming
 * the changed fields rest on the same values. Nothing goes to standard output until both files
 * have been read.
 */
#include "comparecommand.h"

#include "console.h"
#include "devicewatch.h"
#include "exitstatus.h"
#include "recordreader.h"
#include "recordwriter.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStringBuilder>

#include <algorithm>

namespace {

constexpr int changeWidth = 9;
constexpr int familyWidth = 10;
constexpr int addressWidth = 16;

// The order matters: tableLine and run use the value as an index into their arrays of words and
// counts.
enum class Kind { Added, Removed, Changed };

struct Difference
{
    Kind kind;
    BaseDeviceInfo record;  // the new one; the old one when removed
    BaseDeviceInfo before;  // changed: the old one
};

// Key under which records count as the same device. Each text is preceded by its length, so a '|'
// or ':' inside a serial number can't make two devices share a key: type 5, serial "AB" and no MAC
// give "5|2:AB|0:".
QString identity(const BaseDeviceInfo &info)
{
    QString key = QString::number(info.deviceType);
    for (QLatin1String field : {QLatin1String("serial"), QLatin1String("mac")}) {
        const QString text = DeviceWatch::fieldValue(info, field);
        key += u'|' % QString::number(text.size()) % u':' % text;
    }
    return key;
}

bool sameFields(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    for (QLatin1String field : DeviceWatch::comparedFields()) {
        if (DeviceWatch::fieldValue(a, field) != DeviceWatch::fieldValue(b, field))
            return false;
    }
    return true;
}

// Each device's distinct records, in the order of the file: a list with one
// row per reply names a device many times over.
QHash<QString, QList<BaseDeviceInfo>> byDevice(const QList<RecordReader::Row> &rows, QStringList *order)
{
    QHash<QString, QList<BaseDeviceInfo>> devices;
    for (const RecordReader::Row &row : rows) {
        const QString key = identity(row.record);
        QList<BaseDeviceInfo> &records = devices[key];
        // An empty list means the key is new. The first record is then always stored, as none_of
        // holds for an empty list, so each key enters the order once.
        if (records.isEmpty())
            order->append(key);
        if (std::none_of(records.cbegin(), records.cend(),
                         [&row](const BaseDeviceInfo &known) { return sameFields(known, row.record); }))
            records.append(row.record);
    }
    return devices;
}

// Reports its own failure on standard error, a parse error with the line that RecordReader sets,
// so the caller just has to stop.
bool readList(const QString &path, QList<RecordReader::Row> *rows)
{
    const QString shown = QDir::toNativeSeparators(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Console::errLine(CompareCommand::tr("%1: cannot read: %2").arg(shown, file.errorString()));
        return false;
    }
    int line = 0;
    QString error;
    if (!RecordReader::read(file.readAll(), rows, &line, &error)) {
        Console::errLine(CompareCommand::tr("%1:%2: %3").arg(shown).arg(line).arg(error));
        return false;
    }
    return true;
}

QList<Difference> differences(const QList<RecordReader::Row> &oldRows, const QList<RecordReader::Row> &newRows)
{
    QStringList oldOrder;
    QStringList newOrder;
    const QHash<QString, QList<BaseDeviceInfo>> before = byDevice(oldRows, &oldOrder);
    const QHash<QString, QList<BaseDeviceInfo>> after = byDevice(newRows, &newOrder);
    QList<Difference> found;
    // Devices of the old file come first, then those found in the new file alone, so each key is
    // handled once.
    QStringList keys = oldOrder;
    for (const QString &key : std::as_const(newOrder)) {
        if (!before.contains(key))
            keys.append(key);
    }
    for (const QString &key : std::as_const(keys)) {
        // A key missing from one side yields an empty list, which turns all of the device's
        // records into additions or removals.
        QList<BaseDeviceInfo> was = before.value(key);
        QList<BaseDeviceInfo> now = after.value(key);
        // What both lists hold alike is no difference; the rest pairs up in
        // the order of the files.
        for (qsizetype i = 0; i < was.size();) {
            const auto same = std::find_if(now.begin(), now.end(),
                                           [&](const BaseDeviceInfo &record) { return sameFields(record, was.at(i)); });
            if (same == now.end()) {
                ++i;
                continue;
            }
            now.erase(same);
            // The next record moves into position i, so i must not advance here.
            was.removeAt(i);
        }
        // With three old records and one new one left over, the first pair is a change and the
        // other two old records are removals. No pair is equal in all compared fields, since equal
        // records are gone by now, so a change always has a field to show.
        const qsizetype paired = std::min(was.size(), now.size());
        for (qsizetype i = 0; i < paired; ++i)
            found.append({Kind::Changed, now.at(i), was.at(i)});
        for (qsizetype i = paired; i < was.size(); ++i)
            found.append({Kind::Removed, was.at(i), {}});
        for (qsizetype i = paired; i < now.size(); ++i)
            found.append({Kind::Added, now.at(i), {}});
    }
    // A stable sort keeps records that compare equal in the order built above, so the same input
    // gives the same output.
    std::stable_sort(found.begin(), found.end(), [](const Difference &a, const Difference &b) {
        return RecordWriter::listingLessThan(a.record, b.record);
    });
    return found;
}

const char *kindWord(Kind kind)
{
    switch (kind) {
    case Kind::Added: return "added";
    case Kind::Removed: return "removed";
    case Kind::Changed: return "changed";
    }
    return "";
}

QByteArray jsonLine(const Difference &difference)
{
    // The change is put in front of the record's own members: mid(1) drops the object's opening
    // brace, as the new one is already written.
    QByteArray line = "{\"change\":\"" + QByteArray(kindWord(difference.kind)) + "\","
                      + RecordWriter::jsonObject(difference.record).mid(1);
    if (difference.kind == Kind::Changed) {
        // Takes off the record's closing brace to add one more member; the "}}" below closes that
        // member and then the whole object.
        line.chop(1);
        line += ",\"changed\":{";
        bool first = true;
        for (QLatin1String field : DeviceWatch::comparedFields()) {
            const QString old = DeviceWatch::fieldValue(difference.before, field);
            const QString now = DeviceWatch::fieldValue(difference.record, field);
            if (old == now)
                continue;
            if (!first)
                line += ',';
            first = false;
            line += RecordWriter::jsonString(QString(field)) + ":{\"old\":" + RecordWriter::jsonString(old)
                    + ",\"new\":" + RecordWriter::jsonString(now) + '}';
        }
        line += "}}";
    }
    return line + '\n';
}

QString tableLine(const Difference &difference)
{
    // In the order of Kind. These words are translated, while kindWord keeps the JSON values fixed
    // for scripts.
    const QString words[] = {CompareCommand::tr("added"), CompareCommand::tr("removed"), CompareCommand::tr("changed")};
    const BaseDeviceInfo &record = difference.record;
    // leftJustified pads but doesn't cut, so a long value pushes the rest of its line to the right
    // instead of being lost.
    QString line = words[int(difference.kind)].leftJustified(changeWidth)
                   + RecordWriter::familyName(record.deviceType).leftJustified(familyWidth)
                   + RecordWriter::visibleText(record.ipAddress).leftJustified(addressWidth)
                   + QStringList{RecordWriter::visibleText(record.name), RecordWriter::visibleText(record.serialNumber),
                                 RecordWriter::visibleText(record.firmwareVersion),
                                 RecordWriter::visibleText(record.macAddress)}
                         .join(QLatin1String(", "));
    if (difference.kind == Kind::Changed) {
        QStringList changes;
        for (QLatin1String field : DeviceWatch::comparedFields()) {
            const QString old = DeviceWatch::fieldValue(difference.before, field);
            const QString now = DeviceWatch::fieldValue(record, field);
            if (old != now) {
                changes << CompareCommand::tr("%1 %2 -> %3")
                               .arg(QString(field), RecordWriter::visibleText(old), RecordWriter::visibleText(now));
            }
        }
        line += QLatin1String(" (") + changes.join(QLatin1String(", ")) + u')';
    }
    return line;
}

} // namespace

int CompareCommand::run(const CliRequest &request)
{
    QList<RecordReader::Row> oldRows;
    QList<RecordReader::Row> newRows;
    // If the old file fails, the new one isn't read, so one message at most appears.
    if (!readList(request.oldFile, &oldRows) || !readList(request.newFile, &newRows))
        return ExitStatus::badUsage;

    const QList<Difference> found = differences(oldRows, newRows);
    if (request.format == CliRequest::Format::Json) {
        QByteArray out;
        for (const Difference &difference : found)
            out += jsonLine(difference);
        // Without differences this output is empty; the exit status alone tells the result.
        Console::out(out);
        return found.isEmpty() ? ExitStatus::success : ExitStatus::nothing;
    }

    if (found.isEmpty()) {
        Console::outLine(tr("No differences."));
        return ExitStatus::success;
    }
    QByteArray out = (tr("CHANGE").leftJustified(changeWidth) + tr("FAMILY").leftJustified(familyWidth)
                      + tr("IP ADDRESS").leftJustified(addressWidth) + tr("NAME, SERIAL, FIRMWARE, MAC ADDRESS"))
                         .toUtf8()
                     + '\n';
    int counts[3] = {0, 0, 0};
    for (const Difference &difference : found) {
        out += tableLine(difference).toUtf8() + '\n';
        ++counts[int(difference.kind)];
    }
    Console::out(out);
    Console::outLine(tr("%1 added, %2 removed, %3 changed.").arg(counts[0]).arg(counts[1]).arg(counts[2]));
    return ExitStatus::nothing;
}
