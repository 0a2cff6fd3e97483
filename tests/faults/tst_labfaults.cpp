/*
 * Runs the main window, and in one test a bare worker, against simulated devices while the
 * interface, the traffic, the answers or the shut-down are disturbed. Each test starts a
 * Simulator, sets off its request or search, waits for a known state, applies or meets the fault,
 * and then judges the outcome by tree rows, emitted signals, log messages, message boxes and
 * elapsed time. The helpers read the result tree and /proc, while BoxWatcher and Stall work from
 * timers in the same event loop that the waiting macros keep turning. Locals are destroyed in
 * reverse order, so guards stand before the objects that must be gone when they act.
 */
#include "faultsupport.h"
#include "logcapture.h"
#include "logger.h"
#include "mainwindow.h"
#include "orveldevssetupdlg.h"
#include "orveldevs/orveldevsworker.h"
#include "simulator.h"
#include "speed.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QtEndian>

#include <algorithm>

namespace {

// Text form, since the simulator's arguments, the tree's rows and the worker's requests all take
// the address as a string.
QString device(int index)
{
    return Lab::deviceAddress(index).toString();
}

// List comparison depends on order, and devices may answer in any order, so both sides of a
// comparison go through this. The order is that of text, not of numbers.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Repeated addresses are kept, so comparing two of these lists also notices one more row for a
// device already shown. Use unique() where only the set of devices matters.
QStringList rowAddresses(const MainWindow &window)
{
    const QTreeWidget *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    QStringList addresses;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        addresses << tree->topLevelItem(i)->text(0);
    return sorted(addresses);
}

// Rows b, a, b become a, b, so a device shown in more than one row still counts as found once.
QStringList unique(QStringList list)
{
    list.removeDuplicates();
    return sorted(list);
}

QPushButton *button(const MainWindow &window, const char *name)
{
    return window.findChild<QPushButton *>(QLatin1String(name));
}

// Matches by prefix: "Sent " counts each message that starts so, whatever follows, and a complete
// message text counts its own repeats.
int count(const QStringList &messages, const QString &start)
{
    int n = 0;
    for (const QString &m : messages)
        n += m.startsWith(start) ? 1 : 0;
    return n;
}

// Threads of this process that run a QThread's own loop (Qt names them after
// the class); Qt's pooled and helper threads are named otherwise.
int threadCount()
{
    // The kernel keeps one directory per thread here. A thread that ends between the listing and
    // the open just fails to open and is not counted. The name in comm ends with a line break,
    // hence trimmed().
    int n = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        n += name.open(QIODevice::ReadOnly) && name.readAll().trimmed() == "QThread" ? 1 : 0;
    }
    return n;
}

// A TCP connection of this process still waiting for its SYN to be answered.
bool synSentTo(const QHostAddress &address, quint16 port)
{
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const quint32 ip = address.toIPv4Address();
    // The kernel prints the address in network byte order as a host integer.
    const QString remote = QStringLiteral("%1:%2")
                               .arg(qFromBigEndian(ip), 8, 16, QLatin1Char('0'))
                               .arg(port, 4, 16, QLatin1Char('0'))
                               .toUpper();
    // simplified() folds the padding, so the columns have fixed places: field 2 is the remote end
    // and field 3 the state, where 02 means SYN sent. The size check skips the empty piece after
    // the last line break.
    for (const QByteArray &line : tcp.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 3 && QString::fromLatin1(fields.at(2)) == remote && fields.at(3) == "02")
            return true;
    }
    return false;
}

// Closes every message box that opens and keeps its text, so no blocking
// box can hang the test and every box is accounted for.
class BoxWatcher : public QObject
{
public:
    BoxWatcher()
    {
        // Timers also fire inside the nested event loop of a modal box, so this runs while the
        // code that opened the box is still blocked, and done() lets it go on. The visibility
        // check keeps a box that is closed but not yet deleted from being noted again.
        connect(&timer, &QTimer::timeout, this, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                if (box && box->isVisible()) {
                    texts << box->windowTitle() + QStringLiteral(": ") + box->text();
                    box->done(QMessageBox::Ok);
                }
            }
        });
        timer.start(20);
    }
    // One "title: text" entry for each box closed. The window tests compare it with an empty list
    // at their end.
    QStringList texts;

