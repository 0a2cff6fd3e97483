/*
 * Carries out an address plan: searches for the devices, checks each row against what was heard,
 * writes the found devices one at a time and can then probe until they answer as planned. Signals
 * drive it: the search's end leads to onSearchEnded, applyNext and onDeviceDone alternate until
 * the rows run out, and verification, if asked for, runs in short rounds. The outcomes list runs
 * parallel to the rows, so one index serves both. The verifying flag decides where a worker's
 * reply goes, and done makes late signals harmless. Runs end in finish, which prints the report
 * before it emits finished.
 */
#include "applycommand.h"

#include "addressrules.h"
#include "basedeviceworker.h"
#include "console.h"
#include "exitstatus.h"
#include "recordwriter.h"
#include "searchloop.h"
#include "searchworkers.h"
#include "setupcommand.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>

namespace {

// One round of the verifying search: devices that restart answer within
// seconds, and each round probes them again.
constexpr int verifyRoundMs = 1000;
constexpr int progressIntervalMs = 200;

} // namespace

// Fails with *error filled both for a file that cannot be opened and for a malformed row. The
// parser's line number goes after the file name, so the user can go straight to the row.
bool ApplyCommand::readPlan(const QString &file, QList<AddressPlan::Row> *rows, QString *error)
{
    QFile plan(file);
    if (!plan.open(QIODevice::ReadOnly)) {
        *error = tr("%1: cannot read the plan: %2").arg(file, plan.errorString());
        return false;
    }
    int line = 0;
    QString reason;
    if (!AddressPlan::read(plan.readAll(), rows, &line, &reason)) {
        //: A malformed plan: "plan.csv:4: not a subnet mask ...".
        *error = tr("%1:%2: %3; nothing was sent").arg(file).arg(line).arg(reason);
        return false;
    }
    return true;
}

// Outcomes get their full size here, one for each row, and are later filled in by index, never
// appended.
ApplyCommand::ApplyCommand(const CliRequest &request, const QList<AddressPlan::Row> &rows, QObject *parent)
    : QObject(parent)
    , request(request)
    , rows(rows)
    , outcomes(rows.size())
{
    // The timer exists only when stderr is a terminal, so the other methods test the pointer
    // before they use it.
    if (Console::errIsTerminal()) {
        progressTimer = new QTimer(this);
        connect(progressTimer, &QTimer::timeout, this, [this] {
            // While devices are being written neither branch applies, so the line applyNext
            // printed stays on the screen.
            if (search && search->isRunning() && !verifying) {
                // Rounds up to whole seconds: 2001 ms shows 3 s and 1 ms still shows 1 s, so 0
                // appears only when no time is left.
                Console::errProgress(tr("Searching: %1 s left").arg((search->remainingMs() + 999) / 1000));
            } else if (verifying) {
                const qsizetype written = std::count_if(outcomes.cbegin(), outcomes.cend(), [](const Outcome &o) {
                    return o.result == Result::Confirmed || o.result == Result::Written;
                });
                const qsizetype verified = std::count_if(outcomes.cbegin(), outcomes.cend(),
                                                         [](const Outcome &o) { return o.verified; });
                // The clock can pass the limit shortly before the verify timer's slot runs, hence
                // the floor of 0. Inside this lambda a plain "request" would mean the
                // constructor's parameter, which is not captured, so the member needs this->.
                const qint64 left = qMax<qint64>(0, this->request.verifySeconds * 1000LL - verifyClock.elapsed());
                Console::errProgress(tr("Verifying: %1 of %2 answer from their new addresses, %3 s left")
                                         .arg(verified)
                                         .arg(written)
                                         .arg((left + 999) / 1000));
            }
        });
    }
}

