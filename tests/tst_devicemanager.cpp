/*
 * Drives a DeviceManager with TestController families, each with a worker on its own thread, and
 * checks what reaches the workers, the signals and the log. Calls to the manager are made on the
 * test's thread and handled by the workers later, so results are awaited with the QTRY macros
 * before anything is compared. BusyWorker blocks one worker to show how the others fare meanwhile.
 * Some tests compare the whole log, so an added or reworded log line can break them.
 */
#include "devicemanager.h"
#include "lab.h"
#include "logcapture.h"
#include "logger.h"
#include "testfamily.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <limits>

namespace {
constexpr quint16 probePort = 47002;

// Records the order in which a manager's signals arrive.
struct SignalOrder
{
    // The connections have no context object and capture this, so the recorder must stay where it
    // is and be alive whenever its manager emits. The slots run directly at the emission, which
    // makes the list the true order.
    explicit SignalOrder(DeviceManager &manager)
    {
        QObject::connect(&manager, &DeviceManager::startAll, [this] { events.append(QStringLiteral("startAll")); });
        QObject::connect(&manager, &DeviceManager::stopAll, [this] { events.append(QStringLiteral("stopAll")); });
        QObject::connect(&manager, &DeviceManager::searchEnded, [this] {
            events.append(QStringLiteral("searchEnded"));
            endedAfterMs = clock.elapsed();
        });
        clock.start();
    }
    QStringList events;
    QElapsedTimer clock;
    // Stays -1 until searchEnded arrives. Times count from the construction of this object, not
    // from startSearch().
    qint64 endedAfterMs = -1;
};

// Keeps a worker's thread busy, as an OrvelDevs setup does while it waits
// for its connection, until released.
class BusyWorker
{
public:
    explicit BusyWorker(TestWorker *worker)
    {
        // Queued, so it blocks the worker's thread and not the caller. Whatever the manager posts
        // to this worker afterwards waits behind it in the event queue.
        QMetaObject::invokeMethod(worker, [this] { gate.acquire(); }, Qt::QueuedConnection);
    }
    ~BusyWorker() { release(); }
    // May be called more than once: the flag makes sure that an explicit call followed by the
    // destructor releases a single permit.
    void release()
    {
        if (!released)
            gate.release();
        released = true;
    }

private:
    QSemaphore gate;
    bool released = false;
};

// Types may repeat, and the result is in the order of the types given. The workers are destroyed
// with the manager, so don't use the pointers after that.
QList<TestController *> addFamilies(DeviceManager &manager, const QList<int> &types, bool opensSockets)
{
    QList<TestController *> controllers;
    for (int type : types) {
        auto *controller = new TestController(type, probePort);
        // Set before addController(), which starts the worker's thread; later this plain write
        // would race with that thread.
        controller->testWorker()->opensSockets = opensSockets;
        manager.addController(controller);
        controllers.append(controller);
    }
    return controllers;
}
} // namespace

class tst_DeviceManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void addControllerStartsThreadsAndRelaysRecords();
    void startAndStopReachEveryWorker();
    void everyFamilyOpensBeforeTheFirstProbe();
    void startWaitsForNoFamily_data();
    void startWaitsForNoFamily();
    void stopWhileOpening();
    void destroyedWhileOpening();
    void searchTiming();
    void openSetupRoutesByType_data();
    void openSetupRoutesByType();
    void destructionLogsShutdownFirstAndJoins();
};

void tst_DeviceManager::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    // Qt builds its default settings and application data paths from these two names, so they are
    // set before the logger starts.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
}

