/*
 * Drives the settings flow of the OrvelDevs controller against a simulator, or a fake device on
 * loopback, and compares what happened with tables of expected rows. Flows::run() makes one
 * Session for each row, prepares them all, starts the log capture, kicks them off and waits until
 * each has seen at least what it expects. It then stores an Outcome under the row's name, which
 * compareOutcome() checks list by list. The simulator and the box watcher serve all runs, so each
 * run counts only what came after its own starting marks. A row run alone owns the whole log; rows
 * run together get only the lines that quote their addresses, and the rest is checked over the
 * whole run.
 */
#include "orveldevsharness.h"

#include "basedeviceinfo.h"
#include "ipaddressedit.h"
#include "jsondata.h"
#include "lab.h"
#include "linkconfig.h"
#include "logcapture.h"
#include "orveldevs/orveldevscontroller.h"
#include "orveldevssetupdlg.h"
#include "orveldevs/orveldevsworker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace OrvelDevsE2e {

using E2e::sorted;

namespace {

// Reaches the worker the controller made, for the relay and for holding its thread.
class ReachableController : public OrvelDevsController
{
public:
    // The cast is unchecked: it holds only while the controller's worker really is an
    // OrvelDevsWorker.
    OrvelDevsWorker *orvelWorker() const { return static_cast<OrvelDevsWorker *>(worker); }
};

// Lives on the main thread: the worker's signals reach it queued, so the spies
// on it are read on the thread that writes them.
class Relay : public QObject
{
    Q_OBJECT

signals:
    void errorOccurred(QString message);
    void tcpError();
    void jsonArrived(JsonData data);
    void settingsApplied(QString msg);
};

// A device on loopback whose error message the simulator cannot choose.
class FakeDevice : public QObject
{
public:
    // Returns false when the port is taken, which makes prepare() and so the run fail. Address and
    // port are fixed, so only one row of a concurrent run can have a fake device.
    bool listen()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection may stand for several waiting sockets, so the queue is emptied
            // each time.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // The socket now lives as long as the FakeDevice. Nothing deletes it earlier, so
                // the pointers that serve as keys in pending are not reused.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
        return server.listen(QHostAddress(loopback), 2353);
    }