QList<BaseDeviceWorker *> ApplyCommand::searchWorkers()
{
    // Every family, not only the plan's: a new address that a device of any
    // family answers from is taken.
    CliRequest searchRequest = request;
    // Only the copy loses its families; the request itself is still read for the later steps.
    searchRequest.families.clear();
    QList<BaseDeviceWorker *> made = SearchWorkers::create(searchRequest, this);
    for (BaseDeviceWorker *worker : std::as_const(made)) {
        connect(worker, &BaseDeviceWorker::dataReady, this, [this](const BaseDeviceInfo &reply) {
            if (verifying)
                onVerifyReply(reply);
            else if (!done)
                heard.append(reply);
        });
    }
    // One connection serves both phases: replies collect in heard for the plan check until
    // verifying is set, then go to onVerifyReply. Once the run is done outside verification, they
    // are dropped.
    return made;
}

void ApplyCommand::start()
{
    // These workers live as long as the command: the search stops them at its end, and the
    // verifying rounds start the same ones again.
    workers = searchWorkers();
    search = new SearchLoop(request.seconds * 1000, this);
    connect(search, &SearchLoop::stopped, this, [this] {
        for (BaseDeviceWorker *worker : std::as_const(workers))
            worker->Stop();
    });
    connect(search, &SearchLoop::ended, this, [this] {
        if (verifying)
            probeAgain();
        else
            onSearchEnded();
    });
    if (progressTimer)
        progressTimer->start(progressIntervalMs);
    search->start();
    SearchWorkers::start(workers);
    SearchWorkers::warnIfBufferLimited();
}

void ApplyCommand::interrupt()
{
    // A second interrupt changes nothing. The first acts by phase: verification ends with what is
    // known so far, a running search is stopped and reported at once, and during a write only the
    // flag is set.
    if (done || interrupted)
        return;
    interrupted = true;
    if (verifying) {
        endVerify();
        return;
    }
    if (search->isRunning()) {
        search->stop();
        finish(ExitStatus::interrupted);
    }
    // A device being written is written to its end: applyNext stops then.
}

void ApplyCommand::onSearchEnded()
{
    // An interrupt may already have printed the report by the time the search's end arrives.
    if (done)
        return;
    QStringList own;
    for (const UsableAddress &address : BaseDeviceWorker::usableAddresses())
        own.append(address.address.toString());
    // The check sees the whole plan at once, with the replies and this workstation's own
    // addresses, and gives one result per row in the same order.
    const QList<AddressPlan::Checked> checked = AddressPlan::check(rows, heard, own);
    bool refused = false;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Outcome &outcome = outcomes[i];
        outcome.checked = checked.at(i);
        if (!checked.at(i).refusal.isEmpty()) {
            outcome.result = Result::Refused;
            refused = true;
        } else {
            outcome.result = checked.at(i).found ? Result::Planned : Result::NotFound;
        }
    }
    // All or nothing: a single refused row ends the run before any device is written, including
    // those whose rows passed.
    if (refused) {
        finish(ExitStatus::notThatDevice);
        return;
    }
    if (request.dryRun) {
        // A dry run succeeds only if every row's device was heard; its found rows stay Planned in
        // the report.
        const bool allFound = std::none_of(outcomes.cbegin(), outcomes.cend(),
                                           [](const Outcome &o) { return o.result == Result::NotFound; });
        finish(allFound ? ExitStatus::success : ExitStatus::nothing);
        return;
    }
    // From here Skipped also means "still to do": applyNext looks for exactly this result. Rows
    // that an interrupt leaves unreached therefore already carry the right word for the report.
    for (Outcome &outcome : outcomes) {
        if (outcome.result == Result::Planned)
            outcome.result = Result::Skipped;
    }
    applyNext();
}