void tst_DeviceManager::addControllerStartsThreadsAndRelaysRecords()
{
    DeviceManager manager;
    manager.addController(nullptr);  // ignored
    const QList<TestController *> controllers = addFamilies(manager, {0, 1}, false);
    for (TestController *c : controllers) {
        QVERIFY(c->workerThread() && c->workerThread()->isRunning());
        QCOMPARE(c->testWorker()->thread(), c->workerThread());
    }

    // The records come from two worker threads and reach the spy through the test's event loop,
    // which QTRY_COMPARE keeps running. Two workers with two reports each make four.
    QSignalSpy records(&manager, &DeviceManager::dataReady);
    for (int i = 0; i < 2; ++i) {
        TestWorker *worker = controllers.at(i)->testWorker();
        BaseDeviceInfo info;
        info.deviceType = i;
        info.ipAddress = QStringLiteral("10.232.0.%1").arg(i + 1);
        // Twice: the manager passes every record on, no de-duplication.
        QMetaObject::invokeMethod(worker, [worker, info] { worker->reportDevice(info); worker->reportDevice(info); });
    }
    QTRY_COMPARE(records.size(), 4);
    QStringList addresses;
    for (const QList<QVariant> &args : records)
        addresses.append(args.first().value<BaseDeviceInfo>().ipAddress);
    // The order in which two threads deliver isn't fixed, so the addresses are sorted before the
    // comparison.
    addresses.sort();
    QCOMPARE(addresses, (QStringList{QStringLiteral("10.232.0.1"), QStringLiteral("10.232.0.1"),
                                     QStringLiteral("10.232.0.2"), QStringLiteral("10.232.0.2")}));
}

void tst_DeviceManager::startAndStopReachEveryWorker()
{
    LogCapture log;
    DeviceManager manager;
    const QList<TestController *> controllers = addFamilies(manager, {0, 1, 2, 3}, false);
    manager.startSearch();
    manager.startSearch();  // a restart reaches every worker again
    // Each call counts, with no merging of the two starts. The counters are atomic because the
    // workers raise them on their own threads.
    for (TestController *c : controllers)
        QTRY_COMPARE(c->testWorker()->startCount.loadAcquire(), 2);
    manager.stopSearch();
    manager.stopSearch();  // while idle: still logged and passed on
    for (TestController *c : controllers)
        QTRY_COMPARE(c->testWorker()->stopCount.loadAcquire(), 2);
    // With opensSockets off the workers add no lines, so the whole log can be compared. "stoped"
    // is the spelling that is logged and must be matched as it is.
    QCOMPARE(log.messages(), (QStringList{QStringLiteral("Search started."), QStringLiteral("Search started."),
                                          QStringLiteral("Search stoped."), QStringLiteral("Search stoped.")}));
}

void tst_DeviceManager::everyFamilyOpensBeforeTheFirstProbe()
{
    LogCapture log;
    DeviceManager manager;
    const QList<TestController *> controllers = addFamilies(manager, {0, 1, 2, 3}, true);
    // The second round shows that a restart opens sockets ahead again and doesn't probe from those
    // of the first search.
    for (int search = 1; search <= 2; ++search) {
        manager.startSearch();
        for (TestController *c : controllers)
            QTRY_COMPARE(c->testWorker()->startCount.loadAcquire(), search);
        // Start values at the far ends, so the first worker replaces both. The test holds if even
        // the last family to open did so before the first one to probe.
        int lastOpened = 0;
        int firstStarted = std::numeric_limits<int>::max();
        for (TestController *c : controllers) {
            const TestWorker *worker = c->testWorker();
            // Keep these reads after the wait on startCount: the relaxed loads and the plain
            // probedFromAhead rely on its acquire load having seen the worker's count.
            QCOMPARE(worker->aheadCount.loadRelaxed(), search);
            QVERIFY(worker->probedFromAhead);
            lastOpened = qMax(lastOpened, worker->openedAheadAt.loadRelaxed());
            firstStarted = qMin(firstStarted, worker->startedAt.loadRelaxed());
        }
        QVERIFY2(lastOpened < firstStarted, qPrintable(QStringLiteral("last opened at step %1, first started at %2")
                                                           .arg(lastOpened).arg(firstStarted)));
    }
    // Opening ahead says nothing of its own: the search's lines and the
    // probes, as before.
    QCOMPARE(log.messages().count(QStringLiteral("Search started.")), 2);
    // Four families in two searches send eight probes.
    QCOMPARE(log.messages().filter(QStringLiteral("Sent ")).size(), 8);
}

