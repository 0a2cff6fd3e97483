/*
 * Runs searches one after another and turns the replies into a stream of event lines, as a table
 * or as JSON. Each reply goes through onFound: the DeviceWatch says which device it belongs to and
 * what changed, mark() brings the address marks up to date, and print() writes the line. When a
 * search ends, onSearchEnded prints the lines held back and the vanished devices, then schedules
 * the next startSearch. Devices are known by the watch's ids, which key awaitingMac,
 * markedRecords, shownMarks and devicesAt alike. Once done is set by interrupt, later signals and
 * timers return without printing.
 */
#include "watchcommand.h"

#include "basedeviceworker.h"
#include "console.h"
#include "distinctdevices.h"
#include "exitstatus.h"
#include "outsidenetworks.h"
#include "recordwriter.h"
#include "scancommand.h"
#include "searchloop.h"
#include "searchworkers.h"

#include <QDateTime>

#include <utility>
#include <QTimer>

namespace {

// Wide enough for every event word, family name and IPv4 address, so the
// columns line up without knowing the rows to come.
constexpr int eventWidth = 9;
constexpr int familyWidth = 10;
constexpr int addressWidth = 16;

// Indexed by the Event enum, so the words must stay in its order. They go into JSON untranslated,
// while tableLine has its own translated list.
const char *eventWord(int event)
{
    static const char *const words[] = {"appeared", "changed", "vanished"};
    return words[event];
}

QString isoTime(const QDateTime &when)
{
    // The offset written out, also for UTC ("+00:00", not "Z"), so every
    // line reads alike.
    const int offsetMinutes = when.offsetFromUtc() / 60;
    // The sign is written apart from the digits because division would lose it: -30 minutes gives
    // 0 hours. An offset of -12600 seconds is -210 minutes, magnitude 210, and comes out as
    // -03:30.
    const int magnitude = qAbs(offsetMinutes);
    return when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offsetMinutes < 0 ? u'-' : u'+')
           + QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

WatchCommand::WatchCommand(const CliRequest &request, QObject *parent)
    : QObject(parent)
    , request(request)
{
    workers = SearchWorkers::create(request, this);
    for (BaseDeviceWorker *worker : std::as_const(workers))
        connect(worker, &BaseDeviceWorker::dataReady, this, &WatchCommand::onFound);

    // The request counts in seconds and is multiplied here: 5 becomes 5000.
    search = new SearchLoop(request.seconds * 1000, this);
    connect(search, &SearchLoop::stopped, this, &WatchCommand::stopWorkers);
    connect(search, &SearchLoop::ended, this, &WatchCommand::onSearchEnded);
}

// Only the table has a heading; JSON output starts with the first event.
void WatchCommand::start()
{
    if (request.format == CliRequest::Format::Table) {
        Console::outLine(tr("TIME").leftJustified(20) + tr("EVENT").leftJustified(eventWidth)
                         + tr("FAMILY").leftJustified(familyWidth) + tr("IP ADDRESS").leftJustified(addressWidth)
                         + tr("NAME, SERIAL, FIRMWARE, MAC ADDRESS"));
    }
    startSearch();
    SearchWorkers::warnIfBufferLimited();
}

void WatchCommand::startSearch()
{
    // The next search is started by a zero timer, which can still fire after an interrupt.
    if (done)
        return;
    // The watch's new round and the network marks are set up before the workers start, so the
    // first reply already meets them.
    watch.beginSearch();
    // A watch runs for days: the computer's networks may change meanwhile.
    marks.setOutside(OutsideNetworks(OutsideNetworks::workstationNetworks(), request.targets));
    search->start();
    SearchWorkers::start(workers);
}

void WatchCommand::interrupt()
{
    if (done)
        return;
    // The line being written is whole: output is written a line at a time.
    done = true;
    // With done already set, anything the loop signals while stopping prints nothing and starts no
    // new search. The check at the top keeps a second interrupt from emitting finished again.
    search->stop();
    emit finished(ExitStatus::interrupted);
}

void WatchCommand::onFound(const BaseDeviceInfo &info)
{
    if (done)
        return;
    const DeviceWatch::Heard heard = watch.heard(info, QDateTime::currentDateTime());
    // Marked before any line is printed, because print() reads the marks and they must include
    // this reply.
    const QStringList touched = mark(heard.device, info);
    if (heard.appeared) {
        if (DistinctDevices::awaitsMacAddress(info))
            awaitingMac.insert(heard.device);
        else
            print(Event::Appeared, heard.device);
    } else if (heard.completed && awaitingMac.remove(heard.device)) {
        // remove() returns true only for a device whose line was held back, so it now gets its
        // first line, as appeared rather than changed. While a device still waits, further replies
        // without a MAC address fall through both branches and print nothing.
        print(Event::Appeared, heard.device);
    } else if (!awaitingMac.contains(heard.device)) {
        // Every reply counts for the marks: one heard through another
        // address of this computer may change them alone.
        const auto shown = shownMarks.constFind(heard.device);
        const bool marksChanged = shown != shownMarks.cend() && *shown != marks.marksOf(watch.device(heard.device)->record);
        if (!heard.changes.isEmpty() || marksChanged)
            print(Event::Changed, heard.device, heard.changes);
    }
    // The others at a touched address follow after the device's own line; the device itself is
    // left out, since it was dealt with above.
    for (const QString &address : touched)
        printMarksChangedAt(address, heard.device);
}

QStringList WatchCommand::mark(qint64 device, const BaseDeviceInfo &reply)
{
    // What tells boxes apart at an address, as the marks compare them.
    const auto markedAs = [](const BaseDeviceInfo &info) {
        return QStringList{info.ipAddress, info.macAddress, info.serialNumber, info.name, info.firmwareVersion};
    };
    QStringList touched;
    const QString address = RecordWriter::withoutPadding(reply.ipAddress);
    const auto before = markedRecords.constFind(device);
    if (before != markedRecords.cend() && markedAs(*before) != markedAs(reply)) {
        // Moved, or another name or firmware: the device answers from where
        // it answers now, as what it is now.
        const QString left = RecordWriter::withoutPadding(before->ipAddress);
        marks.remove(*before);
        devicesAt[left].remove(device);
        if (devicesAt.value(left).isEmpty())
            devicesAt.remove(left);
        else if (left != address)
            touched.append(left);
    }
    if (marks.add(reply))
        touched.append(address);
    // Replaces the record that the iterator above points to, so this comes after its last use.
    markedRecords.insert(device, reply);
    devicesAt[address].insert(device);
    return touched;
}

void WatchCommand::unmark(qint64 device)
{
    const auto before = markedRecords.constFind(device);
    if (before == markedRecords.cend())
        return;
    // The address is copied out first, because the erase below ends the life of the record it is
    // read from.
    const QString address = RecordWriter::withoutPadding(before->ipAddress);
    marks.remove(*before);
    markedRecords.erase(before);
    shownMarks.remove(device);
    devicesAt[address].remove(device);
    if (devicesAt.value(address).isEmpty())
        devicesAt.remove(address);
    else
        printMarksChangedAt(address, device);
}

void WatchCommand::printMarksChangedAt(const QString &address, qint64 except)
{
    // Works through the devices holding the address. A device with no line so far has no shown
    // marks to differ from, and one waiting for its MAC address will show its current marks when
    // its line comes.
    const QSet<qint64> there = devicesAt.value(address);
    for (qint64 other : there) {
        const auto shown = shownMarks.constFind(other);
        if (other == except || shown == shownMarks.cend() || awaitingMac.contains(other))
            continue;
        if (*shown != marks.marksOf(watch.device(other)->record))
            print(Event::Changed, other);
    }
}

void WatchCommand::onSearchEnded()
{
    if (done)
        return;
    // Emptied before anything is printed: printMarksChangedAt skips waiting devices, and these are
    // about to have their line, so a neighbour vanishing below can still update them.
    const QSet<qint64> waited = std::exchange(awaitingMac, {});
    for (qint64 id : watch.devices()) {
        if (waited.contains(id))
            print(Event::Appeared, id);
    }
    // Forgotten once reported, so days of devices coming and going keep
    // nothing of those that went; one heard again appears anew. A device
    // that vanished holds no address: the others' marks follow.
    for (qint64 id : watch.endSearch(request.missed)) {
        // The order matters. print() needs the record that forget() drops, and it stores shown
        // marks that unmark() then clears; the other way round, an entry would stay behind for a
        // device that is gone.
        print(Event::Vanished, id);
        unmark(id);
        watch.forget(id);
    }
    // Emitted after the events are printed and before the next search is scheduled.
    emit searchEnded(watch.searches());
    // After the workers have closed their sockets, on the next turn.
    QTimer::singleShot(0, this, &WatchCommand::startSearch);
}

void WatchCommand::stopWorkers()
{
    for (BaseDeviceWorker *worker : std::as_const(workers))
        worker->Stop();
}

void WatchCommand::print(Event event, qint64 device, const QList<DeviceWatch::OldValue> &changes)
{
    const QDateTime now = QDateTime::currentDateTime();
    const BaseDeviceInfo &record = watch.device(device)->record;
    // A device that vanished is shown with the marks it last had.
    const auto shown = shownMarks.constFind(device);
    const bool wasShown = shown != shownMarks.cend();
    // Copied out because the insert below overwrites the entry that the iterator points to.
    // Without an earlier line there is nothing to compare, so a first line does not report changed
    // marks.
    const RecordWriter::Marks before = wasShown ? *shown : RecordWriter::Marks{};
    const RecordWriter::Marks marksNow = event == Event::Vanished && wasShown ? before : marks.marksOf(record);
    shownMarks.insert(device, marksNow);
    const bool marksChanged = event == Event::Changed && wasShown && before != marksNow;
    if (request.format == CliRequest::Format::Json)
        Console::out(jsonLine(event, isoTime(now), record, marksNow, changes, marksChanged ? &before : nullptr));
    else
        Console::out(tableLine(event, now, record, marksNow, changes));
}

QByteArray WatchCommand::jsonLine(Event event, const QString &time, const BaseDeviceInfo &record, RecordWriter::Marks marks,
                                  const QList<DeviceWatch::OldValue> &changes, const RecordWriter::Marks *marksBefore) const
{
    // The record's members and marks follow the event's own, as scan writes
    // them.
    QByteArray line = "{\"event\":\"" + QByteArray(eventWord(int(event))) + "\",\"time\":"
                      + RecordWriter::jsonString(time) + ',' + RecordWriter::jsonObject(record, marks).mid(1);
    if (!changes.isEmpty() || marksBefore) {
        // The record's closing brace is taken off so that \"changed\" becomes one more member, and
        // the two braces added at the end close both objects. A conflict that has just arisen
        // reads \"conflict\":false in there: the members hold old values, the record the new ones.
        line.chop(1);
        line += ",\"changed\":{";
        QList<QByteArray> was;
        for (const DeviceWatch::OldValue &change : changes)
            was.append(RecordWriter::jsonString(change.field) + ':' + RecordWriter::jsonString(change.value));
        if (marksBefore && marksBefore->conflict != marks.conflict)
            was.append(QByteArray("\"conflict\":") + (marksBefore->conflict ? "true" : "false"));
        if (marksBefore && marksBefore->outside != marks.outside)
            was.append(QByteArray("\"outside\":") + (marksBefore->outside ? "true" : "false"));
        line += was.join(',') + "}}";
    }
    return line + '\n';
}

QByteArray WatchCommand::tableLine(Event event, const QDateTime &when, const BaseDeviceInfo &record, RecordWriter::Marks marks,
                                   const QList<DeviceWatch::OldValue> &changes) const
{
    // In the order of the Event enum, which indexes it.
    const QString words[] = {tr("appeared"), tr("changed"), tr("vanished")};
    QString line = when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).leftJustified(20)
                   + words[int(event)].leftJustified(eventWidth)
                   + RecordWriter::familyName(record.deviceType).leftJustified(familyWidth)
                   + RecordWriter::visibleText(record.ipAddress).leftJustified(addressWidth)
                   + QStringList{RecordWriter::visibleText(record.name),
                                 RecordWriter::visibleText(record.serialNumber),
                                 RecordWriter::visibleText(record.firmwareVersion),
                                 RecordWriter::visibleText(record.macAddress)}
                         .join(QLatin1String(", "));
    // Old values of fields go in round brackets and the current marks in square ones. If the marks
    // alone changed, only the square brackets can show it, as no old marks are written here.
    if (!changes.isEmpty()) {
        QStringList was;
        for (const DeviceWatch::OldValue &change : changes)
            was << tr("%1 was %2").arg(change.field, RecordWriter::visibleText(change.value));
        line += QLatin1String(" (") + was.join(QLatin1String(", ")) + u')';
    }
    const QString note = ScanCommand::marksNote(marks);
    if (!note.isEmpty())
        line += QLatin1String(" [") + note + u']';
    return line.toUtf8() + '\n';
}
