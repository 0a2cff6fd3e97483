#include "assignaddressesdlg.h"
#include "benchlab.h"
#include "ipaddressedit.h"
#include "logcapture.h"
#include "devicemanager.h"
#include "familycontrollers.h"
#include "mainwindow.h"
#include "orveldevs/orveldevscontroller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

// How long the window's thread goes without running its event loop: while
// searches start back to back with the OrvelDevs worker waiting for a
// connection, while 5000 devices answer at once, and while "Assign
// addresses…" writes 250 devices and checks them afterwards.
namespace {

constexpr int backToBackSearches = 20;
constexpr int burstDevices = 5000;
constexpr int burstRounds = 5;
constexpr int assignTavik = 200;
constexpr int assignOrvel = 50;
// Searches of the check after the writes that are measured too.
constexpr int assignCheckMs = 20000;

// The largest gap between two ticks of a 1 ms timer on this thread.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [this] { largestGap = qMax(largestGap, sinceTick.restart()); });
        sinceTick.start();
        timer.start();
    }
    qint64 largestGapMs() const { return largestGap; }

private:
    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 largestGap = 0;
};

// The "Error" box of a setup that found no device is modal: it is closed as
// it opens, and counted.
class BoxCloser : public QObject
{
public:
    BoxCloser()
    {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                box->close();
                ++closed;
            }
        });
        timer.start();
    }
    int closed = 0;

private:
    QTimer timer;
};

} // namespace

class bench_Stall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void searchesBackToBack();
    void burst_data();
    void burst();
    void assignAddresses();

private:
    void runBurst();

    QTemporaryDir home;
    QProcess simulator;
    QList<double> listedMs;
    QList<double> stallMs;
};

void bench_Stall::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    startProgramLog();
}

// Searches started one after the other while an OrvelDevs setup waits for
// a device that never answers (an address of the workstation's network that
// nobody holds: its worker blocks in its connection for up to 1 s).
void bench_Stall::searchesBackToBack()
{
    DeviceManager manager;
    OrvelDevsController *orvel = nullptr;
    for (BaseDeviceController *controller : FamilyControllers::create()) {
        manager.addController(controller);
        if (auto *o = qobject_cast<OrvelDevsController *>(controller))
            orvel = o;
    }
    QVERIFY(orvel);
    QSignalSpy started(&manager, &DeviceManager::startAll);
    BoxCloser boxes;
    // One setup before the measured ones: the first "Error" box builds what
    // every box after it reuses.
    emit orvel->jsonSendGet(QStringLiteral("10.231.0.99"));
    QTRY_COMPARE_WITH_TIMEOUT(boxes.closed, 1, 10000);
    qint64 largest = 0;
    QList<qint64> stalls;
    for (int search = 0; search < backToBackSearches; ++search) {
        StallProbe probe;
        emit orvel->jsonSendGet(QStringLiteral("10.231.0.%1").arg(100 + search));
        QTest::qWait(50);
        QTimer::singleShot(0, &manager, [&manager] { manager.startSearch(); });
        QTRY_COMPARE_WITH_TIMEOUT(started.size(), search + 1, 5000);
        QTest::qWait(300);
        manager.stopSearch();
        // The setup's end: its "Error" box, before the next one begins.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.closed, search + 2, 10000);
        stalls << probe.largestGapMs();
        largest = qMax(largest, probe.largestGapMs());
    }
    QString each;
    for (qint64 stall : std::as_const(stalls))
        each += QStringLiteral(" %1").arg(stall);
    std::printf("searchesBackToBack: largest stall %lld ms over %d searches; each:%s\n", largest, backToBackSearches,
                qPrintable(each));
    QTest::setBenchmarkResult(double(largest), QTest::WalltimeMilliseconds);
}

// 5000 new-protocol devices answer the window's probe at once: from the
// search's start (the Search button) until every row is in the list, and
// the largest stall meanwhile.
void bench_Stall::burst_data()
{
    QTest::addColumn<bool>("stall");
    QTest::addRow("all rows listed") << false;
    QTest::addRow("largest stall") << true;
}

void bench_Stall::burst()
{
    QFETCH(bool, stall);
    // Both rows come from the same rounds.
    if (listedMs.isEmpty())
        runBurst();
    QVERIFY(!listedMs.isEmpty());
    const double result = BenchLab::median(stall ? stallMs : listedMs);
    std::printf("%s: %.0f ms (median of %d rounds)\n", QTest::currentDataTag(), result, int(listedMs.size()));
    QTest::setBenchmarkResult(result, QTest::WalltimeMilliseconds);
}

