/*
 * Opens device setups through a controller and its worker thread while the connection is held
 * back, and checks that a second setup is refused while the first is under way and admitted once
 * it has ended. SlowPath shapes the outgoing traffic with tc, so that a filler datagram delays the
 * next connection by about 600 ms; the tests act inside that gap. Controller and window are new
 * for every test, while the simulator and the timer that closes message boxes serve the whole run.
 * The simulator's log therefore spans tests, and a test that inspects traffic takes a mark first
 * and reads only from there.
 */
#include "basedeviceinfo.h"
#include "ipaddressedit.h"
#include "jsondata.h"
#include "lab.h"
#include "logcapture.h"
#include "orveldevs/orveldevscontroller.h"
#include "orveldevssetupdlg.h"
#include "orveldevs/orveldevsworker.h"
#include "simulator.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>

#include <algorithm>

// OrvelDevs setups against a device whose connection takes most of the
// second the worker waits for it: while it opens, the worker does not yet
// know that a request is under way.
namespace {

// One address per behaviour: initTestCase starts the simulator once with all five devices, so a
// test picks a fault by picking its address.
const QString slowDevice = QStringLiteral("10.232.0.61");
const QString otherDevice = QStringLiteral("10.232.0.62");
const QString refusingSlowDevice = QStringLiteral("10.232.0.63");
const QString rejectingDevice = QStringLiteral("10.232.0.64");
const QString resettingDevice = QStringLiteral("10.232.0.65");

// The traffic to one address leaves the workstation through a class of 8 kbit/s
// (1000 bytes a second); a datagram queued there just before a connection
// holds its first packet back by its own size in milliseconds.
class SlowPath
{
public:
    // Has to stay below the 1000 ms the worker waits for a connection, or the connection would
    // fail instead of being slow, and large enough for a test to act before it opens.
    static constexpr int holdMs = 600;

    // Builds the shaping in the order tc needs: the root htb qdisc, class 1:1 at 1 Gbit/s for all
    // other traffic, class 1:2 at 8 kbit/s, and last the filter that sends this one address to
    // 1:2. The first command that fails skips the rest and leaves isReady() false. Two instances
    // must not be alive at once, since each adds the root qdisc of the same interface.
    explicit SlowPath(const QString &address)
        : address(address)
    {
        const QString dev = Lab::workstationInterface();
        // A burst of 1 keeps the slow class from saving up credit while idle, with which the
        // filler would pass without holding anything back. The quantum is set by hand to one full
        // Ethernet frame, 1500 + 14 bytes, because htb would derive far too small a value from so
        // low a rate.
        ok = tc({QStringLiteral("qdisc"), QStringLiteral("add"), QStringLiteral("dev"), dev, QStringLiteral("root"),
                 QStringLiteral("handle"), QStringLiteral("1:"), QStringLiteral("htb"), QStringLiteral("default"), QStringLiteral("1")})
             && tc({QStringLiteral("class"), QStringLiteral("add"), QStringLiteral("dev"), dev, QStringLiteral("parent"),
                    QStringLiteral("1:"), QStringLiteral("classid"), QStringLiteral("1:1"), QStringLiteral("htb"),
                    QStringLiteral("rate"), QStringLiteral("1gbit")})
             && tc({QStringLiteral("class"), QStringLiteral("add"), QStringLiteral("dev"), dev, QStringLiteral("parent"),
                    QStringLiteral("1:"), QStringLiteral("classid"), QStringLiteral("1:2"), QStringLiteral("htb"),
                    QStringLiteral("rate"), QStringLiteral("8kbit"), QStringLiteral("ceil"), QStringLiteral("8kbit"),
                    QStringLiteral("burst"), QStringLiteral("1"), QStringLiteral("cburst"), QStringLiteral("1"),
                    QStringLiteral("quantum"), QStringLiteral("1514")})
             && tc({QStringLiteral("filter"), QStringLiteral("add"), QStringLiteral("dev"), dev, QStringLiteral("parent"),
                    QStringLiteral("1:"), QStringLiteral("protocol"), QStringLiteral("ip"), QStringLiteral("prio"),
                    QStringLiteral("1"), QStringLiteral("u32"), QStringLiteral("match"), QStringLiteral("ip"),
                    QStringLiteral("dst"), address + QStringLiteral("/32"), QStringLiteral("flowid"), QStringLiteral("1:2")});
    }

    // Removing the root qdisc takes its classes and filter along. As a destructor it also runs
    // when a failed QVERIFY leaves the test early, so the next test starts with an unshaped
    // interface.
    ~SlowPath()
    {
        tc({QStringLiteral("qdisc"), QStringLiteral("del"), QStringLiteral("dev"), Lab::workstationInterface(),
            QStringLiteral("root")});
    }

