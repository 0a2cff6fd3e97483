/*
 * Runs one timed search and prints the devices that answer. Workers report replies to onFound,
 * which feeds two shared records: the distinct devices, and the marks for address conflicts and
 * outside networks. JSON goes out while the search runs, whereas CSV and the table wait for
 * finish. The search ends by its time running out or by an interrupt; both lead to finish, which
 * sets done, writes what is left and emits the exit status.
 */
#include "scancommand.h"

#include "basedeviceworker.h"
#include "console.h"
#include "exitstatus.h"
#include "recordwriter.h"
#include "searchloop.h"
#include "searchworkers.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

namespace {

// Often enough for a countdown in whole seconds to look smooth.
constexpr int progressIntervalMs = 200;

} // namespace

ScanCommand::ScanCommand(const CliRequest &request, QObject *parent)
    : QObject(parent)
    , request(request)
{
    // Workers are connected here but not started, so no reply can arrive before start has prepared
    // the marks.
    workers = SearchWorkers::create(request, this);
    for (BaseDeviceWorker *worker : std::as_const(workers))
        connect(worker, &BaseDeviceWorker::dataReady, this, &ScanCommand::onFound);

    search = new SearchLoop(request.seconds * 1000, this);
    connect(search, &SearchLoop::stopped, this, &ScanCommand::stopWorkers);
    connect(search, &SearchLoop::ended, this, &ScanCommand::onSearchEnded);

    // The timer's existence doubles as the flag for a terminal: it stays null when standard error
    // is a pipe or file, and start and finish test it before use.
    if (Console::errIsTerminal()) {
        progressTimer = new QTimer(this);
        connect(progressTimer, &QTimer::timeout, this, &ScanCommand::showProgress);
    }
}

void ScanCommand::start()
{
    // Set before any worker runs, because a JSON line carries the marks as they stand when it is
    // printed.
    marks.setOutside(OutsideNetworks(OutsideNetworks::workstationNetworks(), request.targets));
    // The search clock starts before the first progress line, which reads the remaining time from
    // it.
    search->start();
    if (progressTimer) {
        // A person watching is told which networks; a script asks `interfaces`.
        Console::errLine(tr("searching %1").arg(InterfaceChoice::describe(
            request.interfaceChoice.applied(InterfaceChoice::usableInterfaces()))));
        progressTimer->start(progressIntervalMs);
        showProgress();
    }
    SearchWorkers::start(workers);
    SearchWorkers::warnIfBufferLimited();
}

void ScanCommand::interrupt()
{
    // A second Ctrl+C after the output is finished must not print everything again.
    if (done)
        return;
    // Stop first, then deliver the waiting replies, then finish. In any later order finish would
    // already have set done, and onFound would discard those replies.
    search->stop();
    // Replies decoded before the signal may still wait in this thread's
    // queue; they are part of what was found.
    QCoreApplication::sendPostedEvents();
    finish(ExitStatus::interrupted);
}

// Each reply goes into both records whatever the format, since the counts and marks at the end
// depend on all of them. With --all a reply is then printed or kept as it is; otherwise only JSON
// has anything to do before the end.
void ScanCommand::onFound(const BaseDeviceInfo &info)
{
    if (done)
        return;
    const DistinctDevices::Heard heard = devices.add(info);
    const bool newAtAddress = marks.add(info);
    const bool json = request.format == CliRequest::Format::Json;
    if (request.allReplies) {
        if (json)
            printJsonLine(info);
        else
            replies.append(info);
        return;
    }
    if (!json)
        return;
    // As it comes, so a script can act on the first device at once; a device
    // whose MAC address may still come waits for it, so it is one line.
    if (heard.isNew && DistinctDevices::awaitsMacAddress(info))
        awaitingMac.append(heard.device);
    else if (heard.isNew || (heard.completed && awaitingMac.removeOne(heard.device)))
        printDeviceLine(heard.device);
    if (newAtAddress || !heard.isNew)
        reprintMarksChangedAt(info.ipAddress);
}

void ScanCommand::printJsonLine(const BaseDeviceInfo &info)
{
    // The progress text sits on the same terminal line the result would start on, so it is wiped
    // first; the timer draws it again.
    Console::errClearProgress();
    Console::out(RecordWriter::jsonLine(info, marks.marksOf(info)));
}

// Prints the merged record, not the single reply. The device is filed under its address the first
// time only, so reprints add no duplicates, while the stored marks are replaced each time.
void ScanCommand::printDeviceLine(qsizetype device)
{
    const BaseDeviceInfo &record = devices.record(device);
    const RecordWriter::Marks now = marks.marksOf(record);
    if (!printedMarks.contains(device))
        printedAt[record.ipAddress].append(device);
    printedMarks.insert(device, now);
    printJsonLine(record);
}

void ScanCommand::reprintMarksChangedAt(const QString &ipAddress)
{
    // Holds only devices that already have a line; one still waiting for its MAC address is not
    // listed here and so is not printed early.
    const QList<qsizetype> printed = printedAt.value(ipAddress);
    for (qsizetype device : printed) {
        if (marks.marksOf(devices.record(device)) != printedMarks.value(device))
            printDeviceLine(device);
    }
}

void ScanCommand::onSearchEnded()
{
    // Counts distinct devices, not replies.
    finish(devices.count() == 0 ? ExitStatus::nothing : ExitStatus::success);
}

void ScanCommand::stopWorkers()
{
    for (BaseDeviceWorker *worker : std::as_const(workers))
        worker->Stop();
}