void tst_DeviceManager::startWaitsForNoFamily_data()
{
    QTest::addColumn<int>("starts");
    QTest::addRow("one search") << 1;
    QTest::addRow("Search again at once") << 2;
}

// A family busy elsewhere (an OrvelDevs setup waiting for its connection)
// holds up neither the window's thread nor, beyond a short wait, the other
// families, whose sockets are all open before their first probe.
void tst_DeviceManager::startWaitsForNoFamily()
{
    QFETCH(int, starts);
    LogCapture log;
    DeviceManager manager;
    const QList<TestController *> controllers = addFamilies(manager, {0, 1, 2, 3}, true);
    // Declared after the manager and so destroyed before it. If a check fails and the test returns
    // early, the worker is released first and the manager can still join its thread.
    BusyWorker busy(controllers.last()->testWorker());

    // The limit equals the longest time the families wait for one another, so a startSearch() that
    // sat through that wait on this thread would exceed it.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < starts; ++i)
        manager.startSearch();
    // The families wait for one another up to 250 ms, on their own threads.
    QVERIFY2(clock.elapsed() < 250, qPrintable(QStringLiteral("startSearch took %1 ms").arg(clock.elapsed())));

    // The last family is the busy one; only the first three can start now.
    const QList<TestController *> free = controllers.mid(0, 3);
    for (TestController *c : free)
        QTRY_COMPARE(c->testWorker()->startCount.loadAcquire(), starts);
    int lastOpened = 0;
    int firstStarted = std::numeric_limits<int>::max();
    for (TestController *c : free) {
        lastOpened = qMax(lastOpened, c->testWorker()->openedAheadAt.loadRelaxed());
        firstStarted = qMin(firstStarted, c->testWorker()->startedAt.loadRelaxed());
    }
    // Checked for a single search only: a worker keeps one step number for each event, not one per
    // search, so after two starts the numbers needn't belong to the same search.
    if (starts == 1)
        QVERIFY2(lastOpened < firstStarted, qPrintable(QStringLiteral("last opened at step %1, first started at %2")
                                                           .arg(lastOpened).arg(firstStarted)));
    // Once free, the busy family opens and probes too.
    TestWorker *late = controllers.last()->testWorker();
    // Has to be read before release(): it shows that the other three went ahead while this one had
    // not begun. Afterwards its queued starts all run, so two starts give 4 * 2 = 8 probes.
    QCOMPARE(late->startCount.loadAcquire(), 0);
    busy.release();
    QTRY_COMPARE(late->startCount.loadAcquire(), starts);
    QTRY_COMPARE(log.messages().filter(QStringLiteral("Sent ")).size(), 4 * starts);
    QCOMPARE(log.messages().count(QStringLiteral("Search started.")), starts);
}

// Stop, or the window closed, while a family is still busy and the others
// wait for it: every family ends with its sockets closed, and a search
// after it runs as any other.
void tst_DeviceManager::stopWhileOpening()
{
    LogCapture log;
    DeviceManager manager;
    const QList<TestController *> controllers = addFamilies(manager, {0, 1, 2, 3}, true);
    {
        // Start and stop are both posted while the last worker is blocked. The end of this scope
        // releases it, and it then handles them in that order.
        BusyWorker busy(controllers.last()->testWorker());
        manager.startSearch();
        manager.stopSearch();
    }
    for (TestController *c : controllers) {
        // Only the stop is awaited: the start was queued ahead of it, so it must have been handled
        // by then.
        QTRY_COMPARE(c->testWorker()->stopCount.loadAcquire(), 1);
        QCOMPARE(c->testWorker()->startCount.loadAcquire(), 1);
    }
    QTRY_COMPARE(log.messages().count(QStringLiteral("All sockets closed and scheduled for deletion.")), 4);
    manager.startSearch();
    for (TestController *c : controllers)
        QTRY_COMPARE(c->testWorker()->startCount.loadAcquire(), 2);
    // Four probes of the stopped search and four of the new one: a stop during opening doesn't
    // swallow the probes.
    QTRY_COMPARE(log.messages().filter(QStringLiteral("Sent ")).size(), 8);
}

