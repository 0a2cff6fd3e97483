/*
 * Plays tables of settings conversations against simulated devices and compares the signals,
 * dialogs, traffic, log lines and boxes with each row's expectation. A Scenario holds what to do
 * and what should be seen; a Session owns one controller, triggers the request, acts on the dialog
 * and collects what happens, and run() turns that into an Outcome stored under the scenario's
 * name. The quick rows run one at a time, so their log and boxes are compared in full. The slower
 * rows run together once, share one log and one BoxWatcher, and are matched by address; a final
 * test then checks the totals.
 */
#include "basedeviceinfo.h"
#include "ipaddressedit.h"
#include "jsondata.h"
#include "lab.h"
#include "linkconfig.h"
#include "logcapture.h"
#include "logger.h"
#include "orveldevscontroller.h"
#include "orveldevssetupdlg.h"
#include "orveldevsworker.h"
#include "simulator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

// The OrvelDevs settings flow from end to end: the real controller with its
// worker thread on the workstation side of the lab, the device simulator (and,
// where it cannot say what is needed, a small fake device on loopback) on the
// other, the message boxes and the setup dialog as the user would meet them.
namespace {

// The level texts are padded to eight characters and go to LogCapture::messages() as they stand,
// so the spaces belong to them.
const QString debugLevel = QStringLiteral(" DEBUG  ");
const QString infoLevel = QStringLiteral("  INFO  ");
const QString warningLevel = QStringLiteral("WARNING ");

// initTestCase() compares this with the address the lab itself reports, so a lab set up
// differently fails there rather than in the rows.
const QString workstation = QStringLiteral("10.231.0.1");
const QString loopback = QStringLiteral("127.0.0.1");

// Compared character for character with what the device received, so the spacing and the order of
// the parameters count. The fake device's answer carries the same id, 4858.
const QString configGetText = QStringLiteral(
    R"({"jsonrpc": "2.0", "method": "config.get", "params": ["inet_ipmode", "inet_address", "inet_netmask", "inet_gateway"], "id": 4858})");
const QString rebootText = QStringLiteral(R"({"jsonrpc": "2.0", "method": "reboot", "params": null, "id": 1257})");

// This line and the three after it name no address. In the concurrent run naming() therefore drops
// them from a single row's lists, and the final test is what counts them.
const QString receivedLine = QStringLiteral("Received config.get response.");
const QString acceptedLine = QStringLiteral("Settings accepted (config.set). Sending reboot command...");
const QString getTimeoutLine = QStringLiteral("Timeout: device did not respond within 3 seconds.");
const QString setTimeoutLine = QStringLiteral("Timeout: device did not respond within 5 seconds.");

const QString noGetAnswer = QStringLiteral("Device did not respond to parameter request.");
const QString noSetAnswer = QStringLiteral("Device failed to respond to parameter changes.");
const QString parseError = QStringLiteral("Invalid response from device (JSON parse error).");

// Qt's texts for the socket errors the lab produces.
const QString timedOut = QStringLiteral("Socket operation timed out");
const QString refused = QStringLiteral("Connection refused");
const QString closedByPeer = QStringLiteral("The remote host closed the connection");

// What the test types into the dialog, and what a settings record sent
// without a dialog carries.
const QString typedAddress = QStringLiteral("10.232.0.150");
// Session::settingsFor() uses the same three values that Session::act() types, so a record sent
// without a dialog asks for the same settings as a dialog accepted with typed values.
const QString typedMask = QStringLiteral("255.255.255.0");
const QString typedGateway = QStringLiteral("10.232.0.1");

// The fake device's answers: a markup-laden error message that must reach
// the user as it stands.
const QByteArray fakeGetAnswer = QByteArrayLiteral(
    R"({"jsonrpc":"2.0","result":{"inet_ipmode":0,"inet_address":"127.0.0.1","inet_netmask":"255.0.0.0","inet_gateway":"127.0.0.254"},"id":4858})");
// The message holds tags, an ampersand and JSON-escaped quotes. Parsing turns the escaped quotes
// into plain ones for the box, while the log line is expected to show them escaped again, so the
// row spells the message in two ways.
const QByteArray fakeSetAnswer = QByteArrayLiteral(
    R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"<b>Rejected</b> by <i>device</i> \"x\" & <br>more"},"id":8796})");

QString getSent(const QString &ip)
{
    // The gap before the full stop is part of the logged text: the address is a quoted item
    // followed by a space, as QDebug prints it.
    return QStringLiteral("Config.get request sent to \"") + ip + QStringLiteral("\" . Waiting for response in readyRead...");
}

QString setSent(const QString &ip)
{
    return QStringLiteral("Configuration update request sent to \"") + ip + QLatin1Char('"');
}

QString socketError(const QString &text)
{
    return QStringLiteral("Socket Error: \"") + text + QLatin1Char('"');
}

// One request as the receiving device saw it; c<n> numbers the row's TCP
// connections in the order they first appear.
QString rpc(const QString &local, const QString &method, int connection, const QString &text,
            const QString &faults = QString(), const QString &from = workstation)
{
    return QStringLiteral("rpc ") + local + QLatin1Char(' ') + method + QStringLiteral(" from ") + from + QStringLiteral(" c")
           + QString::number(connection) + (faults.isEmpty() ? QString() : QStringLiteral(" [") + faults + QLatin1Char(']'))
           + QStringLiteral(": ") + text;
}

QString errorBox(const QString &text)
{
    // Follows the layout BoxWatcher::look() writes: icon, modality, text format, title, text,
    // informative text. The last pair of quotes is the empty informative text, and plain-text
    // means that tags in a message are shown as characters.
    return QStringLiteral("critical application-modal plain-text \"Error\" \"") + text + QStringLiteral("\" \"\"");
}

QString appliedBox(const QString &status)
{
    // The text format is expected to be left on automatic here; the bold tag is what makes
    // BoxWatcher::formatName() call it rich.
    return QStringLiteral("information window-modal auto-text(rich) \"Settings Applied\" \"<b>Device parameters updated, status: ")
           + status + QStringLiteral(".</b>\" \"Please wait for the device to reboot and for the new parameters to take effect.\"");
}

// Used on both sides: for the expected lists and, in Session's constructor, for the signals as
// they come in. A change of layout here therefore cannot make the two disagree.
QString jsonArrived(int mode, const QString &address, const QString &netmask, const QString &gateway)
{
    return QStringLiteral("jsonArrived ipMode=%1 address=%2 netmask=%3 gateway=%4").arg(QString::number(mode), address, netmask, gateway);
}

// Shares its name with a Relay signal. Session is not derived from Relay, so the plain name in
// Session's lambdas means this text helper, and the signal needs Relay:: in front.
QString errorOccurred(const QString &message)
{
    return QStringLiteral("errorOccurred ") + message;
}

const QString tcpError = QStringLiteral("tcpError");

QString settingsApplied(const QString &status)
{
    return QStringLiteral("settingsApplied ") + status;
}

// Builds what Session::describe() and Session::outcome() give for a dialog that appeared. The
// state of the address editors is derived from the mode: automatic expects them off, anything else
// on. A fixed address with the fate "accepted, deleted" ends in "editors on, accepted, deleted".
QString shown(const QString &mode, const QString &address, const QString &netmask, const QString &gateway,
              const QString &fate)
{
    return QStringLiteral("shown after jsonArrived: %1 %2 %3 %4, editors %5, %6")
        .arg(mode, address, netmask, gateway, mode == QLatin1String("automatic") ? QStringLiteral("off") : QStringLiteral("on"), fate);
}

// For a dialog that was created hidden and destroyed without ever being shown, which is what the
// rows with a failed config.get expect.
const QString deletedUnseen = QStringLiteral("deleted unseen");