void ScanCommand::finish(int exitStatus)
{
    // Set before any output, so replies arriving from now on are ignored.
    done = true;
    if (progressTimer)
        progressTimer->stop();
    Console::errClearProgress();

    // Each device's line with what is known of it, the MAC address too.
    QList<BaseDeviceInfo> listed = request.allReplies ? replies : devices.records();
    // Works on a copy, so the doubtful addresses go from the listing only, and the records the
    // JSON branch reads are untouched.
    DistinctDevices::dropDoubtfulMacAddresses(listed);
    RecordWriter::sortForListing(listed);
    switch (request.format) {
    case CliRequest::Format::Json:
        // Those whose first answer never came, without a MAC address.
        for (qsizetype device : std::as_const(awaitingMac))
            printJsonLine(devices.record(device));
        break;
    case CliRequest::Format::Csv: {
        QList<RecordWriter::Marks> listedMarks;
        for (const BaseDeviceInfo &info : std::as_const(listed))
            listedMarks.append(marks.marksOf(info));
        Console::out(RecordWriter::document(listed, RecordWriter::Format::Csv, listedMarks));
        break;
    }
    case CliRequest::Format::Table:
        printTable(listed);
        break;
    }
    emit finished(exitStatus);
}

void ScanCommand::showProgress()
{
    // Rounds up, so the countdown shows 0 only when no time is left: 2001 ms gives 3, 2000 gives 2
    // and 1 gives 1.
    const int secondsLeft = (search->remainingMs() + 999) / 1000;
    Console::errProgress(tr("Searching: %1 s left, %2").arg(secondsLeft).arg(deviceCount(int(devices.count()))));
}

QString ScanCommand::deviceCount(int count)
{
    return count == 1 ? tr("1 device") : tr("%1 devices").arg(count);
}

// The two marks are independent, so a device can carry both, joined by a comma.
QString ScanCommand::marksNote(RecordWriter::Marks marked)
{
    QStringList notes;
    if (marked.conflict)
        notes << tr("address conflict");
    if (marked.outside)
        notes << tr("outside this computer's networks");
    return notes.join(QLatin1String(", "));
}

// Empty without conflicts, which printTable uses to choose the shorter closing sentence.
QString ScanCommand::conflictCount() const
{
    const int conflicts = marks.addressConflicts().count();
    if (conflicts == 0)
        return QString();
    return conflicts == 1 ? tr("1 address conflict") : tr("%1 address conflicts").arg(conflicts);
}

void ScanCommand::printTable(const QList<BaseDeviceInfo> &records) const
{
    QStringList titles = {tr("FAMILY"), tr("IP ADDRESS"), tr("NAME"), tr("SERIAL"),
                          tr("FIRMWARE"), tr("MAC ADDRESS"), tr("LOCAL")};
    QList<QStringList> rows;
    rows.reserve(records.size());
    bool anyMarked = false;
    for (const BaseDeviceInfo &info : records) {
        // Device texts come from the network: no byte of theirs reaches the
        // terminal as a control character.
        rows.append({RecordWriter::familyName(info.deviceType), RecordWriter::visibleText(info.ipAddress),
                     RecordWriter::visibleText(info.name), RecordWriter::visibleText(info.serialNumber),
                     RecordWriter::visibleText(info.firmwareVersion), RecordWriter::visibleText(info.macAddress),
                     RecordWriter::visibleText(info.localAddress)});
        // Each row gets its note cell, even an empty one, until all rows are seen; then either the
        // title is added or the cells are removed. Rows and titles must end up equally long,
        // because the widths below are indexed by cell position.
        const QString note = marksNote(marks.marksOf(info));
        rows.last().append(note);
        anyMarked = anyMarked || !note.isEmpty();
    }
    // The column only when it says something, so a plain listing stays as it was.
    if (anyMarked)
        titles << tr("NOTE");
    else {
        for (QStringList &row : rows)
            row.removeLast();
    }

    // Without rows no header is printed, only the closing count.
    if (!rows.isEmpty()) {
        QList<qsizetype> widths;
        for (const QString &title : titles)
            widths.append(title.size());
        for (const QStringList &row : std::as_const(rows)) {
            for (int i = 0; i < row.size(); ++i)
                widths[i] = qMax(widths[i], row.at(i).size());
        }
        auto line = [&widths](const QStringList &cells) {
            QString text;
            for (int i = 0; i < cells.size(); ++i) {
                text += i + 1 < cells.size() ? cells.at(i).leftJustified(widths[i] + 2) : cells.at(i);
            }
            return text;
        };
        QByteArray out = line(titles).toUtf8() + '\n';
        for (const QStringList &row : std::as_const(rows))
            out += line(row).toUtf8() + '\n';
        Console::out(out);
    }

    // Taken from the distinct devices, because with --all the records are replies and one device
    // may have sent several.
    const QString found = deviceCount(int(devices.count()));
    const QString conflicts = conflictCount();
    if (request.allReplies) {
        const QString heard = records.size() == 1 ? tr("1 reply") : tr("%1 replies").arg(records.size());
        if (conflicts.isEmpty())
            Console::outLine(tr("%1 from %2.").arg(heard, found));
        else
            //: "9 replies from 3 devices, 1 address conflict."
            Console::outLine(tr("%1 from %2, %3.").arg(heard, found, conflicts));
    } else if (conflicts.isEmpty()) {
        Console::outLine(tr("%1 found.").arg(found));
    } else {
        //: "4 devices found, 1 address conflict."
        Console::outLine(tr("%1 found, %2.").arg(found, conflicts));
    }
}