void tst_DeviceManager::destroyedWhileOpening()
{
    LogCapture log;
    // The count is static and shared by the tests, so it starts from zero here.
    TestWorker::destroyedCount = 0;
    auto *manager = new DeviceManager;
    const QList<TestController *> controllers = addFamilies(*manager, {0, 1, 2, 3}, true);
    {
        // The scope must end before the delete below: the manager joins its threads, and a worker
        // still held at the gate would never finish.
        BusyWorker busy(controllers.last()->testWorker());
        manager->startSearch();
    }
    delete manager;
    // Read without waiting, since the destructor may return only after every worker is gone.
    QCOMPARE(TestWorker::destroyedCount.loadAcquire(), 4);
    QCOMPARE(log.messages().count(QStringLiteral("Shutdown.")), 1);
}

void tst_DeviceManager::searchTiming()
{
    // Three managers share one wait: a plain search that runs out, one
    // restarted 5000 ms in, and one stopped by the user.
    LogCapture log;
    DeviceManager plain, restarted, stopped;
    // These clocks start just before the searches, so the times measured can only come out
    // slightly too long and the lower bounds still hold. No controllers are added: the timing is
    // the manager's own.
    SignalOrder plainOrder(plain), restartedOrder(restarted), stoppedOrder(stopped);

    plain.startSearch();
    restarted.startSearch();
    stopped.startSearch();
    stopped.stopSearch();

    QTest::qWait(5000);
    restarted.startSearch();
    const qint64 restartAt = restartedOrder.clock.elapsed();

    // About 3000 ms of the 8000 are left at this point. The bound of 7900 below leaves 100 ms for
    // an early timer.
    QTRY_VERIFY_WITH_TIMEOUT(plainOrder.endedAfterMs >= 0, 9000);
    QVERIFY2(plainOrder.endedAfterMs >= 7900, qPrintable(QString::number(plainOrder.endedAfterMs)));
    QCOMPARE(restartedOrder.endedAfterMs, -1);  // the first 8000 ms no longer count

    // Restarted at 5000 ms, this search ends about 13000 ms after the beginning, which is 5000 ms
    // from here.
    QTRY_VERIFY_WITH_TIMEOUT(restartedOrder.endedAfterMs >= 0, 9000);
    QVERIFY2(restartedOrder.endedAfterMs - restartAt >= 7900,
             qPrintable(QString::number(restartedOrder.endedAfterMs - restartAt)));

    // When time runs out the workers are stopped first and the end is announced second. The search
    // stopped by hand never gets searchEnded, although its 8000 ms have long passed by now.
    QCOMPARE(plainOrder.events, (QStringList{QStringLiteral("startAll"), QStringLiteral("stopAll"), QStringLiteral("searchEnded")}));
    QCOMPARE(restartedOrder.events, (QStringList{QStringLiteral("startAll"), QStringLiteral("startAll"),
                                                 QStringLiteral("stopAll"), QStringLiteral("searchEnded")}));
    QCOMPARE(stoppedOrder.events, (QStringList{QStringLiteral("startAll"), QStringLiteral("stopAll")}));

    const QStringList messages = log.messages();
    QCOMPARE(messages.count(QStringLiteral("Search ended.")), 2);  // one per manager that ran out
    // Two searches that ran out and one stopped by hand; the restart logs a start but no stop. The
    // four starts are one, two and one.
    QCOMPARE(messages.count(QStringLiteral("Search stoped.")), 3);
    QCOMPARE(messages.count(QStringLiteral("Search started.")), 4);
    // The stop line must follow each end line directly. value() gives an empty string past the
    // end, so an end line in last place fails the comparison instead of reading out of range.
    for (int i = 0; i < messages.size(); ++i) {
        if (messages.at(i) == QStringLiteral("Search ended."))
            QCOMPARE(messages.value(i + 1), QStringLiteral("Search stoped."));
    }
}