// A simulated device's settings as it reports them unless told otherwise:
// fixed address, its own address, the device range's mask and gateway.
QString defaultSet(const QString &ip)
{
    // The config.set that returns the reported values unchanged, for rows that accept the dialog
    // without editing. Inside params there is no space after the colons, unlike in the outer
    // members, and the text is compared exactly.
    return QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":")") + ip
           + QStringLiteral(R"(", "inet_netmask":"255.255.224.0", "inet_gateway":"10.232.31.254"}, "id": 8796})");
}

QString defaultData(const QString &ip)
{
    return jsonArrived(0, ip, QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"));
}

QString defaultShown(const QString &ip, const QString &fate)
{
    return shown(QStringLiteral("fixed"), ip, QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"), fate);
}

enum class Kick {
    Open,                   // openSetupDialog with the target as the record's address
    DiscoverThenOpen,       // the record comes from the worker's own discovery
    SendConfig,             // sendConfigToWorker without a dialog, to the target
    OpenTwiceAtOnce,        // two openSetupDialog before the worker reads either request
    OpenAgainWhileWaiting,  // openSetupDialog for two devices while the first request waits
    TavikConfigThenSend,    // a Tavik record, then a real one to the target
    EmptyConfigThenSend,    // an empty handle, then a real one to the target
};

// Carried out by Session::act() once the dialog has appeared. Leave does not touch it, Accept
// presses OK with the reported values, and the other two first type new addresses or switch to
// automatic.
enum class OnShown { Leave, Accept, AcceptTyped, AcceptAutomatic };

// The first half says what to set up and do, the second what must come of it. A list left empty is
// an expectation too: no such signal, line or box may appear. The name is also the key under which
// the result is stored, so two rows must not share one.
struct Scenario
{
    QString name;
    QStringList devices;  // simulator --device definitions
    bool fakeDevice = false;
    Kick kick = Kick::Open;
    QStringList targets;
    OnShown onShown = OnShown::Leave;
    QStringList addresses;  // whose traffic and log lines belong to the row
    int quietMs = 0;        // keep watching this long after the last request
    // Queues a call behind the request on the worker thread and measures when it gets to run; the
    // result becomes a note.
    bool probeWorkerBlocked = false;
    // When above zero, act() notes whether OK was pressed within this many milliseconds of the
    // last request, so a run that was too slow fails with a message of its own.
    int acceptWithinMs = 0;

    QStringList signalList;
    QStringList dialogs;
    QStringList traffic;
    QStringList debug;
    QStringList info;
    QStringList warning;
    QStringList boxes;
    QStringList notes;
    int errorFromMs = -1;  // window for the first errorOccurred after the last request
    int errorToMs = -1;
};

// Mirrors the second half of Scenario list by list. In a concurrent run boxes and boxPointers stay
// empty, because a box does not say which row caused it.
struct Outcome
{
    QStringList signalList;
    QStringList dialogs;
    QStringList traffic;
    QStringList debug;
    QStringList info;
    QStringList warning;
    QStringList boxes;
    QStringList notes;
    // Stays at -1 when no errorOccurred came, which lies outside the windows the rows give.
    qint64 errorAfterMs = -1;
    QList<QPointer<QMessageBox>> boxPointers;
};

// Reaches the worker the controller made, for the relay and for holding its thread.
class ReachableController : public OrvelDevsController
{
public:
    // The cast is unchecked and relies on the controller having created an OrvelDevsWorker.
    // Session starts the worker thread before it asks for the pointer.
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
    // Returns false when the port is taken. Address and port are fixed, so one run can hold no
    // more than one row with a fake device; prepare() passes the failure on to run().
    bool listen()
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the loop
            // takes them until none is left.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // Ownership passes from the server to the FakeDevice. Nothing here deletes a
                // socket earlier, so a pointer used as a key in pending is not reused for another
                // connection.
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
        // TCP may deliver a request in pieces. They are collected per socket until the buffer
        // parses as a JSON object; an incomplete one does not parse and waits for the next
        // readyRead. This works for one request at a time on a connection.
        QByteArray &buffer = pending[socket];
        buffer += socket->readAll();
        const QJsonDocument request = QJsonDocument::fromJson(buffer);
        if (!request.isObject())
            return;
        const QString method = request.object().value(QLatin1String("method")).toString();
        // Logged before the method is looked at, so a reboot, which gets no answer here, would
        // still show up in the row's traffic. Passing the texts to a single arg() call keeps a
        // percent sign in the request from being taken for a placeholder.
        lines << QStringLiteral("rpc %1 %2 from %3:%4: %5")
                     .arg(socket->localAddress().toString(), method, socket->peerAddress().toString(),
                          QString::number(socket->peerPort()), QString::fromUtf8(buffer));
        // Without this the next request on the connection would be appended to the one just read,
        // and the two together would not parse.
        buffer.clear();
        if (method == QLatin1String("config.get"))
            socket->write(fakeGetAnswer);
        else if (method == QLatin1String("config.set"))
            socket->write(fakeSetAnswer);
    }

    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

// Finds every message box as it appears, notes what it shows and closes it:
// the "Error" box blocks its caller until then.
class BoxWatcher : public QObject
{
public:
    // The description is copied while the box is open, because the box may be gone by the time
    // run() reads it. The guarded pointer turns null when the box is destroyed, which is what the
    // tests wait for at the end.
    struct Seen
    {
        QString description;
        QPointer<QMessageBox> box;
    };

    // A timer on the main thread keeps firing inside the nested event loop of a blocking box,
    // which is what lets look() close the box while its caller is still waiting.
    void start()
    {
        connect(&poll, &QTimer::timeout, this, [this] { look(); });
        poll.start(5);
    }

    // Grows over the whole test program; run() remembers the size at its start and reads only what
    // was added after it.
    QList<Seen> seen;

private:
    static QString iconName(QMessageBox::Icon icon)
    {
        switch (icon) {
        case QMessageBox::Critical: return QStringLiteral("critical");
        case QMessageBox::Information: return QStringLiteral("information");
        case QMessageBox::Warning: return QStringLiteral("warning");
        case QMessageBox::Question: return QStringLiteral("question");
        case QMessageBox::NoIcon: break;
        }
        return QStringLiteral("no-icon");
    }

    static QString modalityName(Qt::WindowModality modality)
    {
        switch (modality) {
        case Qt::ApplicationModal: return QStringLiteral("application-modal");
        case Qt::WindowModal: return QStringLiteral("window-modal");
        case Qt::NonModal: break;
        }
        return QStringLiteral("non-modal");
    }

    static QString formatName(const QMessageBox *box)
    {
        switch (box->textFormat()) {
        case Qt::PlainText: return QStringLiteral("plain-text");
        case Qt::RichText: return QStringLiteral("rich-text");
        // Qt decides by this same function whether a text on automatic is rendered as rich, so the
        // note tells how it appeared: a text opening with a bold tag counts as rich, an ordinary
        // sentence as plain.
        case Qt::AutoText:
            return Qt::mightBeRichText(box->text()) ? QStringLiteral("auto-text(rich)") : QStringLiteral("auto-text(plain)");
        case Qt::MarkdownText: break;
        }
        return QStringLiteral("markdown");
    }

    void look()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (QWidget *window : windows) {
            auto *box = qobject_cast<QMessageBox *>(window);
            // Hidden boxes are passed over until they are shown, and the property keeps a box that
            // is still closing at the next tick from being noted twice.
            if (!box || !box->isVisible() || box->property("e2eSeen").toBool())
                continue;
            box->setProperty("e2eSeen", true);
            seen.append({QStringLiteral("%1 %2 %3 \"%4\" \"%5\" \"%6\"")
                             .arg(iconName(box->icon()), modalityName(box->windowModality()), formatName(box),
                                  box->windowTitle(), box->text(), box->informativeText()),
                         box});
            // Goes through the real button, so the box ends with the result a user's click would
            // give. A box without OK is rejected instead, since leaving it open could hold its
            // caller for good.
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        }
    }

    QTimer poll;
};

// One controller with its worker thread, the stand-in main window that
// parents its dialogs, and everything the row observed.
class Session : public QObject
{
public:
    // The scenario is copied, but the clock is kept by reference: run() creates it before the
    // sessions and shares it among them, so their times lie on one scale.
    Session(const Scenario &scenario, const QElapsedTimer &clock) : scenario(scenario), clock(clock)
    {
        controller.startWorkerThread();
        OrvelDevsWorker *worker = controller.orvelWorker();
        // The four signals pass through one relay on the main thread, so their queued deliveries
        // keep the order in which the worker emitted them, and events can be compared as an
        // ordered list. The connections are made before a request is sent, so no early signal is
        // missed.
        connect(worker, &BaseDeviceWorker::errorOccurred, &relay, &Relay::errorOccurred);
        connect(worker, &OrvelDevsWorker::tcpError, &relay, &Relay::tcpError);
        connect(worker, &OrvelDevsWorker::jsonArrived, &relay, &Relay::jsonArrived);
        connect(worker, &BaseDeviceWorker::settingsApplied, &relay, &Relay::settingsApplied);
        connect(&relay, &Relay::errorOccurred, this, [this](const QString &message) {
            // Only the first error is timed, measured from the latest request. The clock member
            // has to be named through this, because the plain name is the constructor's parameter,
            // which the lambda does not capture.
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
        if (scenario.fakeDevice && !fake.listen())
            return false;
        if (scenario.kick != Kick::DiscoverThenOpen)
            return true;
        QSignalSpy found(&controller, &BaseDeviceController::dataReady);
        emit controller.start();
        // The simulator runs the devices of both tables, so the search may report many of them.
        // The predicate is asked again while events are processed and picks the record whose
        // address is the target's; after 5000 ms without it the row counts as not ready.
        const bool seen = QTest::qWaitFor(
            [&] {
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
        emit controller.stop();
        // Stop's socket line must land before the row's capture starts.
        QMetaObject::invokeMethod(controller.orvelWorker(), [] {}, Qt::BlockingQueuedConnection);
        // Noted so the row can check the type that discovery gave the record; the other rows set
        // the type themselves in record().
        notes << QStringLiteral("discovered as device type %1").arg(discovered.deviceType);
        return seen;
    }

    // Called once the log capture is in place. Through open() and send() it sets lastRequestAt,
    // the zero point for the error window, the quiet time and the blocking probe.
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
            // The semaphore starts at zero, so the worker stops in acquire() until the release()
            // below. The shared pointer keeps it alive for whichever thread lets go of it last.
            QMetaObject::invokeMethod(controller.orvelWorker(), [gate] { gate->acquire(); }, Qt::QueuedConnection);
            open(record(first));
            open(record(scenario.targets.at(1)));
            gate->release();
            break;
        }
        case Kick::OpenAgainWhileWaiting:
            open(record(first));
            // The further calls must come while the worker is waiting for the first answer, and
            // the worker is what knows that state, so a 2 ms poll asks for it and stops itself
            // before acting once.
            connect(&waitingPoll, &QTimer::timeout, this, [this] {
                if (!controller.orvelWorker()->isAwaitingReply())
                    return;
                waitingPoll.stop();
                const qsizetype before = dialogs.size();
                // Called on the controller directly rather than through open(), which would move
                // lastRequestAt although no new request is expected.
                controller.openSetupDialog(&window, record(scenario.targets.at(0)));
                controller.openSetupDialog(&window, record(scenario.targets.at(1)));
                trackNewDialogs();
                notes << QStringLiteral("while waiting: %1 new dialogs").arg(dialogs.size() - before);
            });
            waitingPoll.start(2);
            break;
        case Kick::TavikConfigThenSend: {
            // A record that should be ignored leaves nothing to wait for. The real one is sent
            // after it and handled after it by the same worker, so its result shows that the first
            // has been dealt with, and the traffic shows that a single config.set went out.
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
        if (scenario.probeWorkerBlocked) {
            // The probe is posted after the request and so runs after it: the delay is the time
            // the worker was busy. The start time is copied because the lambda runs on the worker
            // thread, while lastRequestAt belongs to the main one.
            const qint64 from = lastRequestAt;
            QMetaObject::invokeMethod(
                controller.orvelWorker(), [this, from] { workerFreeAfterMs = clock.elapsed() - from; }, Qt::QueuedConnection);
        }
    }

    // Everything the row waits for has come, and its quiet time is over.
    bool settled(int trafficSeen, int boxesSeen, bool countBoxes) const
    {
        // A dialog that exists but has not appeared is still waiting for its config.get answer or
        // its deletion.
        for (const auto &track : dialogs) {
            if (track->dialog && !track->shown)
                return false;
        }
        if (scenario.probeWorkerBlocked && workerFreeAfterMs < 0)
            return false;
        // The counts need only be reached; a surplus ends the wait as well and is then reported by
        // the comparison. The blocking note is added later, in outcome(), so it is counted here as
        // already present. Boxes are counted per row only when the row runs alone.
        return events.size() >= scenario.signalList.size() && qsizetype(dialogs.size()) >= scenario.dialogs.size()
               && trafficSeen >= scenario.traffic.size()
               && notes.size() + (scenario.probeWorkerBlocked ? 1 : 0) >= scenario.notes.size()
               && (!countBoxes || boxesSeen >= scenario.boxes.size()) && clock.elapsed() >= quietUntil();
    }

    // Moves with lastRequestAt, so accepting the dialog starts the quiet time afresh: OK at 600 ms
    // with 5400 ms of quiet keeps the row running until 6000 ms.
    qint64 quietUntil() const { return lastRequestAt + scenario.quietMs; }

    Outcome outcome()
    {
        Outcome result;
        result.signalList = events;
        for (const auto &track : dialogs) {
            QString fate;
            // The prefix occurs in no expectation, so a dialog that was visible too early fails
            // its row whatever follows.
            if (!track->createdHidden)
                fate = QStringLiteral("created visible or not a top-level window, ");
            if (!track->shown)
                fate += track->dialog ? QStringLiteral("hidden, still there") : deletedUnseen;
            else
                fate += track->shownAs + (track->accepted ? QStringLiteral(", accepted") : QString())
                        + (track->dialog ? QStringLiteral(", open") : QStringLiteral(", deleted"));
            result.dialogs << fate;
        }
        result.notes = notes;
        if (scenario.probeWorkerBlocked) {
            const qint64 blocked = workerFreeAfterMs.load();
            // The band starts 10 ms below the nominal second and ends 600 ms above it. A value of
            // 1004 becomes the fixed text the rows expect, while 640 becomes "worker blocked 640
            // ms", so a failure shows the measurement.
            result.notes << (blocked >= 990 && blocked < 1600 ? QStringLiteral("worker blocked about 1 s")
                                                              : QStringLiteral("worker blocked %1 ms").arg(blocked));
        }
        result.errorAfterMs = errorAfterMs;
        return result;
    }

    // Signals as spied on the relay, for a check independent of the ordered record.
    int spiedCount() const
    {
        // run() compares this with the length of the events list, so a signal lost or doubled by
        // the recording lambdas would be noticed.
        return int(errorSpy.count() + tcpErrorSpy.count() + jsonSpy.count() + appliedSpy.count());
    }

    QStringList fakeLines() const { return fake.lines; }

    const Scenario scenario;

protected:
    // Installed on each tracked dialog. The first Show is the one that counts, and the return
    // value is false throughout, so the dialog handles its events as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show)
            return false;
        for (const auto &track : dialogs) {
            if (track->dialog != watched || track->shown)
                continue;
            track->shown = true;
            // Read now, before act() can type into the editors, so the text holds what the dialog
            // itself put there.
            track->shownAs = describe(track->dialog);
            // The raw pointer stays valid when dialogs grows, because the vector holds owning
            // pointers and the tracks themselves do not move.
            DialogTrack *current = track.get();
            // Waits for the next turn of the event loop: pressing OK here would close the dialog
            // while its show() is still running.
            QTimer::singleShot(0, this, [this, current] { act(current); });
        }
        return false;
    }

private:
    // Outlives the dialog it describes. Once the dialog is destroyed the guarded pointer reads
    // null, and outcome() can still tell whether it was shown, how it looked and whether it was
    // accepted.
    struct DialogTrack
    {
        QPointer<OrvelDevsSetupDlg> dialog;
        bool createdHidden = false;
        bool shown = false;
        bool accepted = false;
        QString shownAs;
    };

    static BaseDeviceInfo record(const QString &address)
    {
        BaseDeviceInfo info;
        info.deviceType = DeviceType::OrvelDevs;
        info.name = QStringLiteral("OrvelDev");
        info.ipAddress = address;
        return info;
    }

    // deviceAddress is where the request goes, ipAddress is the new address it asks for; the
    // expected config.set is received at the first and carries the second.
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

    void open(const BaseDeviceInfo &info)
    {
        lastRequestAt = clock.elapsed();
        controller.openSetupDialog(&window, info);
        // Done before control returns to the event loop, so the event filter is on the dialog
        // before a queued answer from the worker can make it visible.
        trackNewDialogs();
    }

    void send(const ConfigPtr &settings)
    {
        lastRequestAt = clock.elapsed();
        emit controller.sendConfigToWorker(settings);
    }

    void trackNewDialogs()
    {
        const QList<OrvelDevsSetupDlg *> children = window.findChildren<OrvelDevsSetupDlg *>(Qt::FindDirectChildrenOnly);
        for (OrvelDevsSetupDlg *dialog : children) {
            // The entry of a deleted dialog holds null and so cannot match a live child, even one
            // that was given the same memory.
            const bool known = std::any_of(dialogs.cbegin(), dialogs.cend(),
                                           [dialog](const auto &track) { return track->dialog == dialog; });
            if (known)
                continue;
            auto track = std::make_unique<DialogTrack>();
            track->dialog = dialog;
            // Recorded at creation because it cannot be told later: the dialog should be a window
            // of its own that stays invisible while it waits for the answer.
            track->createdHidden =
                dialog->isWindow() && !dialog->isVisible() && QApplication::topLevelWidgets().contains(dialog);
            dialog->installEventFilter(this);
            dialogs.push_back(std::move(track));
        }
    }

    QString describe(OrvelDevsSetupDlg *dialog) const
    {
        // The widgets are looked up by object name. Renaming one in the form leads to the text
        // below about a missing form, which matches no expectation.
        const auto *automatic = dialog->findChild<QRadioButton *>(QStringLiteral("radioAuto"));
        const auto *fixed = dialog->findChild<QRadioButton *>(QStringLiteral("radioManual"));
        const QList<IpAddressEdit *> editors{dialog->findChild<IpAddressEdit *>(QStringLiteral("lineIP")),
                                             dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask")),
                                             dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))};
        if (!automatic || !fixed || editors.contains(nullptr))
            return QStringLiteral("a dialog without its form");
        const QString mode = automatic->isChecked() == fixed->isChecked()
                                 ? QStringLiteral("both-or-neither")
                                 : (automatic->isChecked() ? QStringLiteral("automatic") : QStringLiteral("fixed"));
        const int enabled = int(std::count_if(editors.cbegin(), editors.cend(), [](IpAddressEdit *e) { return e->isEnabled(); }));
        const QString editorState = enabled == 3 ? QStringLiteral("on") : (enabled == 0 ? QStringLiteral("off") : QStringLiteral("mixed"));
        return QStringLiteral("shown %1: %2 %3 %4 %5, editors %6")
            .arg(jsonSpy.count() > 0 ? QStringLiteral("after jsonArrived") : QStringLiteral("before jsonArrived"), mode,
                 editors.at(0)->text(), editors.at(1)->text(), editors.at(2)->text(), editorState);
    }

    void act(DialogTrack *track)
    {
        // The dialog may have been destroyed between its Show event and this call, in which case
        // there is nothing to press.
        OrvelDevsSetupDlg *dialog = track->dialog;
        if (!dialog || scenario.onShown == OnShown::Leave)
            return;
        if (scenario.onShown == OnShown::AcceptTyped) {
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineIP"))->setText(typedAddress);
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->setText(typedMask);
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(typedGateway);
        } else if (scenario.onShown == OnShown::AcceptAutomatic) {
            // A click rather than setChecked(), so whatever the form does on a user's click
            // happens as well. The editors' texts are not touched, and the row expects them
            // unchanged in the request.
            dialog->findChild<QRadioButton *>(QStringLiteral("radioAuto"))->click();
        }
        const qint64 now = clock.elapsed();
        // Must come before lastRequestAt is moved, as it measures from the config.get. With a
        // limit of 2990, OK at 2740 ms gives the expected note; at 3050 ms the note names the
        // delay and the row fails.
        if (scenario.acceptWithinMs > 0) {
            notes << (now - lastRequestAt < scenario.acceptWithinMs
                          ? QStringLiteral("accepted before the config.get time-out")
                          : QStringLiteral("accepted %1 ms after config.get, too late to prove anything").arg(now - lastRequestAt));
        }
        lastRequestAt = now;
        track->accepted = true;
        // Pressed last, when the new zero point and the accepted flag are already set, because
        // handlers of the click run before click() returns.
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    }

    const QElapsedTimer &clock;
    // Members are destroyed in reverse order of declaration, so the window goes, with the dialogs
    // it still holds, while the controller exists, and the spies go before the relay they watch.
    ReachableController controller;
    Relay relay;
    QSignalSpy errorSpy{&relay, &Relay::errorOccurred};
    QSignalSpy tcpErrorSpy{&relay, &Relay::tcpError};
    QSignalSpy jsonSpy{&relay, &Relay::jsonArrived};
    QSignalSpy appliedSpy{&relay, &Relay::settingsApplied};
    QWidget window;
    FakeDevice fake;
    QTimer waitingPoll;
    BaseDeviceInfo discovered;
    std::vector<std::unique_ptr<DialogTrack>> dialogs;
    QStringList events;
    QStringList notes;
    qint64 lastRequestAt = 0;
    qint64 errorAfterMs = -1;
    // Written on the worker thread and read on the main one; -1 means the probe has not run yet.
    std::atomic<qint64> workerFreeAfterMs{-1};
};

// The rows' own share of the simulator's output: requests to their addresses
// (ports replaced by connection numbers) and the settings it stored for them.
QStringList trafficOf(const QStringList &lines, const QStringList &addresses)
{
    // The groups are receiving address, method, sender, port, optional bracketed faults and
    // request text. The simulator's lines and those of FakeDevice both have to fit, since run()
    // passes them in together; a line that does not fit is skipped.
    static const QRegularExpression request(QStringLiteral(R"(^rpc (\S+) (\S+) from ([\d.]+):(\d+)((?: \[[^\]]*\])?): (.*)$)"));
    QStringList result;
    QStringList ports;
    for (const QString &line : lines) {
        if (line.startsWith(QLatin1String("settings "))) {
            if (addresses.contains(line.section(QLatin1Char(' '), 1, 1)))
                result << line;
            continue;
        }
        const QRegularExpressionMatch m = request.match(line);
        if (!m.hasMatch() || !addresses.contains(m.captured(1)))
            continue;
        // Ports are numbered in order of appearance among the row's own requests: 51000, 51002,
        // 51002 become c1, c2, c2. An expectation can thus say that config.set and reboot share a
        // connection without knowing the ports the system picks.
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
            if (line.contains(QLatin1Char('"') + address + QLatin1Char('"'))) {
                result << line;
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
    // Removes lines that equal the text exactly; a longer warning that merely contains it stays.
    lines.removeAll(offscreenNoise);
    return lines;
}

// Rows that run together write their lines in no fixed order, so the final test compares sorted
// lists. Sorting keeps duplicates, so a line logged once too often still shows.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Both lists in full when they differ, one item a line.
bool sameList(const QStringList &actual, const QStringList &expected, const char *what, QString *report)
{
    // Order counts, so the same items in another sequence differ. The report is written only in
    // that case.
    if (actual == expected)
        return true;
    *report = QStringLiteral("%1 differ\n  actual:\n    %2\n  expected:\n    %3")
                  .arg(QString::fromLatin1(what), actual.join(QStringLiteral("\n    ")), expected.join(QStringLiteral("\n    ")));
    return false;
}

// QVERIFY2 leaves the function it stands in, so the macro fits only functions returning void, and
// the first list that differs ends the comparison. The do-while makes it a single statement, and
// the report names the list by the argument as written.
#define COMPARE_LISTS(actual, expected)                                         \
    do {                                                                        \
        QString differences;                                                    \
        QVERIFY2(sameList(actual, expected, #actual, &differences), qPrintable(differences)); \
    } while (false)

} // namespace

Q_DECLARE_METATYPE(Scenario)

class tst_E2eOrvelDevs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void settingsFlow_data();
    void settingsFlow();
    void concurrentFlows_data();
    void concurrentFlows();
    void concurrentFlowsAccountForEveryLineAndBox();

private:
    static QList<Scenario> flowScenarios();
    static QList<Scenario> concurrentScenarios();
    void run(const QList<Scenario> &scenarios);
    void compareOutcome(const Scenario &expected, const Outcome &actual, bool alone);

    Simulator simulator;
    BoxWatcher boxWatcher;
    // Filled by run() under the scenario's name. It belongs to the test object, so the one
    // concurrent run also serves the rows that come after the first.
    QHash<QString, Outcome> outcomes;
    bool concurrentRan = false;
    // What the concurrent run logged and showed as a whole, for the lines and boxes that cannot be
    // assigned to a row.
    QStringList concurrentDebug, concurrentInfo, concurrentWarning, concurrentBoxes;
    QList<QPointer<QMessageBox>> concurrentBoxPointers;
};

// Each row has its own device addresses, because one simulator holds the devices of both tables
// for the whole test. The rows here run alone, so lines without an address can be checked row by
// row.
QList<Scenario> tst_E2eOrvelDevs::flowScenarios()
{
    QList<Scenario> rows;
    {
        Scenario s;
        s.name = QStringLiteral("fixed address: config.get to the discovered address, config.set and reboot to the reported one");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.11,reported=10.232.0.111");
        s.kick = Kick::DiscoverThenOpen;
        s.targets << QStringLiteral("10.232.0.11");
        s.onShown = OnShown::AcceptTyped;
        s.addresses << QStringLiteral("10.232.0.11") << QStringLiteral("10.232.0.111");
        s.signalList << jsonArrived(0, QStringLiteral("10.232.0.111"), QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"))
                     << settingsApplied(QStringLiteral("Success"));
        s.dialogs << shown(QStringLiteral("fixed"), QStringLiteral("10.232.0.111"), QStringLiteral("255.255.224.0"),
                           QStringLiteral("10.232.31.254"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.11"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.111"), QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"10.232.0.150", "inet_netmask":"255.255.255.0", "inet_gateway":"10.232.0.1"}, "id": 8796})"))
                  << QStringLiteral("settings 10.232.0.11 ipmode=0 address=10.232.0.150 netmask=255.255.255.0 gateway=10.232.0.1")
                  << rpc(QStringLiteral("10.232.0.111"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.111"));
        s.info << getSent(QStringLiteral("10.232.0.11")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        s.notes << QStringLiteral("discovered as device type 3");
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("automatic as reported: inet_ipmode 1 with the reported texts, to the reported address");
        // With ipmode=1 the dialog opens on automatic with its editors off, yet their texts still
        // go out in config.set as reported.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.12,reported=10.232.0.112,ipmode=1,netmask=255.255.255.0,gateway=10.232.0.254");
        s.targets << QStringLiteral("10.232.0.12");
        s.onShown = OnShown::Accept;
        s.addresses << QStringLiteral("10.232.0.12") << QStringLiteral("10.232.0.112");
        s.signalList << jsonArrived(1, QStringLiteral("10.232.0.112"), QStringLiteral("255.255.255.0"), QStringLiteral("10.232.0.254"))
                     << settingsApplied(QStringLiteral("Success"));
        s.dialogs << shown(QStringLiteral("automatic"), QStringLiteral("10.232.0.112"), QStringLiteral("255.255.255.0"),
                           QStringLiteral("10.232.0.254"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.12"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.112"), QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":1, "inet_address":"10.232.0.112", "inet_netmask":"255.255.255.0", "inet_gateway":"10.232.0.254"}, "id": 8796})"))
                  << QStringLiteral("settings 10.232.0.12 ipmode=1 address=10.232.0.112 netmask=255.255.255.0 gateway=10.232.0.254")
                  << rpc(QStringLiteral("10.232.0.112"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.112"));
        s.info << getSent(QStringLiteral("10.232.0.12")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("switched to automatic: inet_ipmode 1 with the fixed texts the device reported");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.19");
        s.targets << QStringLiteral("10.232.0.19");
        s.onShown = OnShown::AcceptAutomatic;
        s.addresses << QStringLiteral("10.232.0.19");
        s.signalList << jsonArrived(0, QStringLiteral("10.232.0.19"), QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"))
                     << settingsApplied(QStringLiteral("Success"));
        // Still fixed with editors on, since the dialog is described when it appears and switched
        // to automatic afterwards.
        s.dialogs << shown(QStringLiteral("fixed"), QStringLiteral("10.232.0.19"), QStringLiteral("255.255.224.0"),
                           QStringLiteral("10.232.31.254"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.19"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.19"), QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":1, "inet_address":"10.232.0.19", "inet_netmask":"255.255.224.0", "inet_gateway":"10.232.31.254"}, "id": 8796})"))
                  << QStringLiteral("settings 10.232.0.19 ipmode=1 address=10.232.0.19 netmask=255.255.224.0 gateway=10.232.31.254")
                  << rpc(QStringLiteral("10.232.0.19"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.19"));
        s.info << getSent(QStringLiteral("10.232.0.19")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        rows << s;
    }
    // The two answers differ but lead to the same expectations: status Failed, yet the accepted
    // line and the reboot all the same. No settings line is listed, so the simulated device must
    // not report having stored anything.
    for (const auto &[name, device, fault] :
         {std::make_tuple("config.set answered false: status Failed, reboot still sent", "10.232.0.13", "rpc-false@set"),
          std::make_tuple("config.set answered with non-JSON holding the marker: status Failed, reboot still sent",
                          "10.232.0.14", "rpc-garbage@set")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.onShown = OnShown::Accept;
        s.addresses << ip;
        s.signalList << defaultData(ip) << settingsApplied(QStringLiteral("Failed"));
        s.dialogs << defaultShown(ip, QStringLiteral("accepted, deleted"));
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText) << rpc(ip, QStringLiteral("config.set"), 2, defaultSet(ip))
                  << rpc(ip, QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(ip);
        s.info << getSent(ip) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Failed"));
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.get refused: socket error first, then one Error box, dialog deleted unseen");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.15,fault=no-rpc");
        s.targets << QStringLiteral("10.232.0.15");
        s.addresses << QStringLiteral("10.232.0.15");
        // One tcpError comes before errorOccurred and one after it; the config.set row below
        // expects only the earlier one. No traffic and no line about a sent request belong to
        // either row, as the connection never came about.
        s.signalList << tcpError << errorOccurred(QStringLiteral("Connection error:") + refused) << tcpError;
        s.dialogs << deletedUnseen;
        s.debug << socketError(refused);
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error:") + refused + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error:") + refused);
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.set refused: one Error box, tcpError only from the socket");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.16,fault=no-rpc");
        s.kick = Kick::SendConfig;
        s.targets << QStringLiteral("10.232.0.16");
        s.addresses << QStringLiteral("10.232.0.16");
        s.signalList << tcpError << errorOccurred(QStringLiteral("Connection error : ") + refused);
        s.debug << socketError(refused);
        // config.set words its message with a space on both sides of the colon, config.get with
        // none, so the two texts cannot share a constant.
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error : ") + refused + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error : ") + refused);
        rows << s;
    }
    const QString markerSet = QStringLiteral(
        R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"10.232.0.150", "inet_netmask":"255.255.255.0", "inet_gateway":"10.232.0.1"}, "id": 8796})");
    for (const auto &[kick, name, device] :
         {std::make_tuple(Kick::TavikConfigThenSend, "a TavikConfig sends nothing; the next real record goes out alone", "10.232.0.17"),
          std::make_tuple(Kick::EmptyConfigThenSend, "an empty ConfigPtr sends nothing; the next real record goes out alone", "10.232.0.18")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=") + ip;
        s.kick = kick;
        s.targets << ip;
        s.addresses << ip;
        s.signalList << settingsApplied(QStringLiteral("Success"));
        // Connection number 1, because no dialog and so no config.get came first. A second
        // config.set in the list would mean that the ignored record had been sent after all.
        s.traffic << rpc(ip, QStringLiteral("config.set"), 1, markerSet)
                  << QStringLiteral("settings %1 ipmode=0 address=10.232.0.150 netmask=255.255.255.0 gateway=10.232.0.1").arg(ip)
                  << rpc(ip, QStringLiteral("reboot"), 1, rebootText);
        s.debug << setSent(ip);
        s.info << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        rows << s;
    }
    return rows;
}

QList<Scenario> tst_E2eOrvelDevs::concurrentScenarios()
{
    // Both values reach 400 ms past the time-out they outlast, so a box or signal that it still
    // caused would be caught.
    constexpr int getQuiet = 3400;  // past the 3000 ms time-out of a config.get
    constexpr int setQuiet = 5400;  // past the 5000 ms time-out of a config.set
    QList<Scenario> rows;
    {
        Scenario s;
        s.name = QStringLiteral("config.get without connection in 1000 ms: worker blocked about 1 s, one Error box");
        // No device definition in either table has this address, so the connection attempt is
        // expected to run its full wait of 1000 ms. The error window further down opens there and
        // leaves 600 ms for a busy machine.
        s.targets << QStringLiteral("10.231.0.77");
        s.addresses << QStringLiteral("10.231.0.77");
        s.probeWorkerBlocked = true;
        // A connection wait that runs out is no error the socket reports: no socket-error line.
        s.signalList << errorOccurred(QStringLiteral("Connection error:") + timedOut) << tcpError;
        s.dialogs << deletedUnseen;
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error:") + timedOut + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error:") + timedOut);
        s.notes << QStringLiteral("worker blocked about 1 s");
        s.errorFromMs = 1000;
        s.errorToMs = 1600;
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.set without connection in 1000 ms: worker blocked about 1 s, Error box, no tcpError");
        s.kick = Kick::SendConfig;
        s.targets << QStringLiteral("10.231.0.78");
        s.addresses << QStringLiteral("10.231.0.78");
        s.probeWorkerBlocked = true;
        s.signalList << errorOccurred(QStringLiteral("Connection error : ") + timedOut);
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error : ") + timedOut + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error : ") + timedOut);
        s.notes << QStringLiteral("worker blocked about 1 s");
        s.errorFromMs = 1000;
        s.errorToMs = 1600;
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.get reset: only the debug line, dialog deleted unseen, no box, time-out does nothing");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.23,fault=rpc-reset@get");
        s.targets << QStringLiteral("10.232.0.23");
        s.addresses << QStringLiteral("10.232.0.23");
        // Keeps the row open until the 3000 ms time-out would have passed; a box or a second
        // signal from it would then be in the lists.
        s.quietMs = getQuiet;
        s.signalList << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(QStringLiteral("10.232.0.23"), QStringLiteral("config.get"), 1, configGetText, QStringLiteral("rpc-reset"));
        s.debug << socketError(closedByPeer);
        s.info << getSent(QStringLiteral("10.232.0.23"));
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.set reset: only the debug line, no box, no result, time-out does nothing");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.24,reported=10.232.0.124,fault=rpc-reset@set");
        s.targets << QStringLiteral("10.232.0.24");
        s.onShown = OnShown::Accept;
        s.addresses << QStringLiteral("10.232.0.24") << QStringLiteral("10.232.0.124");
        s.quietMs = setQuiet;
        s.signalList << defaultData(QStringLiteral("10.232.0.124")) << tcpError;
        s.dialogs << defaultShown(QStringLiteral("10.232.0.124"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.24"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.124"), QStringLiteral("config.set"), 2, defaultSet(QStringLiteral("10.232.0.124")),
                         QStringLiteral("rpc-reset"));
        s.debug << setSent(QStringLiteral("10.232.0.124")) << socketError(closedByPeer);
        s.info << getSent(QStringLiteral("10.232.0.24")) << receivedLine;
        rows << s;
    }
    // A request that gets no answer the worker recognises: its time-out,
    // then the Error box. `faults` is what the simulator names beside the
    // request it logs (empty when the fault only shapes the answer).
    const auto unansweredGet = [](const char *name, const QString &ip, const char *fault, const QString &faults) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.addresses << ip;
        s.signalList << errorOccurred(noGetAnswer) << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText, faults);
        s.info << getSent(ip);
        s.warning << getTimeoutLine;
        s.boxes << errorBox(noGetAnswer);
        // Measured from opening the dialog: the error may not come before the 3000 ms are over and
        // may be up to 700 ms late.
        s.errorFromMs = 3000;
        s.errorToMs = 3700;
        return s;
    };
    const auto unansweredSet = [](const char *name, const QString &ip, const char *fault, const QString &faults,
                                  const QStringList &appliedByDevice) {
        // appliedByDevice holds the settings lines of a device that stores the change although its
        // answer is not recognised. The silent device is expected to store nothing, so its list is
        // empty. Neither row expects a reboot.
        Scenario s;
        s.name = QString::fromLatin1(name);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.onShown = OnShown::Accept;
        s.addresses << ip;
        s.signalList << defaultData(ip) << errorOccurred(noSetAnswer);
        s.dialogs << defaultShown(ip, QStringLiteral("accepted, deleted"));
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText)
                  << rpc(ip, QStringLiteral("config.set"), 2, defaultSet(ip), faults) << appliedByDevice;
        s.debug << setSent(ip);
        s.info << getSent(ip) << receivedLine;
        s.warning << setTimeoutLine;
        s.boxes << errorBox(noSetAnswer);
        // Counted from pressing OK, because act() makes that the latest request; how long the
        // config.get took does not matter.
        s.errorFromMs = 5000;
        s.errorToMs = 5700;
        return s;
    };
    rows << unansweredGet("config.get unanswered: 3000 ms time-out, Error box, dialog deleted unseen",
                          QStringLiteral("10.232.0.25"), "rpc-silent@get", QStringLiteral("rpc-silent"))
         << unansweredSet("config.set unanswered: 5000 ms time-out, Error box, no tcpError", QStringLiteral("10.232.0.26"),
                          "rpc-silent@set", QStringLiteral("rpc-silent"), {})
         << unansweredGet("config.get answer with a space after \"id\": not recognised, 3000 ms time-out",
                          QStringLiteral("10.232.0.27"), "rpc-id-space@get", QString())
         << unansweredSet("config.set answer with a space after \"id\": not recognised, 5000 ms time-out, no reboot",
                          QStringLiteral("10.232.0.28"), "rpc-id-space@set", QString(),
                          {QStringLiteral("settings 10.232.0.28 ipmode=0 address=10.232.0.28 netmask=255.255.224.0 gateway=10.232.31.254")});
    {
        Scenario s;
        s.name = QStringLiteral("openSetupDialog while a request waits: no dialog, no request, for any device");
        // The second device has no fault, so the lack of traffic to it shows that no request was
        // sent, rather than that one was lost on the way.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.29,fault=rpc-silent@get") << QStringLiteral("family=orvel,ip=10.232.0.30");
        s.kick = Kick::OpenAgainWhileWaiting;
        s.targets << QStringLiteral("10.232.0.29") << QStringLiteral("10.232.0.30");
        s.addresses << QStringLiteral("10.232.0.29") << QStringLiteral("10.232.0.30");
        s.signalList << errorOccurred(noGetAnswer) << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(QStringLiteral("10.232.0.29"), QStringLiteral("config.get"), 1, configGetText, QStringLiteral("rpc-silent"));
        s.info << getSent(QStringLiteral("10.232.0.29"));
        s.warning << getTimeoutLine;
        s.boxes << errorBox(noGetAnswer);
        s.notes << QStringLiteral("while waiting: 0 new dialogs");
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("two quick setups: the second is refused, the first dialog gets its own device's answer");
        // The devices report different modes, masks and gateways, so an answer shown in the wrong
        // dialog would be visible. The 500 ms delay keeps the first request open for a while.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.31,ipmode=1,netmask=255.255.0.0,gateway=10.232.0.254,fault=rpc-late:500@get")
                  << QStringLiteral("family=orvel,ip=10.232.0.32,netmask=255.255.255.128,gateway=10.232.0.126");
        s.kick = Kick::OpenTwiceAtOnce;
        s.targets << QStringLiteral("10.232.0.31") << QStringLiteral("10.232.0.32");
        s.addresses << QStringLiteral("10.232.0.31") << QStringLiteral("10.232.0.32");
        s.quietMs = getQuiet;
        s.signalList << jsonArrived(1, QStringLiteral("10.232.0.31"), QStringLiteral("255.255.0.0"), QStringLiteral("10.232.0.254"));
        // A single entry, since the refused call creates no dialog. The row leaves the dialog
        // alone, so it ends open.
        s.dialogs << shown(QStringLiteral("automatic"), QStringLiteral("10.232.0.31"), QStringLiteral("255.255.0.0"),
                           QStringLiteral("10.232.0.254"), QStringLiteral("open"));
        s.traffic << rpc(QStringLiteral("10.232.0.31"), QStringLiteral("config.get"), 1, configGetText);
        s.info << getSent(QStringLiteral("10.232.0.31")) << receivedLine;
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.get answered after 2.7 s, config.set before its time-out: that time-out does nothing");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.33,fault=rpc-late:2700@get/set");
        // 2.7 s rather than the edge of 2.9 s leaves a loaded machine time to
        // accept the dialog before the config.get time-out is due.
        s.targets << QStringLiteral("10.232.0.33");
        s.onShown = OnShown::Accept;
        // The config.get time-out falls due at 3000 ms. Accepting before 2990 ms means that
        // config.set is already under way at that moment, which is the case the row is about.
        s.acceptWithinMs = 2990;
        s.addresses << QStringLiteral("10.232.0.33");
        s.signalList << defaultData(QStringLiteral("10.232.0.33")) << settingsApplied(QStringLiteral("Success"));
        s.dialogs << defaultShown(QStringLiteral("10.232.0.33"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.33"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.33"), QStringLiteral("config.set"), 2, defaultSet(QStringLiteral("10.232.0.33")))
                  << QStringLiteral("settings 10.232.0.33 ipmode=0 address=10.232.0.33 netmask=255.255.224.0 gateway=10.232.31.254")
                  << rpc(QStringLiteral("10.232.0.33"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.33"));
        s.info << getSent(QStringLiteral("10.232.0.33")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        s.notes << QStringLiteral("accepted before the config.get time-out");
        rows << s;
    }
    for (const auto &[name, device, fault] :
         {std::make_tuple("config.get answer cut after its marker: parse error, dialog deleted unseen, time-out does nothing",
                          "10.232.0.34", "rpc-split-first@get"),
          std::make_tuple("config.get answer cut before its marker: the second piece alone is parsed and fails",
                          "10.232.0.35", "rpc-split-second@get"),
          std::make_tuple("config.get answer not JSON but holding the marker: parse error, dialog deleted unseen",
                          "10.232.0.36", "rpc-garbage@get")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.addresses << ip;
        // The parse error is the one message expected. Waiting past the 3000 ms time-out shows
        // that it adds no second box.
        s.quietMs = getQuiet;
        s.signalList << errorOccurred(parseError) << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText);
        s.info << getSent(ip);
        s.boxes << errorBox(parseError);
        rows << s;
    }
    // The log line and the box message are given separately: the log holds the code and the quoted
    // message, the box just the message behind its prefix. Missing fields become 0 and an empty
    // text, so that box message ends with the colon and a space.
    for (const auto &[name, device, fault, warningLine, message] :
         {std::make_tuple("config.set error with code and message: warning items, Error box, no reboot", "10.232.0.37",
                          "rpc-error@set", R"(Config.set error : -32000 "Settings rejected by device")",
                          "Configuration error: Settings rejected by device"),
          std::make_tuple("config.set error without code or message: 0 and an empty message, no reboot", "10.232.0.38",
                          "rpc-error-bare@set", R"(Config.set error : 0 "")", "Configuration error: ")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.onShown = OnShown::Accept;
        s.addresses << ip;
        s.quietMs = setQuiet;
        s.signalList << defaultData(ip) << errorOccurred(QString::fromLatin1(message));
        s.dialogs << defaultShown(ip, QStringLiteral("accepted, deleted"));
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText) << rpc(ip, QStringLiteral("config.set"), 2, defaultSet(ip));
        s.debug << setSent(ip);
        s.info << getSent(ip) << receivedLine;
        s.warning << QString::fromLatin1(warningLine);
        s.boxes << errorBox(QString::fromLatin1(message));
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.set error whose message holds markup: logged escaped, shown literally as plain text");
        s.fakeDevice = true;
        s.targets << loopback;
        s.onShown = OnShown::Accept;
        s.addresses << loopback;
        s.quietMs = setQuiet;
        s.signalList << jsonArrived(0, loopback, QStringLiteral("255.0.0.0"), QStringLiteral("127.0.0.254"))
                     << errorOccurred(QStringLiteral(R"(Configuration error: <b>Rejected</b> by <i>device</i> "x" & <br>more)"));
        s.dialogs << shown(QStringLiteral("fixed"), loopback, QStringLiteral("255.0.0.0"), QStringLiteral("127.0.0.254"),
                           QStringLiteral("accepted, deleted"));
        // Both ends are on loopback, so the sender differs from the workstation address that rpc()
        // takes by default. The lines come from FakeDevice, not from the simulator.
        s.traffic << rpc(loopback, QStringLiteral("config.get"), 1, configGetText, QString(), loopback)
                  << rpc(loopback, QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"127.0.0.1", "inet_netmask":"255.0.0.0", "inet_gateway":"127.0.0.254"}, "id": 8796})"),
                         QString(), loopback);
        s.debug << setSent(loopback);
        s.info << getSent(loopback) << receivedLine;
        // The quotes around x carry backslashes here because the message is logged as a quoted
        // string; the box below shows them without.
        s.warning << QStringLiteral(R"(Config.set error : -32001 "<b>Rejected</b> by <i>device</i> \"x\" & <br>more")");
        s.boxes << errorBox(QStringLiteral(R"(Configuration error: <b>Rejected</b> by <i>device</i> "x" & <br>more)"));
        rows << s;
    }
    return rows;
}