void ApplyCommand::applyNext()
{
    // Steps over rows whose device was not found. With results not-found, to do, not-found, to do,
    // next goes 0 to 1, then after that write 2 to 3, then to 4, the end.
    while (next < rows.size() && outcomes.at(next).result != Result::Skipped)
        ++next;
    // Tested before the end of the plan, so an interrupt during the last write still ends as
    // interrupted and does not begin a verification.
    if (interrupted) {
        finish(ExitStatus::interrupted);
        return;
    }
    if (next >= rows.size()) {
        if (request.verifySeconds > 0)
            startVerify();
        else
            finish(ExitStatus::success);
        return;
    }
    // Counts positions in the plan, not writes: if the first of four rows was not found, the first
    // message is "2 of 4".
    if (progressTimer)
        Console::errProgress(tr("Applying: %1 of %2").arg(next + 1).arg(rows.size()));

    // As the command line of set would give it.
    const AddressPlan::Row &row = rows.at(next);
    const BaseDeviceInfo &device = outcomes.at(next).checked.device;
    CliRequest setRequest;
    setRequest.interfaceChoice = request.interfaceChoice;
    setRequest.automatic = row.automatic;
    setRequest.ipAddress = row.ip;
    setRequest.subnetMask = row.mask;
    setRequest.gateway = row.gateway;
    // The two kinds are picked out differently: a Tavik device by its serial number, an OrvelDevs
    // device by the address it answered from, with serial number and MAC address as a cross-check.
    if (row.family == DeviceType::Tavik) {
        setRequest.command = CliRequest::Command::SetTavik;
        // As the device gave it: the plan's cell is trimmed, a serial number may not be.
        setRequest.serialNumber = device.serialNumber;
    } else {
        setRequest.command = CliRequest::Command::SetOrvelDevs;
        setRequest.address = AddressRules::canonical(RecordWriter::withoutPadding(device.ipAddress));
        // The device the search found there, and no other, gets the settings.
        setRequest.checkAddress = true;
        setRequest.expectedSerial = row.serial;
        setRequest.expectedMac = AddressPlan::comparableMac(device.macAddress);
    }
    auto *setup = new SetupCommand(setRequest, this);
    setup->setReportOnly(true);
    if (request.verifySeconds > 0)
        connect(setup, &SetupCommand::listened, this, &ApplyCommand::onLaterLook);
    // Queued because onDeviceDone deletes the SetupCommand: a direct call would destroy the sender
    // while it is still emitting. It also keeps a long plan from nesting applyNext calls ever
    // deeper on the stack.
    connect(setup, &SetupCommand::ended, this, &ApplyCommand::onDeviceDone, Qt::QueuedConnection);
    current = setup;
    setup->start();
}

void ApplyCommand::onDeviceDone(int exitStatus, const QString &line)
{
    Outcome &outcome = outcomes[next];
    if (exitStatus == ExitStatus::success) {
        outcome.result = rows.at(next).family == DeviceType::Tavik ? Result::Confirmed : Result::Written;
    } else {
        // One failed device does not stop the plan. Its message is kept for the report and the
        // next row is tried.
        outcome.result = Result::Failed;
        outcome.error = line;
    }
    // Its sockets close and its last log lines are written before the next begins.
    delete current.data();
    ++next;
    applyNext();
}

// Confirmed and Written both mean that the write succeeded; the difference between them matters
// only to the texts in the report.
bool ApplyCommand::isWritten(qsizetype row) const
{
    const Result result = outcomes.at(row).result;
    return result == Result::Confirmed || result == Result::Written;
}

void ApplyCommand::startVerify()
{
    // Set before any probe goes out, so that replies reach onVerifyReply instead of the search's
    // list.
    verifying = true;
    verifyClock.start();
    verifyTimer = new QTimer(this);
    verifyTimer->setSingleShot(true);
    connect(verifyTimer, &QTimer::timeout, this, &ApplyCommand::endVerify);
    verifyTimer->start(request.verifySeconds * 1000);
    // Already true when no row was written, or when the looks made during later writes have
    // verified them all; then no round is needed.
    if (allVerified()) {
        endVerify();
        return;
    }
    // Deleting the first loop also drops its connections, so its ended handler cannot run beside
    // the one for the rounds.
    delete search;
    search = new SearchLoop(verifyRoundMs, this);
    connect(search, &SearchLoop::stopped, this, [this] {
        for (BaseDeviceWorker *worker : std::as_const(workers))
            worker->Stop();
    });
    connect(search, &SearchLoop::ended, this, [this] {
        // A device asked to stay where it was answers there until it
        // restarts: only a round without it shows that it did.
        for (Outcome &outcome : outcomes) {
            // Here silent means not heard where the row expects the device: a device still
            // answering from an old address that the plan changes counts as silent too. That does
            // no harm, as noteHeard accepts it only from the new one.
            if (!outcome.heardThisRound)
                outcome.wentSilent = true;
            outcome.heardThisRound = false;
        }
        probeAgain();
    });
    probeAgain();
}

