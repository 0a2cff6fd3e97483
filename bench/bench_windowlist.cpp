#include "benchlab.h"
#include "logcapture.h"
#include "mainwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <cstdio>

// Under valgrind --tool=callgrind --collect-atstart=no only the timed parts
// are counted, each round in a profile of its own; elsewhere these do nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define SKELVO_BENCH_COLLECT_START() CALLGRIND_TOGGLE_COLLECT
#define SKELVO_BENCH_COLLECT_END(name) \
    do { \
        CALLGRIND_TOGGLE_COLLECT; \
        CALLGRIND_DUMP_STATS_AT(name); \
    } while (false)
#define SKELVO_BENCH_DUMP(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define SKELVO_BENCH_DUMP(name)
#define SKELVO_BENCH_COLLECT_START()
#define SKELVO_BENCH_COLLECT_END(name)
#endif

namespace {

// New and Tavik devices, 5000 each: 10,000 records. SKELVO_BENCH_DEVICES
// gives a smaller burst, for a profile under valgrind, whose slow workers
// cannot keep 10,000 replies in their socket queues.
const int perFamily = qEnvironmentVariableIsSet("SKELVO_BENCH_DEVICES")
    ? qEnvironmentVariableIntValue("SKELVO_BENCH_DEVICES") : 5000;
const int records = 2 * perFamily;
constexpr int rounds = 3;

using Row = QStringList;

// The records of one search in the order the workers found them, with the
// texts the window showed for each.
QList<Row> rowsInArrivalOrder(const LogCapture &log, QTreeWidget *tree)
{
    QHash<QString, Row> byKey;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        Row row;
        for (int c = 0; c < 5; ++c)
            row << item->text(c);
        byKey.insert(row.at(0) + QLatin1Char('|') + row.at(1), row);
    }
    static const QRegularExpression found(QStringLiteral(R"re(^Found "(.*)" \| IP: "(.*)" \| SN:)re"));
    QList<Row> rows;
    for (const QString &message : log.messages()) {
        const QRegularExpressionMatch match = found.match(message);
        if (match.hasMatch())
            rows << byKey.value(match.captured(2) + QLatin1Char('|') + match.captured(1));
    }
    return rows;
}

int foundLines(const LogCapture &log)
{
    return int(log.messages().filter(QRegularExpression(QStringLiteral("^Found "))).size());
}

// Sees the list's viewport paint once it holds all the rows: both sides are
// timed until then.
class PaintWatch : public QObject
{
public:
    PaintWatch(QTreeWidget *tree, int rows)
        : tree(tree)
        , rows(rows)
    {
        tree->viewport()->installEventFilter(this);
    }

    bool painted() const { return done; }

    // Runs the event loop until the rows are painted (at most ten seconds).
    void waitForPaint()
    {
        QElapsedTimer limit;
        limit.start();
        while (!done && limit.elapsed() < 10000)
            QCoreApplication::processEvents();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && tree->topLevelItemCount() == rows)
            done = true;
        return false;
    }

private:
    QTreeWidget *tree;
    int rows;
    bool done = false;
};

} // namespace

// 10,000 records into the program's window (sorting on), through the real
// path: the workers' queued dataReady, controller, manager, the window's own
// row code. The main thread is held until every record waits in its queue,
// then the queue is timed until the list has painted all rows. Against the same
// rows, in the same order, added to a bare QTreeWidget of the same size with
// the same sorting, timed until it has painted them.
class bench_WindowList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void mainWindowList();
    void bareTreeWidget();

private:
    QTemporaryDir home;
    QProcess simulator;
    QList<Row> arrivalOrder;
    QSize windowSize;
};

void bench_WindowList::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(BenchLab::startWindowBench(home, simulator, perFamily));
}

void bench_WindowList::cleanupTestCase()
{
    simulator.terminate();
    simulator.waitForFinished(5000);
}