    bool isReady() const { return ok; }
    QString problem() const { return output; }

    // Queues the datagram that the next connection waits behind; the
    // discard port, where nothing answers.
    bool holdNextConnection()
    {
        // Ethernet, IP and UDP headers count as well.
        constexpr int headers = 14 + 20 + 8;
        // At 1000 bytes a second, bytes and milliseconds are the same number: 600 - 42 = 558 bytes
        // of payload make a frame of 600 bytes, which keeps the class busy for about 600 ms. The
        // delay runs from this call, so the connection has to follow at once.
        QUdpSocket filler;
        const QByteArray payload(holdMs - headers, 'x');
        // writeDatagram returns -1 on failure, so the comparison covers an error as well as a
        // short write.
        return filler.writeDatagram(payload, QHostAddress(address), 9) == payload.size();
    }

private:
    bool tc(const QStringList &arguments)
    {
        // The output of every tc call is appended, so problem() still shows what the failing
        // command said.
        QString said;
        const bool done = Lab::run(QStringLiteral("tc"), arguments, &said);
        output += said;
        return done;
    }

    QString address;
    QString output;
    bool ok = false;
};

// Gives the tests access to the inherited worker, to query isAwaitingReply() and to listen to
// jsonArrived. The cast relies on the base class having created an OrvelDevsWorker.
class ReachableController : public OrvelDevsController
{
public:
    OrvelDevsWorker *orvelWorker() const { return static_cast<OrvelDevsWorker *>(worker); }
};

// Type and name are the same for every record, so the address alone decides which simulated device
// a setup goes to.
BaseDeviceInfo record(const QString &address)
{
    BaseDeviceInfo info;
    info.deviceType = DeviceType::OrvelDevs;
    info.name = QStringLiteral("OrvelDev");
    info.ipAddress = address;
    return info;
}

// The settings as a dialog displays them, gathered in one value so that a single QCOMPARE covers
// mode and all three addresses.
struct Shown
{
    QString mode, address, netmask, gateway;
    bool operator==(const Shown &other) const
    {
        return mode == other.mode && address == other.address && netmask == other.netmask && gateway == other.gateway;
    }
};

// QCOMPARE finds this overload through the namespace of Shown and prints both sides with it on a
// mismatch. The test library frees the returned array.
char *toString(const Shown &s)
{
    return QTest::toString(QStringLiteral("%1 %2 %3 %4").arg(s.mode, s.address, s.netmask, s.gateway));
}

// Reads the widgets by object name, so these names have to stay in step with the dialog.
Shown shownBy(const OrvelDevsSetupDlg *dialog)
{
    return {dialog->findChild<QRadioButton *>(QStringLiteral("radioAuto"))->isChecked() ? QStringLiteral("automatic")
                                                                                          : QStringLiteral("fixed"),
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineIP"))->text(),
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->text(),
            dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->text()};
}

// Both constants repeat what initTestCase tells the simulator, where ipmode=0 shows as fixed and
// ipmode=1 as automatic. They differ in all four fields, so a dialog with even one value from the
// wrong device fails the comparison.
const Shown slowSettings{QStringLiteral("fixed"), slowDevice, QStringLiteral("255.255.255.0"), QStringLiteral("10.232.0.1")};
const Shown otherSettings{QStringLiteral("automatic"), otherDevice, QStringLiteral("255.255.0.0"), QStringLiteral("10.232.0.2")};

} // namespace

// QTest calls the private slots in the order declared, with init() and cleanup() around each test
// and, for tests with a _data slot, around each row.
class tst_OrvelDevsSlowSetup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void secondSetupRefusedWhileFirstConnects();
    void nextSetupOnceTheFirstHasEnded_data();
    void nextSetupOnceTheFirstHasEnded();
    void dialogTakesOnlyItsOwnAnswer();
    void secondSetupRefusedUntilTheWriteEnds_data();
    void secondSetupRefusedUntilTheWriteEnds();

private:
    // Looks below window, the parent handed to openSetupDialog. Hidden dialogs still waiting for
    // their answer are included; deleted ones drop out by themselves.
    QList<OrvelDevsSetupDlg *> dialogs() const { return window->findChildren<OrvelDevsSetupDlg *>(); }
    OrvelDevsSetupDlg *visibleDialog() const;
    // The request to `address` as the simulator saw it, since `from`.
    bool requested(const QString &address, const QString &method, int from);
    void closeErrorBoxes();

    Simulator simulator;
    std::unique_ptr<ReachableController> controller;
    std::unique_ptr<QWidget> window;
    // Texts of the boxes closed since init(), sorted by title: "Error" goes here, any other title
    // to otherBoxes.
    QStringList errorBoxes;
    QStringList otherBoxes;
    QTimer boxPoll;
};