void tst_E2eOrvelDevs::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
    // The rows spell the lab's addresses out.
    QCOMPARE(Lab::workstationAddress().toString(), workstation);
    QCOMPARE(Lab::deviceAddress(11).toString(), QStringLiteral("10.232.0.11"));

    QStringList arguments{QStringLiteral("--quiet")};
    for (const QList<Scenario> &table : {flowScenarios(), concurrentScenarios()}) {
        for (const Scenario &s : table) {
            for (const QString &device : s.devices)
                arguments << QStringLiteral("--device") << device;
        }
    }
    QVERIFY2(simulator.start(arguments), qPrintable(simulator.errors()));
    // Started once and left running, since a blocking box that appeared with no one watching would
    // hold the test.
    boxWatcher.start();
}

void tst_E2eOrvelDevs::cleanupTestCase()
{
    simulator.stop();
}

void tst_E2eOrvelDevs::run(const QList<Scenario> &scenarios)
{
    // The simulator and the watcher are shared by successive runs, so both positions are noted
    // first and only what comes later is read.
    const int firstLine = simulator.mark();
    const qsizetype firstBox = boxWatcher.seen.size();
    QElapsedTimer clock;
    clock.start();

    // Sessions are held by pointer because a QObject cannot be moved when the vector grows.
    std::vector<std::unique_ptr<Session>> sessions;
    for (const Scenario &s : scenarios)
        sessions.push_back(std::make_unique<Session>(s, clock));
    // Preparation is finished for the whole list before the log capture starts, so lines about
    // discovery do not end up among the compared ones. A session that is not ready ends the run
    // here.
    for (const auto &session : sessions)
        QVERIFY2(session->prepare(), qPrintable(session->scenario.name + QStringLiteral(": not ready")));

    const LogCapture log;
    for (const auto &session : sessions)
        session->kickOff();

    const bool alone = sessions.size() == 1;
    qsizetype expectedBoxes = 0;
    for (const Scenario &s : scenarios)
        expectedBoxes += s.boxes.size();
    // Applies the same address filter as the evaluation below, so the wait counts just the lines
    // the row will be compared with.
    const auto trafficSeen = [&](const Session &session) {
        return int(trafficOf(simulator.linesSince(firstLine), session.scenario.addresses).size() + session.fakeLines().size());
    };
    const bool settled = QTest::qWaitFor(
        [&] {
            const int boxes = int(boxWatcher.seen.size() - firstBox);
            // A box names no row, so the rows together must have brought the expected number
            // before the run can count as settled.
            if (!alone && boxes < expectedBoxes)
                return false;
            return std::all_of(sessions.cbegin(), sessions.cend(), [&](const auto &session) {
                return session->settled(trafficSeen(*session), boxes, alone);
            });
        },
        alone ? 5000 : 15000);
    // The log takes every message, so the test speaks on stderr.
    if (!settled) {
        // Running out of time is not a failure by itself: the row is named on stderr, and the
        // comparison later shows what differs.
        for (const auto &session : sessions) {
            if (!session->settled(trafficSeen(*session), int(boxWatcher.seen.size() - firstBox), alone))
                fprintf(stderr, "Row did not reach its expected end: %s\n", qPrintable(session->scenario.name));
        }
    }

    const QStringList simulatorLines = simulator.linesSince(firstLine);
    for (const auto &session : sessions) {
        const Scenario &s = session->scenario;
        // Read while the session still lives: destroying it deletes its dialogs, and one left open
        // would then count as deleted.
        Outcome outcome = session->outcome();
        outcome.traffic = trafficOf(simulatorLines + session->fakeLines(), s.addresses);
        if (alone) {
            outcome.debug = log.messages(debugLevel);
            outcome.info = log.messages(infoLevel);
            outcome.warning = withoutNoise(log.messages(warningLevel));
            for (qsizetype i = firstBox; i < boxWatcher.seen.size(); ++i) {
                outcome.boxes << boxWatcher.seen.at(i).description;
                outcome.boxPointers << boxWatcher.seen.at(i).box;
            }
        } else {
            // The shared log is split by address. Lines without one are kept for the totals below.
            outcome.debug = naming(log.messages(debugLevel), s.addresses);
            outcome.info = naming(log.messages(infoLevel), s.addresses);
            outcome.warning = naming(log.messages(warningLevel), s.addresses);
        }
        QCOMPARE(session->spiedCount(), outcome.signalList.size());
        outcomes.insert(s.name, outcome);
    }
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

void tst_E2eOrvelDevs::compareOutcome(const Scenario &expected, const Outcome &actual, bool alone)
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
        for (const Scenario &s : concurrentScenarios())
            everyRowsBoxes << s.boxes;
        // The parse error, for example, is expected by three rows, so its box must have appeared
        // three times; which row caused which box cannot be told.
        for (const QString &box : expected.boxes)
            QCOMPARE(concurrentBoxes.count(box), everyRowsBoxes.count(box));
        COMPARE_LISTS(actual.debug, naming(expected.debug, expected.addresses));
        COMPARE_LISTS(actual.info, naming(expected.info, expected.addresses));
        COMPARE_LISTS(actual.warning, naming(expected.warning, expected.addresses));
    }
    COMPARE_LISTS(actual.notes, expected.notes);
    // Rows without a window leave the limits at -1. If a row has one and no error came,
    // errorAfterMs is -1 and fails the lower limit.
    if (expected.errorFromMs >= 0) {
        QVERIFY2(actual.errorAfterMs >= expected.errorFromMs && actual.errorAfterMs <= expected.errorToMs,
                 qPrintable(QStringLiteral("errorOccurred came %1 ms after the request").arg(actual.errorAfterMs)));
    }
}