void bench_Stall::runBurst()
{
    QVERIFY(BenchLab::startSimulator(simulator, {QStringLiteral("--quiet"), QStringLiteral("--generate"),
                                                 QStringLiteral("new:%1:10.232.0.1").arg(burstDevices)}));
    QElapsedTimer clock;
    clock.start();
    MainWindow window;
    window.show();
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    auto *search = window.findChild<QPushButton *>(QStringLiteral("pushSearch"));
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("pushStop"));
    QVERIFY(tree && search && stop);
    qint64 allListedAt = -1;
    connect(tree->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        if (allListedAt < 0 && tree->topLevelItemCount() == burstDevices)
            allListedAt = clock.elapsed();
    });
    // The window's own first search, as it starts: not measured, as its
    // first paint and its pictures come with it.
    QTRY_VERIFY_WITH_TIMEOUT(allListedAt >= 0, 10000);
    for (int round = 0; round < burstRounds; ++round) {
        QTest::qWait(500);
        stop->click();
        StallProbe probe;
        allListedAt = -1;
        clock.restart();
        search->click();
        QTRY_VERIFY_WITH_TIMEOUT(allListedAt >= 0, 7000);
        // The rows' sort and paint, which follow in the next turns.
        QTest::qWait(100);
        listedMs << double(allListedAt);
        stallMs << double(probe.largestGapMs());
        std::printf("burst round %d: %d rows after %lld ms, largest stall %lld ms\n", round, burstDevices, allListedAt,
                    probe.largestGapMs());
    }
    std::printf("burst: largest stall of all rounds %.0f ms\n", *std::max_element(stallMs.begin(), stallMs.end()));
    simulator.kill();
    simulator.waitForFinished();
}

// 200 Tavik and 50 OrvelDevs devices given new addresses from the window's
// "Assign addresses…": the largest stall while they are written one after
// another and while the searches of the check afterwards run.
void bench_Stall::assignAddresses()
{
    QProcess devices;
    QVERIFY(BenchLab::startSimulator(devices, {QStringLiteral("--quiet"),
                                               QStringLiteral("--generate"), QStringLiteral("tavik:%1:10.232.1.1").arg(assignTavik),
                                               QStringLiteral("--generate"), QStringLiteral("orvel:%1:10.232.2.1").arg(assignOrvel)}));
    MainWindow window;
    window.show();
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    auto *stop = window.findChild<QPushButton *>(QStringLiteral("pushStop"));
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), assignTavik + assignOrvel, 10000);
    stop->click();
    tree->selectAll();
    window.findChild<QPushButton *>(QStringLiteral("pushAssign"))->click();
    AssignAddressesDlg *dialog = nullptr;
    QTRY_VERIFY((dialog = window.findChild<AssignAddressesDlg *>()) && dialog->isVisible());
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineFirst"))->setText(QStringLiteral("10.232.8.1"));
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->setText(QStringLiteral("255.255.224.0"));
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(QStringLiteral("10.232.0.1"));
    QElapsedTimer clock;
    clock.start();
    StallProbe probe;
    dialog->findChild<QPushButton *>(QStringLiteral("pushApply"))->click();
    const auto written = [dialog] {
        for (const AssignAddressesDlg::Row &row : dialog->rows()) {
            if (row.outcome == AssignAddressesDlg::Outcome::None || row.outcome == AssignAddressesDlg::Outcome::Writing)
                return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(written(), 120000);
    const qint64 writtenAt = clock.elapsed();
    int failed = 0;
    for (const AssignAddressesDlg::Row &row : dialog->rows())
        failed += row.outcome != AssignAddressesDlg::Outcome::Written;
    const qint64 writingStall = probe.largestGapMs();
    QTest::qWait(assignCheckMs);
    std::printf("assignAddresses: %d devices written in %lld ms (%d failed), largest stall %lld ms while writing, "
                "%lld ms with %d s of checking\n",
                assignTavik + assignOrvel, writtenAt, failed, writingStall, probe.largestGapMs(), assignCheckMs / 1000);
    QCOMPARE(failed, 0);
    dialog->close();
    devices.kill();
    devices.waitForFinished();
    QTest::setBenchmarkResult(double(probe.largestGapMs()), QTest::WalltimeMilliseconds);
}

// SKELVO_BENCH_SLOW_EVENTS=N prints every event of the main thread's loop that
// took N ms or more, with its receiver: where a stall came from.
class EventTimingApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (slowMs <= 0 || depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++depth;
        QElapsedTimer clock;
        clock.start();
        const bool result = QApplication::notify(receiver, event);
        --depth;
        if (clock.elapsed() >= slowMs)
            std::printf("slow event: %lld ms, type %d, receiver %s \"%s\"\n", clock.elapsed(), int(event->type()),
                        receiver->metaObject()->className(), qPrintable(receiver->objectName()));
        return result;
    }

private:
    const int slowMs = qEnvironmentVariableIntValue("SKELVO_BENCH_SLOW_EVENTS");
    int depth = 0;
};

int main(int argc, char *argv[])
{
    EventTimingApplication app(argc, argv);
    bench_Stall test;
    return QTest::qExec(&test, argc, argv);
}

#include "bench_stall.moc"