void tst_OrvelDevsSlowSetup::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    startProgramLog();
    // The two @set faults leave config.get working, so those devices get as far as a dialog that
    // can be accepted. The no-rpc device already refuses the first connection.
    QVERIFY2(simulator.start({
                 QStringLiteral("--device"),
                 QStringLiteral("family=orvel,ip=%1,ipmode=0,netmask=255.255.255.0,gateway=10.232.0.1").arg(slowDevice),
                 QStringLiteral("--device"),
                 QStringLiteral("family=orvel,ip=%1,ipmode=1,netmask=255.255.0.0,gateway=10.232.0.2").arg(otherDevice),
                 QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,fault=no-rpc").arg(refusingSlowDevice),
                 QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,fault=rpc-error@set").arg(rejectingDevice),
                 QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,fault=rpc-reset@set").arg(resettingDevice),
             }),
             qPrintable(simulator.errors()));
    // The "Error" box blocks its caller: note every box's text and close it.
    connect(&boxPoll, &QTimer::timeout, this, [this] {
        // An open modal box runs an event loop of its own in this thread, and the timer keeps
        // firing inside it. That is how a box can be closed while its caller is blocked.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(w);
            if (box && box->isVisible()) {
                (box->windowTitle() == QLatin1String("Error") ? errorBoxes : otherBoxes) << box->text();
                // The text is noted before the click; the click hides the box, so the next poll
                // does not note it twice.
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    boxPoll.start(5);
}

void tst_OrvelDevsSlowSetup::cleanupTestCase()
{
    simulator.stop();
}

void tst_OrvelDevsSlowSetup::init()
{
    window = std::make_unique<QWidget>();
    controller = std::make_unique<ReachableController>();
    controller->startWorkerThread();
    errorBoxes.clear();
    otherBoxes.clear();
}

void tst_OrvelDevsSlowSetup::cleanup()
{
    // The controller goes first, so that the dialogs, which are children of the window, are not
    // deleted while it still exists.
    controller.reset();
    window.reset();
    // The box that reports a write opens on the active window, none here;
    // a test that fails before it is closed must not leave it behind.
    QList<QPointer<QWidget>> leftOpen;
    // Deleting one of these widgets may delete another in the list. The QPointer for that one then
    // turns null, and deleting null does nothing.
    for (QWidget *w : QApplication::topLevelWidgets())
        leftOpen << w;
    for (const QPointer<QWidget> &w : leftOpen)
        delete w.data();
}

// A dialog stays hidden until its settings arrive, so null can mean that an answer is still
// outstanding as well as that no dialog exists.
OrvelDevsSetupDlg *tst_OrvelDevsSlowSetup::visibleDialog() const
{
    for (OrvelDevsSetupDlg *dialog : dialogs()) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

bool tst_OrvelDevsSlowSetup::requested(const QString &address, const QString &method, int from)
{
    const QString start = QStringLiteral("rpc %1 %2 ").arg(address, method);
    return !simulator.linesStartingWith(start, from).isEmpty();
}

void tst_OrvelDevsSlowSetup::secondSetupRefusedWhileFirstConnects()
{
    SlowPath slow(slowDevice);
    QVERIFY2(slow.isReady(), qPrintable(slow.problem()));
    const int from = simulator.mark();
    QVERIFY(slow.holdNextConnection());
    // Started once the filler is queued. The dialog has to take at least holdMs / 2 = 300 ms to
    // appear, which proves the delay without depending on its exact length.
    QElapsedTimer clock;
    clock.start();
    controller->openSetupDialog(window.get(), record(slowDevice));
    // The dialog already exists, still hidden, before any answer has come. This is why the tests
    // count dialogs and not just visible ones.
    QCOMPARE(dialogs().size(), 1);

    // Still opening the connection: the worker does not know it waits.
    QVERIFY(!controller->orvelWorker()->isAwaitingReply());
    // A setup that was let in would add a second dialog, so an unchanged count shows the refusal.
    // That config.get has not reached the simulator yet confirms that the attempt fell inside the
    // gap.
    controller->openSetupDialog(window.get(), record(otherDevice));
    QCOMPARE(dialogs().size(), 1);
    QVERIFY(!requested(slowDevice, QStringLiteral("config.get"), from));

    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(), 5000);
    // Otherwise the request was not held back and this proves nothing.
    QVERIFY2(clock.elapsed() >= SlowPath::holdMs / 2, qPrintable(QString::number(clock.elapsed())));
    OrvelDevsSetupDlg *dialog = visibleDialog();
    QCOMPARE(shownBy(dialog), slowSettings);
    QCOMPARE(dialogs().size(), 1);

    // Accepted, it writes to its own device and to no other.
    const int beforeSet = simulator.mark();
    dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    QVERIFY(simulator.waitForLine(QStringLiteral("settings %1 ").arg(slowDevice), beforeSet, 5000));
    QTRY_COMPARE_WITH_TIMEOUT(otherBoxes, QStringList{QStringLiteral("<b>Device parameters updated, status: Success.</b>")}, 5000);
    // Searches from the start of the test and not from beforeSet, so that a write to the other
    // device at any point would be found.
    QVERIFY(simulator.linesStartingWith(QStringLiteral("settings %1 ").arg(otherDevice), from).isEmpty());
    QVERIFY(!requested(otherDevice, QStringLiteral("config.get"), from));
    QVERIFY(errorBoxes.isEmpty());
}

void tst_OrvelDevsSlowSetup::nextSetupOnceTheFirstHasEnded_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("errorBox");
    // The errorBox column also selects the branch in the test: left empty, the first dialog is
    // expected to appear; otherwise it is expected to disappear and leave this text in a box.
    QTest::addRow("first dialog shown") << slowDevice << QString();
    QTest::addRow("first request failed") << refusingSlowDevice << QStringLiteral("Connection error:Connection refused");
}

void tst_OrvelDevsSlowSetup::nextSetupOnceTheFirstHasEnded()
{
    QFETCH(QString, first);
    QFETCH(QString, errorBox);
    SlowPath slow(first);
    QVERIFY2(slow.isReady(), qPrintable(slow.problem()));
    QVERIFY(slow.holdNextConnection());
    controller->openSetupDialog(window.get(), record(first));
    // value(0) yields null when the list is empty, which the next check reports. The QPointer
    // turns null when the dialog is deleted, and the failure branch waits for just that.
    QPointer<OrvelDevsSetupDlg> firstDialog = dialogs().value(0);
    QVERIFY(firstDialog);
    if (errorBox.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(firstDialog->isVisible(), 5000);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!firstDialog, 5000);
        QTRY_COMPARE(errorBoxes, QStringList{errorBox});
    }

    controller->openSetupDialog(window.get(), record(otherDevice));
    // In the failure row firstDialog is null by now, so any visible dialog counts as the second
    // one.
    const auto secondShown = [&] {
        const QList<OrvelDevsSetupDlg *> all = dialogs();
        return std::any_of(all.cbegin(), all.cend(), [&](OrvelDevsSetupDlg *d) { return d != firstDialog && d->isVisible(); });
    };
    QTRY_VERIFY_WITH_TIMEOUT(secondShown(), 5000);
    // After the first row both dialogs are open side by side, and each must show its own device.
    // The loop runs over a list fetched once, so closing a dialog does not disturb it.
    for (OrvelDevsSetupDlg *dialog : dialogs()) {
        QCOMPARE(shownBy(dialog), dialog == firstDialog ? slowSettings : otherSettings);
        dialog->reject();
    }
}