private:
    QTimer timer;
};

// The longest the main thread went without running its event loop.
class Stall : public QObject
{
public:
    // Measures the gap between timer ticks. An idle loop gives about 10 ms, and a main thread
    // blocked for 200 ms gives at least 200, because missed ticks are not made up for. A stall
    // still in progress shows only at the next tick.
    Stall()
    {
        clock.start();
        connect(&timer, &QTimer::timeout, this, [this] {
            worst = qMax(worst, clock.restart());
        });
        timer.start(10);
    }
    qint64 worst = 0;

private:
    QTimer timer;
    QElapsedTimer clock;
};

} // namespace

// Qt Test calls the private slots in this order and runs a test once for each row of its _data
// slot, with cleanup() after each row.
class tst_LabFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void interfaceLostDuringSearch_data();
    void interfaceLostDuringSearch();
    void floodForTheWholeSearch();
    void bigConfigGetAnswer_data();
    void bigConfigGetAnswer();
    void closingTheWindow_data();
    void closingTheWindow();
};

void tst_LabFaults::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    // QSettings and QStandardPaths build their locations from these names, so they are set before
    // the logger and the first window come up.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
}

void tst_LabFaults::cleanup()
{
    // Runs after the test's own guards have been destroyed. A fault that was not undone therefore
    // fails the row that caused it, not the next one.
    QVERIFY(Faults::workstationIntact());
}

void tst_LabFaults::interfaceLostDuringSearch_data()
{
    const QString iface = Lab::workstationInterface();
    // A complete argument list for the ip command, so the test needs no branch for address or
    // link. restoreWorkstation() undoes either.
    QTest::addColumn<QStringList>("takeAway");
    QTest::addRow("address taken away and given back")
        << QStringList{QStringLiteral("addr"), QStringLiteral("del"), Lab::workstationAddress().toString() + QStringLiteral("/24"),
                       QStringLiteral("dev"), iface};
    QTest::addRow("link down and up") << QStringList{QStringLiteral("link"), QStringLiteral("set"), iface, QStringLiteral("down")};
}

