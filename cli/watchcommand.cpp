/*
 * Turns device replies into a stream of event lines, one search after another, with one worker per
 * chosen family feeding the same DeviceWatch. A reply enters through onFound, which asks the watch
 * what is new and prints at once, or holds the line back while a MAC address is still due. When
 * SearchLoop ends a search, the held lines are printed, then the devices that went missing, and
 * the next search is queued on the event loop. Once `done` is set by an interrupt, replies, search
 * ends and queued starts return without effect.
 */
#include "watchcommand.h"

#include "basedeviceworker.h"
#include "console.h"
#include "distinctdevices.h"
#include "exitstatus.h"
#include "families.h"
#include "recordwriter.h"
#include "searchloop.h"

#include <QDateTime>
#include <QTimer>

namespace {

// Wide enough for every event word, family name and IPv4 address, so the
// columns line up without knowing the rows to come.
constexpr int eventWidth = 9;
constexpr int familyWidth = 10;
constexpr int addressWidth = 16;

// Indexed by the numeric value of Event, so the words must stay in the order of that enum. These
// go into the JSON output and are left untranslated; tableLine has its own translated list.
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
    // The sign is written separately, so hours and minutes are split from the absolute value: an
    // offset of -12600 seconds is -210 minutes, magnitude 210, and gives "-03:30".
    const int magnitude = qAbs(offsetMinutes);
    return when.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offsetMinutes < 0 ? u'-' : u'+')
           + QStringLiteral("%1:%2").arg(magnitude / 60, 2, 10, QLatin1Char('0')).arg(magnitude % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

// An empty family list in the request selects every family. The workers are children of this
// object and stay in its thread, so a reply is handled before the worker goes on.
WatchCommand::WatchCommand(const CliRequest &request, QObject *parent)
    : QObject(parent)
    , request(request)
{
    for (const Families::Family &family : Families::all()) {
        if (!request.families.isEmpty() && !request.families.contains(family.code))
            continue;
        BaseDeviceWorker *worker = family.createWorker();
        worker->setParent(this);
        worker->setExtraTargets(request.targets);
        worker->setInterfaceChoice(request.interfaceChoice);
        connect(worker, &BaseDeviceWorker::dataReady, this, &WatchCommand::onFound);
        workers.append(worker);
    }

    // The request counts in seconds, the loop in milliseconds. Workers are stopped on `stopped`,
    // while the events of a search are settled on `ended`.
    search = new SearchLoop(request.seconds * 1000, this);
    connect(search, &SearchLoop::stopped, this, &WatchCommand::stopWorkers);
    connect(search, &SearchLoop::ended, this, &WatchCommand::onSearchEnded);
}

void WatchCommand::start()
{
    // The heading goes out before the first search starts, so no event line can come ahead of it.
    // JSON output has no heading, which keeps each line an object.
    if (request.format == CliRequest::Format::Table) {
        Console::outLine(tr("TIME").leftJustified(20) + tr("EVENT").leftJustified(eventWidth)
                         + tr("FAMILY").leftJustified(familyWidth) + tr("IP ADDRESS").leftJustified(addressWidth)
                         + tr("NAME, SERIAL, FIRMWARE, MAC ADDRESS"));
    }
    startSearch();
    // Asked only after the workers were started; a value of zero or less gives no warning.
    const int granted = BaseDeviceWorker::grantedReceiveBufferBytes();
    if (granted > 0 && granted < BaseDeviceWorker::receiveBufferBytes) {
        Console::errLine(tr("warning: the system limits the receive buffer to %1 bytes (%2 asked); replies of many "
                            "devices answering at once may be lost. On Linux, raise net.core.rmem_max.")
                             .arg(granted)
                             .arg(BaseDeviceWorker::receiveBufferBytes));
    }
}

void WatchCommand::startSearch()
{
    if (done)
        return;
    // The watch opens its new search before a worker can deliver a reply, so that even the
    // earliest one counts for this search.
    watch.beginSearch();
    search->start();
    for (BaseDeviceWorker *worker : std::as_const(workers))
        worker->Start();
}

void WatchCommand::interrupt()
{
    if (done)
        return;
    // The line being written is whole: output is written a line at a time.
    done = true;
    // `done` is already set here, so whatever signals the stop sets off find onFound and
    // onSearchEnded closed. stopWorkers does not look at `done` and still stops the workers.
    search->stop();
    emit finished(ExitStatus::interrupted);
}

// Prints at most one line for a reply. A new device is either announced or put on hold, a held one
// is announced once its record is complete, and other differences are printed as changes.
void WatchCommand::onFound(const BaseDeviceInfo &info)
{
    if (done)
        return;
    const DeviceWatch::Heard heard = watch.heard(info, QDateTime::currentDateTime());
    const DeviceWatch::Device *device = watch.device(heard.device);
    if (heard.appeared) {
        if (DistinctDevices::awaitsMacAddress(info))
            awaitingMac.insert(heard.device);
        else
            print(Event::Appeared, device->record);
        return;
    }
    // The removal runs only for a completed record and succeeds only for a held device, so the
    // delayed line is printed once, now with the MAC address.
    if (heard.completed && awaitingMac.remove(heard.device)) {
        print(Event::Appeared, device->record);
        return;
    }
    // While a device is held, its changes stay silent: a "changed" line would otherwise come
    // before the "appeared" line it refers to.
    if (!heard.changes.isEmpty() && !awaitingMac.contains(heard.device))
        print(Event::Changed, device->record, heard.changes);
}

void WatchCommand::onSearchEnded()
{
    if (done)
        return;
    // Walks the watch's own list rather than the set, whose order is unspecified. This comes
    // before the vanished devices, so a device is announced before it can be reported gone.
    for (qint64 id : watch.devices()) {
        if (awaitingMac.contains(id))
            print(Event::Appeared, watch.device(id)->record);
    }
    awaitingMac.clear();
    // Forgotten once reported, so days of devices coming and going keep
    // nothing of those that went; one heard again appears anew.
    for (qint64 id : watch.endSearch(request.missed)) {
        // The record is read through the watch, so the line must be printed before the device is
        // forgotten.
        print(Event::Vanished, watch.device(id)->record);
        watch.forget(id);
    }
    // A receiver may call interrupt from this signal: the start queued below then finds `done` set
    // and does nothing.
    emit searchEnded(watch.searches());
    // After the workers have closed their sockets, on the next turn.
    QTimer::singleShot(0, this, &WatchCommand::startSearch);
}

void WatchCommand::stopWorkers()
{
    for (BaseDeviceWorker *worker : std::as_const(workers))
        worker->Stop();
}

void WatchCommand::print(Event event, const BaseDeviceInfo &record, const QList<DeviceWatch::OldValue> &changes)
{
    const QDateTime now = QDateTime::currentDateTime();
    if (request.format == CliRequest::Format::Json)
        Console::out(jsonLine(event, isoTime(now), record, changes));
    else
        Console::out(tableLine(event, now, record, changes));
}

// Splices two JSON objects into one: mid(1) drops the opening brace of the record's object, so its
// members continue the list begun with "event" and "time".
QByteArray WatchCommand::jsonLine(Event event, const QString &time, const BaseDeviceInfo &record,
                                  const QList<DeviceWatch::OldValue> &changes) const
{
    // The record's members follow the event's own, as scan writes them.
    QByteArray line = "{\"event\":\"" + QByteArray(eventWord(int(event))) + "\",\"time\":"
                      + RecordWriter::jsonString(time) + ',' + RecordWriter::jsonObject(record).mid(1);
    if (!changes.isEmpty()) {
        // Takes off the closing brace to add one more member; the "}}" below closes both "changed"
        // and the whole object. The values listed are the old ones, as the record already holds
        // the new.
        line.chop(1);
        line += ",\"changed\":{";
        for (qsizetype i = 0; i < changes.size(); ++i) {
            if (i)
                line += ',';
            line += RecordWriter::jsonString(changes.at(i).field) + ':' + RecordWriter::jsonString(changes.at(i).value);
        }
        line += "}}";
    }
    return line + '\n';
}

QByteArray WatchCommand::tableLine(Event event, const QDateTime &when, const BaseDeviceInfo &record,
                                   const QList<DeviceWatch::OldValue> &changes) const
{
    // Same order as Event, like eventWord. leftJustified pads but does not cut, so a longer
    // translation shifts the columns after it instead of losing letters.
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
    // Old values follow in brackets, for example "(name was Pump)", while the columns before them
    // show the current ones.
    if (!changes.isEmpty()) {
        QStringList was;
        for (const DeviceWatch::OldValue &change : changes)
            was << tr("%1 was %2").arg(change.field, RecordWriter::visibleText(change.value));
        line += QLatin1String(" (") + was.join(QLatin1String(", ")) + u')';
    }
    return line.toUtf8() + '\n';
}