void ApplyCommand::probeAgain()
{
    // Stopping the loop at the end of verification must not lead to another round.
    if (done)
        return;
    search->start();
    SearchWorkers::start(workers);
}

void ApplyCommand::onVerifyReply(const BaseDeviceInfo &reply)
{
    if (done)
        return;
    noteHeard(reply);
    // Not from inside the worker's reading: ending stops the workers and
    // closes the socket that is being read.
    if (allVerified())
        QMetaObject::invokeMethod(this, &ApplyCommand::endVerify, Qt::QueuedConnection);
}

// Settles which rows a reply proves. If the plan moves a device from A to B, a reply from A is
// ignored and one from B verifies the row at once. If the plan keeps it at A, a reply from A only
// marks the round; it verifies the row once the device has been missed and then answers again.
void ApplyCommand::noteHeard(const BaseDeviceInfo &reply)
{
    const QString at = RecordWriter::withoutPadding(reply.ipAddress);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        Outcome &outcome = outcomes[i];
        if (!isWritten(i) || outcome.verified || !AddressPlan::sameDevice(outcome.checked.device, reply))
            continue;
        // Automatic addressing: answering again is all that can be asked.
        const QString answersAt = AddressRules::canonical(at);
        // Only the reply's address is brought to canonical form here, so the plan row must already
        // hold its address in that form.
        if (!rows.at(i).automatic && answersAt != rows.at(i).ip)
            continue;
        const bool moved = answersAt != AddressRules::canonical(RecordWriter::withoutPadding(outcome.checked.device.ipAddress));
        if (moved || outcome.wentSilent)
            outcome.verified = true;
        else
            outcome.heardThisRound = true;
    }
}

// A write looks at its device's address for 2 s and hears every OrvelDevs
// device its broadcast reaches, as the search that found them did. One
// written before that restarts then, however quick, and would never be
// missed by the check's rounds after the last write.
void ApplyCommand::onLaterLook(const QList<BaseDeviceInfo> &replies)
{
    // Stops before next: that row is the one being written now and has no result of its own yet.
    for (qsizetype i = 0; i < next; ++i) {
        Outcome &outcome = outcomes[i];
        if (!isWritten(i) || outcome.verified || rows.at(i).family != DeviceType::OrvelDevs)
            continue;
        // Any address counts as heard here, old or new; noteHeard below decides whether the
        // address proves the row.
        const bool heard = std::any_of(replies.cbegin(), replies.cend(), [&](const BaseDeviceInfo &reply) {
            return AddressPlan::sameDevice(outcome.checked.device, reply);
        });
        if (!heard)
            outcome.wentSilent = true;
    }
    for (const BaseDeviceInfo &reply : replies)
        noteHeard(reply);
    // A look is no round of the check's: it leaves those to count alone.
    for (Outcome &outcome : outcomes)
        outcome.heardThisRound = false;
}

// Rows that were not written do not count, so a plan with nothing written gives true.
bool ApplyCommand::allVerified() const
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (isWritten(i) && !outcomes.at(i).verified)
            return false;
    }
    return true;
}

void ApplyCommand::endVerify()
{
    // The timer, an interrupt and several queued calls from onVerifyReply can all arrive here; the
    // first one ends the run and the rest do nothing.
    if (done)
        return;
    if (search && search->isRunning())
        search->stop();
    // Success is provisional: finish lowers it if a written row is still unverified.
    finish(interrupted ? ExitStatus::interrupted : ExitStatus::success);
}