void tst_E2eOrvelDevs::settingsFlow_data()
{
    QTest::addColumn<Scenario>("scenario");
    for (const Scenario &s : flowScenarios())
        QTest::newRow(qPrintable(s.name)) << s;
}

void tst_E2eOrvelDevs::settingsFlow()
{
    QFETCH(Scenario, scenario);
    run({scenario});
    // A failed check inside run() leaves only run(), so the failure has to be asked for here
    // before the stored outcome is used.
    if (QTest::currentTestFailed())
        return;
    compareOutcome(scenario, outcomes.value(scenario.name), true);
}

void tst_E2eOrvelDevs::concurrentFlows_data()
{
    QTest::addColumn<Scenario>("scenario");
    for (const Scenario &s : concurrentScenarios())
        QTest::newRow(qPrintable(s.name)) << s;
}

// The first row runs every row at once, so the time-outs are waited for once.
void tst_E2eOrvelDevs::concurrentFlows()
{
    QFETCH(Scenario, scenario);
    if (!concurrentRan) {
        // Set before the run, so a failed one is not repeated for each row; rows without a stored
        // outcome then fail at the check below.
        concurrentRan = true;
        run(concurrentScenarios());
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(outcomes.contains(scenario.name), "the concurrent run did not finish");
    compareOutcome(scenario, outcomes.value(scenario.name), false);
}

// Lines and boxes that name no address, checked over the whole concurrent run.
void tst_E2eOrvelDevs::concurrentFlowsAccountForEveryLineAndBox()
{
    // Allows this test to be picked alone on the command line; otherwise the rows of
    // concurrentFlows() have already done the run.
    if (!concurrentRan) {
        concurrentRan = true;
        run(concurrentScenarios());
    }
    // A run that was abandoned early leaves the lists empty; the check shows that directly instead
    // of as a long list of missing lines.
    QVERIFY(!concurrentInfo.isEmpty());
    QStringList debug, info, warning, boxes;
    for (const Scenario &s : concurrentScenarios()) {
        debug << s.debug;
        info << s.info;
        warning << s.warning;
        boxes << s.boxes;
    }
    // Finds what the checks per row leave out, such as a surplus line without an address or a box
    // that no row expects.
    COMPARE_LISTS(sorted(concurrentDebug), sorted(debug));
    COMPARE_LISTS(sorted(concurrentInfo), sorted(info));
    COMPARE_LISTS(sorted(concurrentWarning), sorted(warning));
    COMPARE_LISTS(sorted(concurrentBoxes), sorted(boxes));
    // Closed boxes are gone: the "Error" box with its caller, "Settings Applied" by itself.
    QTRY_VERIFY(std::all_of(concurrentBoxPointers.cbegin(), concurrentBoxPointers.cend(),
                            [](const QPointer<QMessageBox> &box) { return box.isNull(); }));
}

QTEST_MAIN(tst_E2eOrvelDevs)
#include "tst_e2e_orveldevs.moc"