void tst_LabFaults::interfaceLostDuringSearch()
{
    QFETCH(QStringList, takeAway);
    const QStringList everyDevice = sorted({device(101), device(102), device(103), device(104)});
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=old,ip=") + device(101),
                             QStringLiteral("--device"), QStringLiteral("family=new,ip=") + device(102),
                             QStringLiteral("--device"), QStringLiteral("family=tavik,ip=") + device(103),
                             QStringLiteral("--device"), QStringLiteral("family=orvel,ip=") + device(104)}));
    // Declared before the window, so it is destroyed after it: the interface comes back only once
    // the window is gone, also when a check returns early.
    Faults::WorkstationGuard guard;
    BoxWatcher boxes;
    MainWindow window;
    window.show();
    // No click is needed for this first search: the rows are awaited straight after show().
    QTRY_COMPARE_WITH_TIMEOUT(unique(rowAddresses(window)), everyDevice, Faults::answerTimeoutMs);
    const QStringList rowsBefore = rowAddresses(window);

    // Started before the fault, so that a warning caused by losing the interface is captured too.
    LogCapture withoutInterface;
    QVERIFY(Faults::ip(takeAway));
    // The search goes on without its interface: rows stay, nothing is reported.
    QTest::qWait(Faults::settleMs);
    QVERIFY(window.findChild<QProgressBar *>(QStringLiteral("progressBar"))->isVisible());
    QCOMPARE(rowAddresses(window), rowsBefore);

    // A search with no usable interface sends nothing, finds nothing and says nothing.
    QTest::mouseClick(button(window, "pushStop"), Qt::LeftButton);
    QTest::mouseClick(button(window, "pushSearch"), Qt::LeftButton);
    // Four closings, one stop and one start add up to the six messages demanded below. The
    // settling time that follows gives a surplus message the chance to show up and break that sum.
    QTRY_COMPARE_WITH_TIMEOUT(count(withoutInterface.messages(), Faults::socketsClosed), 4, Faults::answerTimeoutMs);
    QTest::qWait(Faults::settleMs);
    QCOMPARE(rowAddresses(window), QStringList());
    const QStringList quiet = withoutInterface.messages();
    QCOMPARE(count(quiet, QStringLiteral("Search stoped.")), 1);
    QCOMPARE(count(quiet, QStringLiteral("Search started.")), 1);
    QCOMPARE(count(quiet, QStringLiteral("Sent ")), 0);
    QCOMPARE(count(quiet, QStringLiteral("Found ")), 0);
    QCOMPARE(quiet.size(), 6);
    QCOMPARE(withoutInterface.messages(QStringLiteral("WARNING ")), QStringList());

    // Given back, the next search finds every device again.
    QVERIFY(Faults::restoreWorkstation());
    // A fresh capture, so only what is logged after the interface came back can count as sent.
    LogCapture after;
    QTest::mouseClick(button(window, "pushStop"), Qt::LeftButton);
    QTest::mouseClick(button(window, "pushSearch"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(unique(rowAddresses(window)), everyDevice, Faults::answerTimeoutMs);
    const QString sentFromLab = QStringLiteral("to 255.255.255.255 from \"%1\" via \"%2\"")
                                    .arg(Lab::workstationAddress().toString(), Lab::workstationInterface());
    // Only the start and the end of each message are compared, so the wording between them is
    // free. The end ties the broadcast to the restored address and interface.
    int sent = 0;
    for (const QString &m : after.messages(QStringLiteral(" DEBUG  ")))
        sent += m.startsWith(QStringLiteral("Sent ")) && m.endsWith(sentFromLab) ? 1 : 0;
    QVERIFY2(sent >= 4, qPrintable(after.messages().join(QLatin1Char('\n'))));
    QCOMPARE(boxes.texts, QStringList());
}

void tst_LabFaults::floodForTheWholeSearch()
{
    // The flood is asked to last 500 ms longer than the search, 8500 ms against 8000, so that it
    // covers the search to its end.
    constexpr int searchMs = 8000;
    constexpr int floodMs = searchMs + 500;
    // The event loop should turn every 10 ms; half a second without it and a
    // user sees a frozen window. (Two cores share the flood, devsim and the workers.)
    constexpr int responsiveMs = 500;
    // The two groups share no address, so a row tells which group it came from. Healthy devices
    // must be found, while flooders may appear but need not.
    const QStringList healthy = sorted({device(111), device(112), device(113), device(114)});
    const QStringList flooders{device(121), device(122), device(123), device(124)};
    const QString flood = QStringLiteral(",fault=flood-for:%1").arg(floodMs);
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--quiet"),
                             QStringLiteral("--device"), QStringLiteral("family=old,ip=") + flooders[0] + flood,
                             QStringLiteral("--device"), QStringLiteral("family=new,ip=") + flooders[1] + flood,
                             QStringLiteral("--device"), QStringLiteral("family=tavik,ip=") + flooders[2] + flood,
                             QStringLiteral("--device"), QStringLiteral("family=orvel,ip=") + flooders[3] + flood,
                             QStringLiteral("--device"), QStringLiteral("family=old,ip=") + device(111),
                             QStringLiteral("--device"), QStringLiteral("family=new,ip=") + device(112),
                             QStringLiteral("--device"), QStringLiteral("family=tavik,ip=") + device(113),
                             QStringLiteral("--device"), QStringLiteral("family=orvel,ip=") + device(114)}));
    BoxWatcher boxes;
    // Started before the window is built, so the time its constructor holds the main thread counts
    // as a stall as well.
    Stall stall;
    // Also started first, because the window begins searching without a click. The measured time
    // thus includes building the window.
    QElapsedTimer searching;
    searching.start();
    MainWindow window;
    window.show();
    QProgressBar *progress = window.findChild<QProgressBar *>(QStringLiteral("progressBar"));

    // Every healthy device is found while four ports are flooded.
    QTRY_VERIFY_WITH_TIMEOUT(unique(rowAddresses(window)).size() >= 4 && [&] {
        // Rows of flooders are allowed besides the healthy ones, so this asks for containment
        // instead of equal lists.
        const QStringList found = unique(rowAddresses(window));
        return std::all_of(healthy.begin(), healthy.end(), [&](const QString &a) { return found.contains(a); });
    }(), Faults::answerTimeoutMs);
    // And the search still ends on time, under the flood.
    QTRY_VERIFY_WITH_TIMEOUT(!progress->isVisible(), searchMs + 2000);
    // The wait above gives up after 10000 ms but this check allows less than 9000, so a search
    // that ends slightly late is reported with its measured time.
    QVERIFY2(searching.elapsed() < searchMs + 1000, qPrintable(QString::number(searching.elapsed())));
    QVERIFY(button(window, "pushSearch")->isEnabled());
    // Garbage never becomes a row: every row is a device that really answered.
    for (const QString &address : unique(rowAddresses(window)))
        QVERIFY2(healthy.contains(address) || flooders.contains(address), qPrintable(address));
    qInfo("flooded search: rows %s, main thread stalled at most %lld ms, ended after %lld ms",
          qPrintable(rowAddresses(window).join(QLatin1Char(' '))), stall.worst, searching.elapsed());
    // Raising the factor widens this limit and lowers the datagram count asked for below, so one
    // constant loosens both speed checks.
    QVERIFY2(stall.worst < responsiveMs * Speed::sanitizerFactor, qPrintable(QStringLiteral("main thread stalled %1 ms").arg(stall.worst)));
    QCOMPARE(boxes.texts, QStringList());

    // Each flooder kept on for the whole search, at full speed.
    QTRY_COMPARE_WITH_TIMEOUT(simulator.linesStartingWith(QStringLiteral("flood ")).size(), 4, floodMs);
    // Group 4 is the number of datagrams and group 5 the duration. With a factor of 1, "90000
    // datagrams in 8500 ms" passes: 8500 is at least 8000, and 90000 is at least 10 * 8000 =
    // 80000.
    const QRegularExpression summary(QStringLiteral("^flood (\\w+) (\\S+) -> (\\S+): (\\d+) datagrams in (\\d+) ms$"));
    for (const QString &line : simulator.linesStartingWith(QStringLiteral("flood "))) {
        const QRegularExpressionMatch m = summary.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        QVERIFY2(m.captured(5).toInt() >= searchMs, qPrintable(line));
        // Far more than any probe exchange: thousands a second.
        QVERIFY2(m.captured(4).toLongLong() >= 10 * searchMs / Speed::sanitizerFactor, qPrintable(line));
        qInfo("%s", qPrintable(line));
    }
}