void tst_OrvelDevsSlowSetup::dialogTakesOnlyItsOwnAnswer()
{
    SlowPath slow(slowDevice);
    QVERIFY2(slow.isReady(), qPrintable(slow.problem()));
    // Queued to this thread, so the list is only touched here.
    QList<JsonData> answers;
    // The window is the context object and lives in this thread while the worker emits from its
    // own; that is what makes the delivery queued.
    connect(controller->orvelWorker(), &OrvelDevsWorker::jsonArrived, window.get(),
            [&answers](const JsonData &data) { answers << data; });
    QVERIFY(slow.holdNextConnection());
    controller->openSetupDialog(window.get(), record(slowDevice));
    QPointer<OrvelDevsSetupDlg> waiting = dialogs().value(0);
    QVERIFY(waiting);

    // Another request on the same worker, queued behind the dialog's own:
    // it replaces that one before its answer comes.
    emit controller->jsonSendGet(otherDevice);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 1, 5000);
    // The dialog's request was sent first, yet the first answer to arrive is the other device's,
    // so the held-back request was indeed replaced.
    QCOMPARE(answers.at(0).address, otherDevice);

    // The dialog never shows the other device's settings: it goes unseen.
    QTRY_VERIFY(!waiting);
    QVERIFY(!visibleDialog());
    QVERIFY(errorBoxes.isEmpty());

    // And the next setup is not refused.
    controller->openSetupDialog(window.get(), record(otherDevice));
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(), 5000);
    QCOMPARE(shownBy(visibleDialog()), otherSettings);
    visibleDialog()->reject();
}