void ApplyCommand::finish(int exitStatus)
{
    // Set first, so that replies and signals still on their way find the run closed.
    done = true;
    if (progressTimer)
        progressTimer->stop();
    if (verifyTimer)
        verifyTimer->stop();
    Console::errClearProgress();
    // Only success is lowered; refused and interrupted keep their status. For example, two rows
    // verified and one not found end as nothing, not as success.
    if (exitStatus == ExitStatus::success) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const Result result = outcomes.at(i).result;
            if (result == Result::NotFound || result == Result::Failed
                || (request.verifySeconds > 0 && isWritten(i) && !outcomes.at(i).verified))
                exitStatus = ExitStatus::nothing;
        }
    }
    if (request.format == CliRequest::Format::Json)
        printJson();
    else
        printTable();
    emit finished(exitStatus);
}

// These words are not translated, unlike the table's titles, so a script reading the JSON finds
// the same ones in any language.
QString ApplyCommand::resultName(Result result)
{
    switch (result) {
    case Result::Planned:
        return QStringLiteral("planned");
    case Result::Refused:
        return QStringLiteral("refused");
    case Result::NotFound:
        return QStringLiteral("not-found");
    case Result::Confirmed:
        return QStringLiteral("confirmed");
    case Result::Written:
        return QStringLiteral("written");
    case Result::Failed:
        return QStringLiteral("failed");
    case Result::Skipped:
        break;
    }
    return QStringLiteral("skipped");
}

QString ApplyCommand::newText(qsizetype row) const
{
    return rows.at(row).automatic ? QStringLiteral("automatic") : rows.at(row).ip;
}

// Writes one object per line, in plan order. The address is empty for a device that was not heard,
// and reason and error appear only with the results they explain.
void ApplyCommand::printJson() const
{
    QByteArray out;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AddressPlan::Row &row = rows.at(i);
        const Outcome &outcome = outcomes.at(i);
        const BaseDeviceInfo &device = outcome.checked.device;
        // A device heard is named as scan names it, whatever form the plan typed.
        const QString serial = outcome.checked.found ? RecordWriter::withoutPadding(device.serialNumber) : row.serial;
        const QString mac = outcome.checked.found ? RecordWriter::withoutPadding(device.macAddress) : row.mac;
        const QString ip = outcome.checked.found ? RecordWriter::withoutPadding(device.ipAddress) : QString();
        out += "{\"family\":" + RecordWriter::jsonString(RecordWriter::familyName(row.family))
               + ",\"serial\":" + RecordWriter::jsonString(serial) + ",\"mac\":" + RecordWriter::jsonString(mac)
               + ",\"ip\":" + RecordWriter::jsonString(ip) + ",\"new\":" + RecordWriter::jsonString(newText(i))
               + ",\"result\":" + RecordWriter::jsonString(resultName(outcome.result));
        if (outcome.result == Result::Refused)
            out += ",\"reason\":" + RecordWriter::jsonString(outcome.checked.refusal);
        if (outcome.result == Result::Failed)
            out += ",\"error\":" + RecordWriter::jsonString(outcome.error);
        // With verification asked for, each row has this key, so a row never written says false;
        // the table leaves that cell blank instead.
        if (request.verifySeconds > 0)
            out += QByteArray(",\"verified\":") + (outcome.verified ? "true" : "false");
        out += "}\n";
    }
    Console::out(out);
}