    // Same form as the simulator's "rpc ..." lines.
    QStringList lines;

private:
    void read(QTcpSocket *socket)
    {
        // TCP may deliver a request in pieces. They gather here per socket until the buffer parses
        // as one complete JSON object; until then read() returns and keeps the bytes.
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        const QJsonDocument request = QJsonDocument::fromJson(buffer);
        if (!request.isObject())
            return;
        const QString method = request.object().value(QLatin1String("method")).toString();
        // Built before the buffer is cleared, because the line quotes the request as it arrived.
        lines << QStringLiteral("rpc %1 %2 from %3:%4: %5")
                     .arg(socket->localAddress().toString(), method, socket->peerAddress().toString(),
                          QString::number(socket->peerPort()), QString::fromUtf8(buffer));
        buffer.clear();
        // Any other method is recorded but gets no answer, and the connection stays open.
        if (method == QLatin1String("config.get"))
            socket->write(fakeGetAnswer);
        else if (method == QLatin1String("config.set"))
            socket->write(fakeSetAnswer);
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

// One controller with its worker thread, the stand-in main window that
// parents its dialogs, and everything the row observed.
class Session : public QObject
{
public:
    // The spies are member initializers, so they are connected to the relay before this body runs.
    // The lambdas below add the same signals to events, which alone keeps the order across
    // different signals.
    Session(const Scenario &scenario, const QElapsedTimer &clock) : scenario(scenario), clock(clock)
    {
        controller.startWorkerThread();
        OrvelDevsWorker *worker = controller.orvelWorker();
        connect(worker, &BaseDeviceWorker::errorOccurred, &relay, &Relay::errorOccurred);
        connect(worker, &OrvelDevsWorker::tcpError, &relay, &Relay::tcpError);
        connect(worker, &OrvelDevsWorker::jsonArrived, &relay, &Relay::jsonArrived);
        connect(worker, &BaseDeviceWorker::settingsApplied, &relay, &Relay::settingsApplied);
        connect(&relay, &Relay::errorOccurred, this, [this](const QString &message) {
            // Only the first error is timed, from the latest request before it. this->clock is
            // needed because the plain name means the constructor's parameter, which the lambda
            // does not capture.
            if (errorAfterMs < 0)
                errorAfterMs = this->clock.elapsed() - lastRequestAt;
            events << errorOccurred(message);
        });
        connect(&relay, &Relay::tcpError, this, [this] { events << tcpError; });
        connect(&relay, &Relay::jsonArrived, this, [this](const JsonData &d) {
            events << jsonArrived(d.ipMode, d.address, d.netmask, d.gateway);
        });
        connect(&relay, &Relay::settingsApplied, this, [this](const QString &msg) { events << settingsApplied(msg); });
        window.setWindowTitle(scenario.name);
    }

    // Steps that belong before the row's log capture.
    bool prepare()
    {
        // A row with a fake device must have it listening before kickOff() sends anything.
        if (scenario.fakeDevice && !fake.listen())
            return false;
        if (scenario.kick != Kick::DiscoverThenOpen)
            return true;
        // The spy exists before the search starts, so no early reply is missed.
        QSignalSpy found(&controller, &BaseDeviceController::dataReady);
        emit controller.start();
        const bool seen = QTest::qWaitFor(
            [&] {
                // The whole spy is searched on each pass, since other devices may be reported
                // before or after the wanted one.
                for (const QList<QVariant> &arguments : found) {
                    const auto info = arguments.at(0).value<BaseDeviceInfo>();
                    if (info.ipAddress == scenario.targets.at(0)) {
                        discovered = info;
                        return true;
                    }
                }
                return false;
            },
            5000);
        // Sent on a time-out as well. The empty blocking call below waits its turn in the worker
        // thread's queue, so it returns only after everything posted there earlier has run.
        emit controller.stop();
        // Stop's socket line must land before the row's capture starts.
        QMetaObject::invokeMethod(controller.orvelWorker(), [] {}, Qt::BlockingQueuedConnection);
        notes << QStringLiteral("discovered as device type %1").arg(discovered.deviceType);
        return seen;
    }

    // Only starts things; the results arrive while run() spins the event loop. The kicks that open
    // a second dialog need two targets, because at(1) asserts where value(0) would give an empty
    // string.
    void kickOff()
    {
        const QString first = scenario.targets.value(0);
        switch (scenario.kick) {
        case Kick::Open:
            open(record(first));
            break;
        case Kick::DiscoverThenOpen:
            open(discovered);
            break;
        case Kick::SendConfig:
            send(settingsFor(first));
            break;
        case Kick::OpenTwiceAtOnce: {
            // Holds the worker thread, so both dialogs exist before it reads either request.
            auto gate = std::make_shared<QSemaphore>();
            // The semaphore starts at zero, so the worker thread stops in acquire() until
            // release(). The lambda shares ownership, because it may still be inside acquire()
            // when this function returns.
            QMetaObject::invokeMethod(controller.orvelWorker(), [gate] { gate->acquire(); }, Qt::QueuedConnection);
            open(record(first));
            open(record(scenario.targets.at(1)));
            gate->release();
            break;
        }
        case Kick::OpenAgainWhileWaiting:
            open(record(first));
            // Polled every 2 ms, because the moment the worker begins to wait for a reply is not
            // signalled here.
            connect(&waitingPoll, &QTimer::timeout, this, [this] {
                if (!controller.orvelWorker()->isAwaitingReply())
                    return;
                // Stopped first, so the second attempt happens only once.
                waitingPoll.stop();
                const qsizetype before = dialogs.size();
                // Calls the controller directly instead of open(), so lastRequestAt stays at the
                // first request, and the error time and quiet time still count from there.
                controller.openSetupDialog(&window, record(scenario.targets.at(0)));
                controller.openSetupDialog(&window, record(scenario.targets.at(1)));
                trackNewDialogs();
                notes << QStringLiteral("while waiting: %1 new dialogs").arg(dialogs.size() - before);
            });
            waitingPoll.start(2);
            break;
        // The config of another device type goes first and the right one follows, so the row also
        // shows how the worker goes on afterwards. Only send() sets lastRequestAt, so times count
        // from the second config.
        case Kick::TavikConfigThenSend: {
            auto tavik = QSharedPointer<TavikConfig>::create();
            tavik->automatic = true;
            tavik->serialNumber = QStringLiteral("abc");
            tavik->ipAddress = typedAddress;
            emit controller.sendConfigToWorker(tavik);
            send(settingsFor(first));
            break;
        }
        case Kick::EmptyConfigThenSend:
            emit controller.sendConfigToWorker(ConfigPtr());
            send(settingsFor(first));
            break;
        }
        // Queued behind the request, this runs when the worker thread gets back to its event loop,
        // so the time it stores is how long the request held the thread. The start is copied into
        // the lambda because act() may move lastRequestAt on the main thread meanwhile.
        if (scenario.probeWorkerBlocked) {
            const qint64 from = lastRequestAt;
            QMetaObject::invokeMethod(
                controller.orvelWorker(), [this, from] { workerFreeAfterMs = clock.elapsed() - from; }, Qt::QueuedConnection);
        }
    }

    // Everything the row waits for has come, and its quiet time is over.
    bool settled(int trafficSeen, int boxesSeen, bool countBoxes) const
    {
        // A living dialog that was never shown keeps the row waiting; one already deleted does
        // not.
        for (const auto &track : dialogs) {
            if (track->dialog && !track->shown)
                return false;
        }
        if (scenario.probeWorkerBlocked && workerFreeAfterMs < 0)
            return false;
        // All counts are lower bounds, so surplus items do not stop the wait and are left for the
        // comparison to find. The probe's note is added only in outcome(), hence the 1: with two
        // notes expected, one in the list is enough. Boxes name no row, so they count here only
        // when the row runs alone.
        return events.size() >= scenario.signalList.size() && qsizetype(dialogs.size()) >= scenario.dialogs.size()
               && trafficSeen >= scenario.traffic.size()
               && notes.size() + (scenario.probeWorkerBlocked ? 1 : 0) >= scenario.notes.size()
               && (!countBoxes || boxesSeen >= scenario.boxes.size()) && clock.elapsed() >= quietUntil();
    }

    // Moves on with each request: with quietMs 300, a request at 40 ms gives 340, and accepting
    // the dialog at 200 ms makes it 500.
    qint64 quietUntil() const { return lastRequestAt + scenario.quietMs; }

    // Turns the tracks into texts in the order the dialogs were found. It appends the probe's note
    // to the result and not to notes, so settled() still counts correctly after a call.
    Outcome outcome()
    {
        Outcome result;
        result.signalList = events;
        for (const auto &track : dialogs) {
            QString fate;
            if (!track->createdHidden)
                fate = QStringLiteral("created visible or not a top-level window, ");
            // A dialog that was shown gives its text from that moment, then ", accepted" if act()
            // pressed OK, then ", open" or ", deleted" by whether the QPointer still holds it.
            if (!track->shown)
                fate += track->dialog ? QStringLiteral("hidden, still there") : deletedUnseen;
            else
                fate += track->shownAs + (track->accepted ? QStringLiteral(", accepted") : QString())
                        + (track->dialog ? QStringLiteral(", open") : QStringLiteral(", deleted"));
            result.dialogs << fate;
        }
        result.notes = notes;
        if (scenario.probeWorkerBlocked) {
            // 990 to 1599 ms give the fixed text, so 1005 matches a row that expects it. Outside
            // that range the number itself appears, and -1 means the probe had not run.
            const qint64 blocked = workerFreeAfterMs.load();
            result.notes << (blocked >= 990 && blocked < 1600 ? QStringLiteral("worker blocked about 1 s")
                                                              : QStringLiteral("worker blocked %1 ms").arg(blocked));
        }
        result.errorAfterMs = errorAfterMs;
        return result;
    }

    // Signals as spied on the relay, for a check independent of the ordered record.
    int spiedCount() const
    {
        return int(errorSpy.count() + tcpErrorSpy.count() + jsonSpy.count() + appliedSpy.count());
    }

    QStringList fakeLines() const { return fake.lines; }

    const Scenario scenario;

protected:
    // Sees the Show event before the dialog does, so the text describes the form as it is at that
    // moment. It returns false in every case, so the dialog still gets the event.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        for (const auto &track : dialogs) {
            // Only the first show counts; a dialog shown again is neither described nor acted on
            // twice.
            if (track->dialog != watched || track->shown)
                continue;
            track->shown = true;
            track->shownAs = describe(track->dialog);
            // The plain pointer stays valid while dialogs grows, because the vector holds
            // unique_ptrs and entries are never removed. The zero timer lets show() finish before
            // act() clicks anything.
            DialogTrack *current = track.get();
            QTimer::singleShot(0, this, [this, current] { act(current); });
        }
        return false;
    }

private:
    struct DialogTrack
    {
        // Becomes null when the dialog is deleted, which is how outcome() and settled() learn of
        // it.
        QPointer<OrvelDevsSetupDlg> dialog;
        bool createdHidden = false;
        bool shown = false;
        bool accepted = false;
        QString shownAs;
    };

