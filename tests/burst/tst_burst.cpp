#include "lab.h"
#include "logcapture.h"
#include "logger.h"
#include "mainwindow.h"
#include "simulator.h"
#include "speed.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

// How long the main thread went without running its event loop: a 1 ms
// precise timer that records the largest gap between two of its ticks.
class StallProbe : public QObject
{
public:
    StallProbe()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        // restart() returns the time since the previous tick and begins the next measurement in
        // one step, so a main thread blocked for 300 ms shows as a gap of at least 300 at the tick
        // that follows.
        connect(&timer, &QTimer::timeout, this, [this] {
            largestGap = qMax(largestGap, sinceTick.restart());
            ++ticks;
        });
        sinceTick.start();
        timer.start();
    }
    qint64 largestGapMs() const { return largestGap; }
    int tickCount() const { return ticks; }

private:
    QTimer timer;
    QElapsedTimer sinceTick;
    qint64 largestGap = 0;
    int ticks = 0;
};

} // namespace

class tst_Burst : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyDeviceOfABurstIsListed_data();
    void everyDeviceOfABurstIsListed();
};

void tst_Burst::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    // The names come before the path is asked for, since Qt builds AppDataLocation from them.
    // Removing the settings file keeps an earlier run from shaping the window.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini"));
    Logger::init();
}

void tst_Burst::everyDeviceOfABurstIsListed_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("devices");
    QTest::addColumn<QString>("foundPrefix");
    QTest::addColumn<int>("stallBoundMs");
    QTest::addRow("1000 new-protocol devices") << "new" << 1000 << "Found \"NEW-" << 250;
    QTest::addRow("5000 new-protocol devices") << "new" << 5000 << "Found \"NEW-" << 250;
}

// All devices answer one probe at the same moment: not one reply may be lost
// between the kernel and the list, and the window must keep reacting.
void tst_Burst::everyDeviceOfABurstIsListed()
{
    QFETCH(QString, family);
    QFETCH(int, devices);
    QFETCH(QString, foundPrefix);
    QFETCH(int, stallBoundMs);

    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--quiet"), QStringLiteral("--generate"),
                              QStringLiteral("%1:%2:%3").arg(family).arg(devices).arg(Lab::deviceAddress(1).toString())},
                             20000),
             qPrintable(simulator.errors()));
    QVERIFY(simulator.lines().first().startsWith(QStringLiteral("devsim ready: %1 devices").arg(devices)));
    const int afterReady = simulator.mark();

    const LogCapture log;
    QElapsedTimer clock;
    clock.start();
    MainWindow window;
    window.show();
    QTreeWidget *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    QVERIFY(tree);
    QVERIFY(tree->isSortingEnabled());

    int largestStall = 0;
    {
        StallProbe probe;
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), devices, 7000);
        // A fast machine may list the whole burst before the probe's first
        // tick; that tick then measures the time the burst took.
        QTRY_VERIFY_WITH_TIMEOUT(probe.tickCount() > 0, 1000);
        largestStall = int(probe.largestGapMs());
        std::printf("%s: %d rows after %lld ms; largest event-loop stall %d ms over %d ticks\n",
                    QTest::currentDataTag(), tree->topLevelItemCount(), clock.elapsed(), largestStall,
                    probe.tickCount());
    }

    // The simulator sent one reply per device to the window's probe.
    QTRY_VERIFY_WITH_TIMEOUT(!simulator.linesSince(afterReady).isEmpty(), 5000);
    const QString summary = simulator.linesSince(afterReady).first();
    const QRegularExpression summaryPattern(QStringLiteral(R"(^probe \S+ probe from 10\.231\.0\.1:\d+ to 255\.255\.255\.255: (\d+) replies, 0 silent$)"));
    const QRegularExpressionMatch match = summaryPattern.match(summary);
    QVERIFY2(match.hasMatch(), qPrintable(summary));
    QCOMPARE(match.captured(1).toInt(), devices);

    // Each device exactly once: its own address, no row twice, none missing.
    QSet<QString> expected;
    for (int i = 1; i <= devices; ++i)
        expected.insert(Lab::deviceAddress(i).toString());
    QSet<QString> listed;
    for (int row = 0; row < tree->topLevelItemCount(); ++row)
        listed.insert(tree->topLevelItem(row)->text(0));
    QCOMPARE(listed.size(), devices);
    QCOMPARE(listed, expected);

    const QStringList found = log.messages(QStringLiteral(" DEBUG  ")).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(foundPrefix)));
    QCOMPARE(found.size(), devices);

    // Still sorted after the burst, by the first column, descending.
    for (int row = 1; row < tree->topLevelItemCount(); ++row)
        QVERIFY(tree->topLevelItem(row - 1)->text(0) >= tree->topLevelItem(row)->text(0));

    QVERIFY2(largestStall < stallBoundMs * Speed::sanitizerFactor,
             qPrintable(QStringLiteral("the window stood still for %1 ms").arg(largestStall)));
}

QTEST_MAIN(tst_Burst)
#include "tst_burst.moc"