void ApplyCommand::printTable() const
{
    QStringList titles = {tr("LINE"), tr("FAMILY"), tr("SERIAL"), tr("MAC ADDRESS"), tr("IP ADDRESS"),
                          tr("NEW"), tr("RESULT")};
    // The same condition adds the cell to each line below. The two must agree, because widths has
    // one entry per title and is indexed by cell.
    if (request.verifySeconds > 0)
        titles << tr("VERIFIED");
    titles << tr("NOTE");
    QList<QStringList> cells;
    int refused = 0, notFound = 0, applied = 0, failed = 0, skipped = 0, verified = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AddressPlan::Row &row = rows.at(i);
        const Outcome &outcome = outcomes.at(i);
        const BaseDeviceInfo &device = outcome.checked.device;
        // Texts from the plan and from devices: no control character reaches the terminal.
        QStringList line = {QString::number(row.line), RecordWriter::familyName(row.family),
                            RecordWriter::visibleText(outcome.checked.found ? device.serialNumber : row.serial),
                            RecordWriter::visibleText(outcome.checked.found ? device.macAddress : row.mac),
                            outcome.checked.found ? RecordWriter::visibleText(device.ipAddress) : QString(), newText(i),
                            resultName(outcome.result)};
        if (request.verifySeconds > 0) {
            line << (isWritten(i) ? (outcome.verified ? tr("yes") : tr("no")) : QString());
        }
        QString note;
        switch (outcome.result) {
        case Result::Refused:
            ++refused;
            note = RecordWriter::visibleText(outcome.checked.refusal);
            break;
        case Result::NotFound:
            ++notFound;
            note = outcome.checked.otherMacs.isEmpty()
                       ? tr("not heard in the search")
                       : tr("heard only with another MAC address: %1")
                             .arg(RecordWriter::visibleText(outcome.checked.otherMacs.join(QLatin1String(", "))));
            break;
        case Result::Failed:
            ++failed;
            note = RecordWriter::visibleText(outcome.error);
            break;
        case Result::Confirmed:
            ++applied;
            note = tr("takes effect when the device restarts");
            break;
        case Result::Written:
            ++applied;
            note = tr("the device restarts");
            break;
        case Result::Skipped:
            ++skipped;
            break;
        case Result::Planned:
            break;
        }
        // Counts only written rows, since noteHeard marks no others; the summary can therefore set
        // it against the applied count.
        if (outcome.verified)
            ++verified;
        line << note;
        cells.append(line);
    }
    // Each column is as wide as its longest text, title included. A title of 6 characters over a
    // cell of 11 gives 11, and two spaces are added between columns.
    QList<qsizetype> widths;
    for (const QString &title : titles)
        widths.append(title.size());
    for (const QStringList &line : std::as_const(cells)) {
        for (int i = 0; i < line.size(); ++i)
            widths[i] = qMax(widths[i], line.at(i).size());
    }
    const auto format = [&widths](const QStringList &line) {
        QString text;
        for (int i = 0; i < line.size(); ++i)
            text += i + 1 < line.size() ? line.at(i).leftJustified(widths[i] + 2) : line.at(i);
        // Without this, a row with an empty note would end in the padding of the column before it.
        return text.trimmed();
    };
    QByteArray out = format(titles).toUtf8() + '\n';
    for (const QStringList &line : std::as_const(cells))
        out += format(line).toUtf8() + '\n';
    Console::out(out);

    QString summary;
    // Refusal comes first because a refused dry run must say so too. Otherwise zero counts are
    // left out: five rows with three written, one not found and one failed read "3 of 5 rows
    // applied, 1 not found, 1 failed."
    if (refused > 0)
        summary = tr("Plan refused: %1 of %2 rows; nothing was sent.").arg(refused).arg(rows.size());
    else if (request.dryRun)
        summary = tr("Dry run: %1 of %2 rows found; nothing was sent.").arg(rows.size() - notFound).arg(rows.size());
    else {
        summary = tr("%1 of %2 rows applied").arg(applied).arg(rows.size());
        if (notFound > 0)
            summary += tr(", %1 not found").arg(notFound);
        if (failed > 0)
            summary += tr(", %1 failed").arg(failed);
        if (skipped > 0)
            summary += tr(", %1 skipped").arg(skipped);
        if (request.verifySeconds > 0)
            summary += tr(", %1 of %2 verified").arg(verified).arg(applied);
        summary += QLatin1Char('.');
    }
    Console::outLine(summary);
}