    // Stands in for a discovered device; the fields not set here keep their defaults.
    static BaseDeviceInfo record(const QString &address)
    {
        BaseDeviceInfo info;
        info.deviceType = DeviceType::OrvelDevs;
        info.name = QStringLiteral("OrvelDev");
        info.ipAddress = address;
        return info;
    }

    // Carries the same typed values that act() enters into a dialog, so both ways of sending ask
    // for the same settings. The target goes into deviceAddress, the new address into ipAddress.
    static ConfigPtr settingsFor(const QString &address)
    {
        auto settings = QSharedPointer<OrvelDevsConfig>::create();
        settings->ipMode = 0;
        settings->deviceAddress = address;
        settings->ipAddress = typedAddress;
        settings->subnetMask = typedMask;
        settings->gateway = typedGateway;
        return settings;
    }

    // The time is taken before the call, so it covers the whole request. The dialog must be
    // tracked before the event loop runs again, or its first Show could pass without the filter.
    void open(const BaseDeviceInfo &info)
    {
        lastRequestAt = clock.elapsed();
        controller.openSetupDialog(&window, info);
        trackNewDialogs();
    }

    void send(const ConfigPtr &settings)
    {
        lastRequestAt = clock.elapsed();
        emit controller.sendConfigToWorker(settings);
    }