void tst_DeviceManager::openSetupRoutesByType_data()
{
    QTest::addColumn<int>("deviceType");
    // With the types 0, 1, 2, 3, 3 the index equals the type up to 3; index 4 is the second
    // controller of type 3.
    QTest::addColumn<int>("expectedController");  // index into the added list, -1 for none
    QTest::addRow("old protocol") << 0 << 0;
    QTest::addRow("new protocol") << 1 << 1;
    QTest::addRow("Tavik") << 2 << 2;
    QTest::addRow("OrvelDevs goes to the first of two with type 3") << 3 << 3;
    QTest::addRow("default record opens nothing") << -1 << -1;
    QTest::addRow("unknown type opens nothing") << 7 << -1;
}

void tst_DeviceManager::openSetupRoutesByType()
{
    QFETCH(int, deviceType);
    QFETCH(int, expectedController);
    DeviceManager manager;
    const QList<TestController *> controllers = addFamilies(manager, {0, 1, 2, 3, 3}, false);
    QWidget parent;
    BaseDeviceInfo info;
    info.deviceType = deviceType;
    info.serialNumber = QStringLiteral("1234");
    manager.openSetup(&parent, info);
    // Every controller is checked, not just the expected one, so a setup opened twice or by both
    // controllers of type 3 fails. With -1 no index matches and all must be empty.
    for (int i = 0; i < controllers.size(); ++i) {
        const TestController *c = controllers.at(i);
        if (i == expectedController) {
            QCOMPARE(c->setupRecords.size(), 1);
            QCOMPARE(c->setupParents.first(), &parent);
            QCOMPARE(c->setupRecords.first().serialNumber, QStringLiteral("1234"));
        } else {
            QCOMPARE(c->setupRecords.size(), 0);
        }
    }
}

void tst_DeviceManager::destructionLogsShutdownFirstAndJoins()
{
    LogCapture log;
    TestWorker::destroyedCount = 0;
    auto *manager = new DeviceManager;
    const QList<TestController *> controllers = addFamilies(*manager, {0, 1, 2, 3}, true);
    QSignalSpy stops(manager, &DeviceManager::stopAll);
    QSignalSpy ended(manager, &DeviceManager::searchEnded);
    // After the four probes the log holds exactly five lines, which mid(5) below cuts off. Without
    // the wait, a late "Sent" line could land in the tail.
    manager->startSearch();
    // Every worker has its socket open once its "Sent" line is there.
    QTRY_COMPARE(log.messages().filter(QStringLiteral("Sent ")).size(), 4);

    delete manager;
    QCOMPARE(TestWorker::destroyedCount.loadAcquire(), 4);  // every thread joined
    // Destruction is silent: it stops the workers without stopAll or searchEnded. The spies are
    // separate objects and can still be read once the manager is gone.
    QCOMPARE(stops.size(), 0);
    QCOMPARE(ended.size(), 0);
    const QStringList tail = log.messages().mid(5);  // after "Search started." and four "Sent"
    // "Shutdown." has to come before any worker closes its sockets. The four closing lines are
    // identical, so the order in which the threads finish doesn't matter.
    QCOMPARE(tail, (QStringList{QStringLiteral("Shutdown."),
                                QStringLiteral("All sockets closed and scheduled for deletion."),
                                QStringLiteral("All sockets closed and scheduled for deletion."),
                                QStringLiteral("All sockets closed and scheduled for deletion."),
                                QStringLiteral("All sockets closed and scheduled for deletion.")}));
}

// Creates a full QApplication, which the QWidget parent in openSetupRoutesByType() needs.
QTEST_MAIN(tst_DeviceManager)
#include "tst_devicemanager.moc"