void tst_OrvelDevsSlowSetup::secondSetupRefusedUntilTheWriteEnds_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("lastRequest");  // the simulator's line for the write's last request
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("others");
    // The %1 is filled with the row's address in the test. A confirmed write ends with the reboot
    // that follows config.set; in the two failing rows config.set itself is the last request.
    QTest::addRow("device confirms") << slowDevice << QStringLiteral("rpc %1 reboot ") << QStringList()
                                     << QStringList{QStringLiteral("<b>Device parameters updated, status: Success.</b>")};
    QTest::addRow("device refuses") << rejectingDevice << QStringLiteral("rpc %1 config.set ")
                                    << QStringList{QStringLiteral("Configuration error: Settings rejected by device")}
                                    << QStringList();
    // No box at all: only the worker's outcome ends the wait.
    QTest::addRow("connection reset") << resettingDevice << QStringLiteral("rpc %1 config.set ") << QStringList()
                                      << QStringList();
}

// The accepted dialog's config.set waits for its connection; a setup opened
// meanwhile would take the connection and the write would end unseen.
void tst_OrvelDevsSlowSetup::secondSetupRefusedUntilTheWriteEnds()
{
    QFETCH(QString, first);
    QFETCH(QString, lastRequest);
    QFETCH(QStringList, errors);
    QFETCH(QStringList, others);
    SlowPath slow(first);
    QVERIFY2(slow.isReady(), qPrintable(slow.problem()));
    const int from = simulator.mark();
    // No filler is queued yet, so the config.get and its dialog come without the 600 ms hold; only
    // the write is to be delayed.
    controller->openSetupDialog(window.get(), record(first));
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(), 5000);
    const QPointer<OrvelDevsSetupDlg> firstDialog = visibleDialog();
    // Counts the dialogs besides the accepted one. Once that one is deleted firstDialog is null,
    // and every dialog left counts as another.
    const auto otherDialogs = [&] {
        const QList<OrvelDevsSetupDlg *> all = dialogs();
        return std::count_if(all.cbegin(), all.cend(), [&](OrvelDevsSetupDlg *d) { return d != firstDialog; });
    };

    // Has to sit between the dialog's appearance and the click on Ok, so that the connection held
    // back is that of config.set.
    QVERIFY(slow.holdNextConnection());
    QElapsedTimer clock;
    clock.start();
    // The second setup is tried directly after the click, without waiting, while the write's
    // connection is still held back.
    firstDialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    controller->openSetupDialog(window.get(), record(otherDevice));
    QCOMPARE(otherDialogs(), 0);

    // The write runs to its end, and the user learns how it ended.
    QVERIFY(simulator.waitForLine(lastRequest.arg(first), from, 5000));
    // Otherwise the write's connection was not held back and this proves nothing.
    QVERIFY2(clock.elapsed() >= SlowPath::holdMs / 2, qPrintable(QString::number(clock.elapsed())));
    // In the reset row both expected lists are empty and these comparisons hold at once; there the
    // end of the write shows only in the setup that opens below.
    QTRY_COMPARE_WITH_TIMEOUT(errorBoxes, errors, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(otherBoxes, others, 5000);
    QCOMPARE(otherDialogs(), 0);
    QVERIFY(!requested(otherDevice, QStringLiteral("config.get"), from));

    // Once it has ended, the next setup opens.
    QTRY_VERIFY_WITH_TIMEOUT((controller->openSetupDialog(window.get(), record(otherDevice)), otherDialogs() > 0), 5000);
    // The retries above call openSetupDialog again on every poll, because the test cannot see when
    // the controller learns of the write's end. A refused call leaves no dialog, and the first one
    // that does stops the polling.
    QTRY_VERIFY_WITH_TIMEOUT(visibleDialog(), 5000);
    QCOMPARE(shownBy(visibleDialog()), otherSettings);
    visibleDialog()->reject();
    // Compared again at the end, because none of the refused attempts may have opened a box of its
    // own.
    QCOMPARE(errorBoxes, errors);
    QCOMPARE(otherBoxes, others);
}

// The QApplication has to exist before the test object, whose tests create widgets. qExec returns
// the number of failed tests, which becomes the exit code, so 0 means that all passed.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_OrvelDevsSlowSetup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orveldevsslowsetup.moc"