    // Finds the new dialogs by comparing the window's direct children with those already tracked,
    // so it can be called after any number of requests.
    void trackNewDialogs()
    {
        const QList<OrvelDevsSetupDlg *> children = window.findChildren<OrvelDevsSetupDlg *>(Qt::FindDirectChildrenOnly);
        for (OrvelDevsSetupDlg *dialog : children) {
            // The track of a deleted dialog holds null, so a new dialog at the same memory address
            // is still taken as new.
            const bool known = std::any_of(dialogs.cbegin(), dialogs.cend(),
                                           [dialog](const auto &track) { return track->dialog == dialog; });
            if (known)
                continue;
            auto track = std::make_unique<DialogTrack>();
            track->dialog = dialog;
            // Has to be read now, before anything shows the dialog; outcome() reports it much
            // later.
            track->createdHidden =
                dialog->isWindow() && !dialog->isVisible() && QApplication::topLevelWidgets().contains(dialog);
            dialog->installEventFilter(this);
            dialogs.push_back(std::move(track));
        }
    }

    QString describe(OrvelDevsSetupDlg *dialog) const
    {
        const auto *automatic = dialog->findChild<QRadioButton *>(QStringLiteral("radioAuto"));
        const auto *fixed = dialog->findChild<QRadioButton *>(QStringLiteral("radioManual"));
        // The order address, mask, gateway matters, since the text below reads the editors by
        // index. A failed lookup leaves a null in the list, which the next check catches before
        // any use.
        const QList<IpAddressEdit *> editors{dialog->findChild<IpAddressEdit *>(QStringLiteral("lineIP")),
                                             dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask")),
                                             dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))};
        if (!automatic || !fixed || editors.contains(nullptr))
            return QStringLiteral("a dialog without its form");
        // Equal states mean that both buttons or neither is checked, which gets its own text
        // instead of passing for one of the modes.
        const QString mode = automatic->isChecked() == fixed->isChecked()
                                 ? QStringLiteral("both-or-neither")
                                 : (automatic->isChecked() ? QStringLiteral("automatic") : QStringLiteral("fixed"));
        // Three enabled editors read "on", none "off", and one or two "mixed".
        const int enabled = int(std::count_if(editors.cbegin(), editors.cend(), [](IpAddressEdit *e) { return e->isEnabled(); }));
        const QString editorState = enabled == 3 ? QStringLiteral("on") : (enabled == 0 ? QStringLiteral("off") : QStringLiteral("mixed"));
        // The spy counts for the whole session, so after one answer every dialog shown later reads
        // "after jsonArrived", whichever dialog the answer was for.
        return QStringLiteral("shown %1: %2 %3 %4 %5, editors %6")
            .arg(jsonSpy.count() > 0 ? QStringLiteral("after jsonArrived") : QStringLiteral("before jsonArrived"), mode,
                 editors.at(0)->text(), editors.at(1)->text(), editors.at(2)->text(), editorState);
    }

    // Runs from the event loop after the show, so the dialog may be gone by then. A value of
    // onShown without a branch below accepts the form as it stands.
    void act(DialogTrack *track)
    {
        OrvelDevsSetupDlg *dialog = track->dialog;
        if (!dialog || scenario.onShown == OnShown::Leave)
            return;
        if (scenario.onShown == OnShown::AcceptTyped) {
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineIP"))->setText(typedAddress);
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->setText(typedMask);
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(typedGateway);
        } else if (scenario.onShown == OnShown::AcceptAutomatic) {
            // click() also emits clicked(), as a user's click would; setChecked() would not.
            dialog->findChild<QRadioButton *>(QStringLiteral("radioAuto"))->click();
        }
        const qint64 now = clock.elapsed();
        // Shows whether the click came in time. With a limit of 900, a click 120 ms after the
        // request gives the first text; one at 950 ms gives the second, so the row cannot pass on
        // a late click.
        if (scenario.acceptWithinMs > 0) {
            notes << (now - lastRequestAt < scenario.acceptWithinMs
                          ? QStringLiteral("accepted before the config.get time-out")
                          : QStringLiteral("accepted %1 ms after config.get, too late to prove anything").arg(now - lastRequestAt));
        }
        // Set after the note, which needs the old value, and before the click, so that what the
        // click sets off is timed from here. The click comes last because it may close the dialog.
        lastRequestAt = now;
        track->accepted = true;
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }

    // Belongs to run(), which declares it before the sessions, so it outlives them. Sharing it
    // puts all rows on one time scale.
    const QElapsedTimer &clock;
    ReachableController controller;
    // Must stay above the spies, whose initializers connect to it.
    Relay relay;
    QSignalSpy errorSpy{&relay, &Relay::errorOccurred};
    QSignalSpy tcpErrorSpy{&relay, &Relay::tcpError};
    QSignalSpy jsonSpy{&relay, &Relay::jsonArrived};
    QSignalSpy appliedSpy{&relay, &Relay::settingsApplied};
    // Dialogs still open are deleted with this window, which happens before the controller above
    // is destroyed.
    QWidget window;
    FakeDevice fake;
    QTimer waitingPoll;
    BaseDeviceInfo discovered;
    std::vector<std::unique_ptr<DialogTrack>> dialogs;
    QStringList events;
    QStringList notes;
    qint64 lastRequestAt = 0;
    // -1 until the first errorOccurred, so a row that expects an error time fails when none came.
    qint64 errorAfterMs = -1;
    // Written on the worker thread and polled by settled() on the main thread, hence atomic; -1
    // means the probe has not run.
    std::atomic<qint64> workerFreeAfterMs{-1};
};