void tst_LabFaults::bigConfigGetAnswer_data()
{
    // Handed on as it stands, as in fault=rpc-big:500k. No row names an expected outcome, because
    // that depends on how the answer is split on arrival.
    QTest::addColumn<QString>("size");
    QTest::addRow("half a megabyte") << QStringLiteral("500k");
    QTest::addRow("four megabytes") << QStringLiteral("4M");
    QTest::addRow("sixteen megabytes") << QStringLiteral("16M");
}

// The worker takes each readyRead's bytes as the whole answer: a huge answer
// comes in pieces, so it ends as one of the outcomes the worker knows, and the
// next request works.
void tst_LabFaults::bigConfigGetAnswer()
{
    QFETCH(QString, size);
    const QString big = device(131);
    const QString healthy = device(132);
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,fault=rpc-big:%2").arg(big, size),
                             QStringLiteral("--device"),
                             QStringLiteral("family=orvel,ip=%1,ipmode=0,netmask=255.255.255.0,gateway=10.232.0.254").arg(healthy)}));

    QThread thread;
    // Created without a parent, since an object with a parent cannot be moved to another thread.
    auto *worker = new OrvelDevsWorker;
    worker->moveToThread(&thread);
    // The worker is deleted in its own thread as that thread finishes, so it must not be used once
    // stopThread has run.
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.start();
    // Placed after the thread and before the spies: on any return the spies go first, then the
    // thread is stopped and joined, and only then is the QThread destroyed, which must not happen
    // while it runs.
    const auto stopThread = qScopeGuard([&] {
        thread.quit();
        thread.wait();
    });
    QSignalSpy arrived(worker, &OrvelDevsWorker::jsonArrived);
    QSignalSpy tcpErrors(worker, &OrvelDevsWorker::tcpError);
    QSignalSpy errors(worker, &BaseDeviceWorker::errorOccurred);
    LogCapture log;
    QElapsedTimer answering;
    answering.start();
    // Queued, so the request runs in the worker's thread. The method is looked up by name at run
    // time, so renaming it would still compile and fail only here.
    QMetaObject::invokeMethod(worker, "JsonSendGet", Qt::QueuedConnection, Q_ARG(QString, big));
    // Waits 5000 ms, longer than the worker's 3 second answer time-out, so a time-out arrives as a
    // signal instead of ending the test here.
    QTRY_VERIFY_WITH_TIMEOUT(arrived.size() + tcpErrors.size() > 0, Faults::shortestAnswerTimeoutMs + 2000);
    // Taken before the settling time, which would otherwise add 300 ms. That pause is there to let
    // a second, unwanted signal arrive.
    const qint64 took = answering.elapsed();
    QTest::qWait(Faults::settleMs);

    // Level names are padded to eight characters, as in " DEBUG  " and "WARNING ", so the blanks
    // are part of the filter.
    const QStringList infos = log.messages(QStringLiteral("  INFO  "));
    QCOMPARE(infos.value(0), QStringLiteral("Config.get request sent to \"%1\" . Waiting for response in readyRead...").arg(big));
    if (!arrived.isEmpty()) {
        // Everything came in one read: the answer is used like any other.
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(tcpErrors.size(), 0);
        QCOMPARE(errors.size(), 0);
        QCOMPARE(infos.value(1), QStringLiteral("Received config.get response."));
        qInfo("%s answer: read whole in %lld ms", qPrintable(size), took);
    } else {
        // A failed request gives exactly one of each signal. The error text then tells a parse
        // failure, which must come before the 3000 ms time-out and log no warning, from the
        // time-out itself, which logs one.
        QCOMPARE(tcpErrors.size(), 1);
        QCOMPARE(errors.size(), 1);
        const QString message = errors.first().first().toString();
        if (message == QStringLiteral("Invalid response from device (JSON parse error).")) {
            // The piece with the id marker alone is not a JSON object.
            QCOMPARE(log.messages(QStringLiteral("WARNING ")), QStringList());
            QVERIFY2(took < Faults::shortestAnswerTimeoutMs, qPrintable(QString::number(took)));
        } else {
            // The marker was cut between two pieces.
            QCOMPARE(message, QStringLiteral("Device did not respond to parameter request."));
            QCOMPARE(log.messages(QStringLiteral("WARNING ")),
                     QStringList{QStringLiteral("Timeout: device did not respond within 3 seconds.")});
        }
        QCOMPARE(infos.size(), 1);
        qInfo("%s answer: \"%s\" after %lld ms", qPrintable(size), qPrintable(message), took);
    }
    // Whichever way the request ended, the worker must have left its waiting state.
    QVERIFY(!worker->isAwaitingReply());

    // The worker goes on: the next device's settings arrive as usual.
    const int arrivedBefore = int(arrived.size());
    QMetaObject::invokeMethod(worker, "JsonSendGet", Qt::QueuedConnection, Q_ARG(QString, healthy));
    QTRY_COMPARE_WITH_TIMEOUT(int(arrived.size()), arrivedBefore + 1, Faults::answerTimeoutMs);
    // These are the values given to the healthy device at the start, so the data comes from its
    // answer and not from leftovers of the big one.
    const JsonData data = arrived.last().first().value<JsonData>();
    QCOMPARE(data.netmask, QStringLiteral("255.255.255.0"));
    QCOMPARE(data.gateway, QStringLiteral("10.232.0.254"));
    QCOMPARE(data.ipMode, 0);
}