void bench_WindowList::mainWindowList()
{
    // Qt Test may call a measured function twice: the rounds run once.
    static QList<double> ms;
    if (!ms.isEmpty()) {
        QTest::setBenchmarkResult(BenchLab::median(ms), QTest::WalltimeMilliseconds);
        return;
    }
    const LogCapture firstSearchLog;
    MainWindow window;  // its first search starts here
    window.show();
    QTreeWidget *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    QVERIFY(tree && tree->isSortingEnabled());
    windowSize = window.size();

    for (int round = 0; round < rounds; ++round) {
        LogCapture log = firstSearchLog;
        if (round > 0) {
            window.findChild<QPushButton *>(QStringLiteral("pushStop"))->click();
            log = LogCapture();
            window.findChild<QPushButton *>(QStringLiteral("pushSearch"))->click();
        }
        QCOMPARE(BenchLab::waitForProbesAnswered(simulator, {QStringLiteral("new"), QStringLiteral("tavik")}), records);
        QElapsedTimer wait;
        wait.start();
        while (foundLines(log) < records && wait.elapsed() < 120000)
            QThread::msleep(50);
        QCOMPARE(foundLines(log), records);
        QThread::msleep(1000);  // the last emission follows its log line (slowly under valgrind)
        QCOMPARE(tree->topLevelItemCount(), 0);

        PaintWatch watch(tree, records);
        QElapsedTimer clock;
        clock.start();
        SKELVO_BENCH_COLLECT_START();
        QCoreApplication::sendPostedEvents();
        SKELVO_BENCH_DUMP("main window: records");
        watch.waitForPaint();
        SKELVO_BENCH_COLLECT_END("main window: sort and paint");
        ms << double(clock.nsecsElapsed()) / 1e6;
        QVERIFY(watch.painted());
        QCOMPARE(tree->topLevelItemCount(), records);
        if (round == 0)
            arrivalOrder = rowsInArrivalOrder(log, tree);
    }
    QCOMPARE(arrivalOrder.size(), records);
    std::printf("main window: %d records in %s ms\n", records, qPrintable(QString::number(BenchLab::median(ms))));
    QTest::setBenchmarkResult(BenchLab::median(ms), QTest::WalltimeMilliseconds);
}

void bench_WindowList::bareTreeWidget()
{
    QVERIFY2(arrivalOrder.size() == records, "needs the rows of mainWindowList");
    static QList<double> ms;
    if (!ms.isEmpty()) {
        QTest::setBenchmarkResult(BenchLab::median(ms), QTest::WalltimeMilliseconds);
        return;
    }
    for (int round = 0; round < rounds; ++round) {
        QMainWindow window;
        auto *tree = new QTreeWidget;
        tree->setRootIsDecorated(false);
        tree->setHeaderLabels({QStringLiteral("IP address"), QStringLiteral("Name"), QStringLiteral("Serial number"),
                               QStringLiteral("Firmware version"), QStringLiteral("MAC address")});
        window.setCentralWidget(tree);
        window.resize(windowSize);  // the program's window as it opened
        tree->setSortingEnabled(true);
        tree->sortByColumn(0, Qt::DescendingOrder);  // the window's first-run order
        window.show();
        QCoreApplication::processEvents();

        PaintWatch watch(tree, records);
        QElapsedTimer clock;
        clock.start();
        SKELVO_BENCH_COLLECT_START();
        for (const Row &row : std::as_const(arrivalOrder)) {
            auto *item = new QTreeWidgetItem;
            for (int c = 0; c < 5; ++c)
                item->setText(c, row.at(c));
            tree->addTopLevelItem(item);
        }
        SKELVO_BENCH_DUMP("bare tree: records");
        watch.waitForPaint();
        SKELVO_BENCH_COLLECT_END("bare tree: sort and paint");
        ms << double(clock.nsecsElapsed()) / 1e6;
        QVERIFY(watch.painted());
        QCOMPARE(tree->topLevelItemCount(), records);
    }
    std::printf("bare tree: %d records in %s ms\n", records, qPrintable(QString::number(BenchLab::median(ms))));
    QTest::setBenchmarkResult(BenchLab::median(ms), QTest::WalltimeMilliseconds);
}

QTEST_MAIN(bench_WindowList)
#include "bench_windowlist.moc"