// The rows' own share of the simulator's output: requests to their addresses
// (ports replaced by connection numbers) and the settings it stored for them.
QStringList trafficOf(const QStringList &lines, const QStringList &addresses)
{
    // The groups are the device address, the method, the peer address, its port, an optional part
    // in brackets with its leading space, and the request text.
    static const QRegularExpression request(QStringLiteral(R"(^rpc (\S+) (\S+) from ([\d.]+):(\d+)((?: \[[^\]]*\])?): (.*)$)"));
    QStringList result;
    QStringList ports;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("settings "))) {
            // The second word of a settings line is the address it was stored for.
            if (addresses.contains(line.section(QLatin1Char(' '), 1, 1)))
                result << line;
            continue;
        }
        const QRegularExpressionMatch m = request.match(line);
        if (!m.hasMatch() || !addresses.contains(m.captured(1)))
            continue;
        // Ports get numbers in order of first use: 40112 becomes c1, the next new port c2, and a
        // later request on 40112 is c1 again. Lines of other rows were skipped above, so they do
        // not shift the numbers.
        if (!ports.contains(m.captured(4)))
            ports << m.captured(4);
        result << QStringLiteral("rpc %1 %2 from %3 c%4%5: %6")
                      .arg(m.captured(1), m.captured(2), m.captured(3), QString::number(ports.indexOf(m.captured(4)) + 1),
                           m.captured(5), m.captured(6));
    }
    return result;
}