void tst_LabFaults::closingTheWindow_data()
{
    QTest::addColumn<QString>("setupOf");  // the OrvelDevs device whose settings are asked for, or none
    QTest::addColumn<bool>("stuckConnection");
    QTest::addColumn<bool>("acceptDialog");  // and wait for the config.set answer
    QTest::addColumn<int>("limitMs");
    // A limit of 1000 ms lies well below the shortest answer time-out of 3000 ms, so a shut-down
    // that sat out a pending answer would fail.
    QTest::addRow("during a search") << QString() << false << false << Faults::connectWaitMs;
    QTest::addRow("during a pending config.get") << device(141) << false << false << Faults::connectWaitMs;
    QTest::addRow("during a pending config.set") << device(146) << false << true << Faults::connectWaitMs;
    // The worker thread is blocked in its connection wait and is joined when that ends.
    QTest::addRow("during the connection wait") << device(142) << true << false << Faults::connectWaitMs + 500;
}

void tst_LabFaults::closingTheWindow()
{
    QFETCH(QString, setupOf);
    QFETCH(bool, stuckConnection);
    QFETCH(bool, acceptDialog);
    QFETCH(int, limitMs);
    const QStringList everyDevice = sorted({device(141), device(142), device(143), device(144), device(145), device(146)});
    Simulator simulator;
    // Device 141 is silent to requests, while 146 is silent only to the set request, so its
    // settings can still arrive and its dialog can open.
    QVERIFY(simulator.start({QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,fault=rpc-silent").arg(device(141)),
                             QStringLiteral("--device"), QStringLiteral("family=orvel,ip=") + device(142),
                             QStringLiteral("--device"), QStringLiteral("family=old,ip=") + device(143),
                             QStringLiteral("--device"), QStringLiteral("family=new,ip=") + device(144),
                             QStringLiteral("--device"), QStringLiteral("family=tavik,ip=") + device(145),
                             QStringLiteral("--device"), QStringLiteral("family=orvel,ip=%1,fault=rpc-silent@set").arg(device(146))}));
    Faults::WorkstationGuard guard;
    // A /32 route is more specific than the route to the device range, so only this one device is
    // sent the wrong way.
    if (stuckConnection) {
        // Its SYN waits for a neighbour that never answers, so the connection
        // wait runs its full length; discovery replies still come in.
        QVERIFY(Faults::ip({QStringLiteral("route"), QStringLiteral("add"), setupOf + QStringLiteral("/32"), QStringLiteral("via"),
                            QStringLiteral("10.231.0.77")}));
    }
    // Runs before the workstation guard and on early returns too, so the extra route does not
    // reach the next row.
    const auto dropRoute = qScopeGuard([&] {
        if (stuckConnection)
            Faults::ip({QStringLiteral("route"), QStringLiteral("del"), setupOf + QStringLiteral("/32")});
    });

    // Later checks use the difference from this number: four more with the window open, none more
    // after it is deleted.
    const int threadsBefore = threadCount();
    BoxWatcher boxes;
    // On the heap, so that its destruction can be timed and checked within the test.
    auto *window = new MainWindow;
    window->show();
    QTRY_COMPARE_WITH_TIMEOUT(unique(rowAddresses(*window)), everyDevice, Faults::answerTimeoutMs);
    QCOMPARE(threadCount(), threadsBefore + 4);
    if (!setupOf.isEmpty()) {
        LogCapture asking;
        QTreeWidget *tree = window->findChild<QTreeWidget *>(QStringLiteral("treeResults"));
        tree->setCurrentItem(tree->findItems(setupOf, Qt::MatchExactly, 0).value(0));
        QTest::mouseClick(button(*window, "pushSetup"), Qt::LeftButton);
        // Waits until the worker has really reached the state under test. Closing right after the
        // click could end the window before the request or the connection had begun.
        if (stuckConnection)
            QTRY_VERIFY_WITH_TIMEOUT(synSentTo(QHostAddress(setupOf), 2353), Faults::answerTimeoutMs);
        else
            QTRY_COMPARE_WITH_TIMEOUT(asking.messages(QStringLiteral("  INFO  ")).value(0),
                                      QStringLiteral("Config.get request sent to \"%1\" . Waiting for response in readyRead...")
                                          .arg(setupOf),
                                      Faults::answerTimeoutMs);
        if (acceptDialog) {
            // Assigned anew inside the condition at each poll, since the dialog appears only after
            // the settings have arrived.
            OrvelDevsSetupDlg *dialog = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((dialog = window->findChild<OrvelDevsSetupDlg *>()) && dialog->isVisible(),
                                     Faults::answerTimeoutMs);
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(asking.messages(QStringLiteral(" DEBUG  "))
                                         .contains(QStringLiteral("Configuration update request sent to \"%1\"").arg(setupOf)),
                                     Faults::answerTimeoutMs);
        }
    }

    // Started only now, so the first message captured has to be the one that opens the shut-down.
    LogCapture shutdown;
    QElapsedTimer closing;
    // Covers both close() and the destructor, so it does not matter in which of them the threads
    // are joined.
    closing.start();
    window->close();
    delete window;
    const qint64 took = closing.elapsed();
    const QStringList messages = shutdown.messages();
    qInfo("closing %s took %lld ms", QTest::currentDataTag(), took);
    QVERIFY2(took < limitMs, qPrintable(QStringLiteral("closing took %1 ms").arg(took)));
    // Every worker thread has ended.
    QTRY_COMPARE_WITH_TIMEOUT(threadCount(), threadsBefore, 1000);

    QCOMPARE(messages.value(0), QStringLiteral("Shutdown."));
    // The closing of the sockets must be the last thing logged. On an empty list value() returns
    // an empty string, so the comparison fails instead of reading out of range.
    QCOMPARE(messages.value(messages.size() - 1), Faults::socketsClosed);
    QCOMPARE(count(messages, Faults::socketsClosed), 4);
    QStringList expectedWarnings;
    // The quotation marks belong to the logged text. The interrupted connection wait is the one
    // case in which a warning is expected.
    if (stuckConnection)
        expectedWarnings << QStringLiteral("\"Connection error:Socket operation timed out\"");
    // Cut to the length of the earlier snapshot, so lines logged since then are left out. In a
    // line the level takes characters 20 to 27, and the text starts at 29, after one separator.
    QStringList warnings;
    for (const QString &line : shutdown.lines().mid(0, messages.size()))
        if (line.mid(20, 8) == QStringLiteral("WARNING "))
            warnings << line.mid(29);
    QCOMPARE(warnings, expectedWarnings);
    // A report from a worker that ended with the window must not open a box later.
    QTest::qWait(Faults::settleMs);
    QCOMPARE(boxes.texts, QStringList());
}

// Creates the QApplication that the widgets need. The class is declared in a .cpp with Q_OBJECT,
// so its generated moc file has to be included after it.
QTEST_MAIN(tst_LabFaults)
#include "tst_labfaults.moc"