// Log lines that name one of the addresses, as the worker quotes them.
QStringList naming(const QStringList &lines, const QStringList &addresses)
{
    QStringList result;
    for (const QString &line : lines) {
        for (const QString &address : addresses) {
            // The quotes keep an address that ends in 11 from matching one that ends in 110.
            if (line.contains(QLatin1Char('"') + address + QLatin1Char('"'))) {
                result << line;
                // A line that names two of the addresses is still taken once.
                break;
            }
        }
    }
    return result;
}

// The offscreen platform says this whenever a window is shown; it is Qt's, not the flow's.
const QString offscreenNoise = QStringLiteral("This plugin does not support propagateSizeHints()");

QStringList withoutNoise(QStringList lines)
{
    // Removes only lines equal to the whole text, so a warning that merely contains it stays.
    lines.removeAll(offscreenNoise);
    return lines;
}

// Both lists in full when they differ, one item a line.
bool sameList(const QStringList &actual, const QStringList &expected, const char *what, QString *report)
{
    // Order and repeats count; callers whose order is not fixed sort both lists first. The report
    // is written only on a difference.
    if (actual == expected)
        return true;
    *report = QStringLiteral("%1 differ\n  actual:\n    %2\n  expected:\n    %3")
                  .arg(QString::fromLatin1(what), actual.join(QStringLiteral("\n    ")), expected.join(QStringLiteral("\n    ")));
    return false;
}

// A macro, because QVERIFY2 must return from the function under test, and because #actual puts the
// list's name into the report. It leaves only the function it stands in, so callers further up
// have to ask currentTestFailed().
#define COMPARE_LISTS(actual, expected)                                         \
    do {                                                                        \
        QString differences;                                                    \
        QVERIFY2(sameList(actual, expected, #actual, &differences), qPrintable(differences)); \
    } while (false)

} // namespace

// Starts one simulator with the devices of every row in all the tables, so it must run before any
// row and needs every table that will be used.
void Flows::setUp(const QList<QList<Scenario>> &tables)
{
    SKELVO_REQUIRE_LAB();
    startProgramLog();
    // The rows spell the lab's addresses out.
    QCOMPARE(Lab::workstationAddress().toString(), workstation);
    QCOMPARE(Lab::deviceAddress(11).toString(), QStringLiteral("10.232.0.11"));

    QStringList arguments{QStringLiteral("--quiet")};
    for (const QList<Scenario> &table : tables) {
        for (const Scenario &s : table) {
            for (const QString &device : s.devices)
                arguments << QStringLiteral("--device") << device;
        }
    }
    QVERIFY2(simulator.start(arguments), qPrintable(simulator.errors()));
    boxWatcher.start();
}

void Flows::tearDown()
{
    simulator.stop();
}

void Flows::run(const QList<Scenario> &scenarios)
{
    // Marks where this run begins in the simulator's output and in the box list, which both go on
    // growing from run to run.
    const int firstLine = simulator.mark();
    const qsizetype firstBox = boxWatcher.seen.size();
    QElapsedTimer clock;
    clock.start();

    std::vector<std::unique_ptr<Session>> sessions;
    for (const Scenario &s : scenarios)
        sessions.push_back(std::make_unique<Session>(s, clock));
    for (const auto &session : sessions)
        QVERIFY2(session->prepare(), qPrintable(session->scenario.name + QStringLiteral(": not ready")));

    // Begins after every prepare() and before the first kickOff(): lines from discovery stay out,
    // and those of the first request are in.
    const LogCapture log;
    for (const auto &session : sessions)
        session->kickOff();

    const bool alone = sessions.size() == 1;
    qsizetype expectedBoxes = 0;
    for (const Scenario &s : scenarios)
        expectedBoxes += s.boxes.size();
    // The fake device's lines are not part of the simulator's output, so they are added here and
    // again when the outcome is built.
    const auto trafficSeen = [&](const Session &session) {
        return int(trafficOf(simulator.linesSince(firstLine), session.scenario.addresses).size() + session.fakeLines().size());
    };
    // Rows run together first wait for the total number of boxes, then for each session. A
    // time-out does not fail here: the outcomes are taken as they are, and the comparison shows
    // what is missing.
    const bool settled = QTest::qWaitFor(
        [&] {
            const int boxes = int(boxWatcher.seen.size() - firstBox);
            if (!alone && boxes < expectedBoxes)
                return false;
            return std::all_of(sessions.cbegin(), sessions.cend(), [&](const auto &session) {
                return session->settled(trafficSeen(*session), boxes, alone);
            });
        },
        alone ? 5000 : 15000);
    // The log takes every message, so the test speaks on stderr.
    if (!settled) {
        for (const auto &session : sessions) {
            if (!session->settled(trafficSeen(*session), int(boxWatcher.seen.size() - firstBox), alone))
                fprintf(stderr, "Row did not reach its expected end: %s\n", qPrintable(session->scenario.name));
        }
    }

    // Taken once after the wait, so all rows are judged on the same output.
    const QStringList simulatorLines = simulator.linesSince(firstLine);
    for (const auto &session : sessions) {
        const Scenario &s = session->scenario;
        Outcome outcome = session->outcome();
        outcome.traffic = trafficOf(simulatorLines + session->fakeLines(), s.addresses);
        // Alone, every line and box since the start belongs to this row. Together, only lines
        // quoting its addresses can be assigned to it, and its boxes stay empty.
        if (alone) {
            outcome.debug = log.messages(debugLevel);
            outcome.info = log.messages(infoLevel);
            outcome.warning = withoutNoise(log.messages(warningLevel));
            for (qsizetype i = firstBox; i < boxWatcher.seen.size(); ++i) {
                outcome.boxes << boxWatcher.seen.at(i).description;
                outcome.boxPointers << boxWatcher.seen.at(i).box;
            }
        } else {
            outcome.debug = naming(log.messages(debugLevel), s.addresses);
            outcome.info = naming(log.messages(infoLevel), s.addresses);
            outcome.warning = naming(log.messages(warningLevel), s.addresses);
        }
        // Checks the ordered record against the spies. A mismatch leaves run() before this outcome
        // is stored, so runTogether() later finds no entry for the row.
        QCOMPARE(session->spiedCount(), outcome.signalList.size());
        outcomes.insert(s.name, outcome);
    }
    // Keeps the complete lists for accountForEveryLineAndBox(), including what no row could claim.
    if (!alone) {
        concurrentDebug = log.messages(debugLevel);
        concurrentInfo = log.messages(infoLevel);
        concurrentWarning = withoutNoise(log.messages(warningLevel));
        for (qsizetype i = firstBox; i < boxWatcher.seen.size(); ++i) {
            concurrentBoxes << boxWatcher.seen.at(i).description;
            concurrentBoxPointers << boxWatcher.seen.at(i).box;
        }
    }
    fprintf(stderr, "%d row(s) ran together in %lld ms\n", int(sessions.size()), clock.elapsed());
}

// Stops at the first list that differs, so a report names one list and the later ones stay
// unchecked.
void Flows::compareOutcome(const Scenario &expected, const Outcome &actual, bool alone, const QList<Scenario> &together)
{
    COMPARE_LISTS(actual.signalList, expected.signalList);
    COMPARE_LISTS(actual.dialogs, expected.dialogs);
    COMPARE_LISTS(actual.traffic, expected.traffic);
    if (alone) {
        COMPARE_LISTS(actual.debug, expected.debug);
        COMPARE_LISTS(actual.info, expected.info);
        COMPARE_LISTS(actual.warning, expected.warning);
        COMPARE_LISTS(actual.boxes, expected.boxes);
        // Closed boxes are gone: the "Error" box with its caller, "Settings Applied" by itself.
        QTRY_VERIFY(std::all_of(actual.boxPointers.cbegin(), actual.boxPointers.cend(),
                                [](const QPointer<QMessageBox> &box) { return box.isNull(); }));
    } else {
        // Boxes name no device: each of the row's texts appears as often as the rows
        // run together expect it.
        QStringList everyRowsBoxes;
        for (const Scenario &s : together)
            everyRowsBoxes << s.boxes;
        // If three rows run together each expect a text once, each of them looks for three.
        for (const QString &box : expected.boxes)
            QCOMPARE(concurrentBoxes.count(box), everyRowsBoxes.count(box));
        // The expected lines go through the same filter as the actual ones, so lines without a
        // quoted address are left to accountForEveryLineAndBox().
        COMPARE_LISTS(actual.debug, naming(expected.debug, expected.addresses));
        COMPARE_LISTS(actual.info, naming(expected.info, expected.addresses));
        COMPARE_LISTS(actual.warning, naming(expected.warning, expected.addresses));
    }
    COMPARE_LISTS(actual.notes, expected.notes);
    // A negative errorFromMs turns the check off. Otherwise a missing error, stored as -1, falls
    // below the lower bound and fails.
    if (expected.errorFromMs >= 0) {
        QVERIFY2(actual.errorAfterMs >= expected.errorFromMs && actual.errorAfterMs <= expected.errorToMs,
                 qPrintable(QStringLiteral("errorOccurred came %1 ms after the request").arg(actual.errorAfterMs)));
    }
}

void Flows::addRows(const QList<Scenario> &scenarios)
{
    QTest::addColumn<Scenario>("scenario");
    // The name is also the key in outcomes, so rows of one concurrent run need different names or
    // one outcome replaces another.
    for (const Scenario &s : scenarios)
        QTest::newRow(qPrintable(s.name)) << s;
}

void Flows::runAlone(const Scenario &scenario)
{
    run({scenario});
    // A failed check inside run() returns only from run(), so the failure has to be asked for
    // here.
    if (QTest::currentTestFailed())
        return;
    compareOutcome(scenario, outcomes.value(scenario.name), true, {});
}

// The first row runs every row at once, so the time-outs are waited for once.
void Flows::runTogether(const Scenario &scenario, const QList<Scenario> &together)
{
    // run() takes a single row for one run alone, with the stricter checks.
    QVERIFY2(together.size() > 1, "rows run together are at least two");
    if (!concurrentRan) {
        // Set before the run, so a failed run is not repeated for each row; the later rows fail on
        // the missing outcome instead.
        concurrentRan = true;
        run(together);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(outcomes.contains(scenario.name), "the concurrent run did not finish");
    compareOutcome(scenario, outcomes.value(scenario.name), false, together);
}

// Lines and boxes that name no address, checked over the whole concurrent run.
void Flows::accountForEveryLineAndBox(const QList<Scenario> &together)
{
    // Makes the run itself when this test is selected without the rows, and otherwise uses the
    // lists they left.
    if (!concurrentRan) {
        concurrentRan = true;
        run(together);
    }
    // run() fills this list only after every outcome is stored, so an empty one also reveals a run
    // that broke off early.
    QVERIFY(!concurrentInfo.isEmpty());
    QStringList debug, info, warning, boxes;
    for (const Scenario &s : together) {
        debug << s.debug;
        info << s.info;
        warning << s.warning;
        boxes << s.boxes;
    }
    // Rows running together mix their lines in no fixed order, so both sides are sorted. Repeats
    // survive sorting, so a line logged twice still shows as a difference.
    COMPARE_LISTS(sorted(concurrentDebug), sorted(debug));
    COMPARE_LISTS(sorted(concurrentInfo), sorted(info));
    COMPARE_LISTS(sorted(concurrentWarning), sorted(warning));
    COMPARE_LISTS(sorted(concurrentBoxes), sorted(boxes));
    // Closed boxes are gone: the "Error" box with its caller, "Settings Applied" by itself.
    QTRY_VERIFY(std::all_of(concurrentBoxPointers.cbegin(), concurrentBoxPointers.cend(),
                            [](const QPointer<QMessageBox> &box) { return box.isNull(); }));
}

} // namespace OrvelDevsE2e

void OrvelDevsFlowTest::initTestCase()
{
    // Both tables go in, because the one simulator serves the single rows and the concurrent ones.
    flows.setUp({flowScenarios(), concurrentScenarios()});
}

void OrvelDevsFlowTest::cleanupTestCase()
{
    flows.tearDown();
}

void OrvelDevsFlowTest::settingsFlow_data()
{
    OrvelDevsE2e::Flows::addRows(flowScenarios());
}

void OrvelDevsFlowTest::settingsFlow()
{
    QFETCH(OrvelDevsE2e::Scenario, scenario);
    // Each row gets a run of its own, one after the other, so its log can be compared in full.
    flows.runAlone(scenario);
}

void OrvelDevsFlowTest::concurrentFlows_data()
{
    OrvelDevsE2e::Flows::addRows(concurrentScenarios());
}

void OrvelDevsFlowTest::concurrentFlows()
{
    QFETCH(OrvelDevsE2e::Scenario, scenario);
    // The whole table is passed for every row, since whichever row comes first runs them all.
    flows.runTogether(scenario, concurrentScenarios());
}

void OrvelDevsFlowTest::concurrentFlowsAccountForEveryLineAndBox()
{
    // Needs the same table as concurrentFlows(), because the stored lists may come from that run.
    flows.accountForEveryLineAndBox(concurrentScenarios());
}

#include "orveldevsharness.moc"
