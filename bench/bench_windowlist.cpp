#include "benchlab.h"
#include "logcapture.h"
#include "logger.h"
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

namespace {

constexpr int perFamily = 5000;  // new and Tavik devices: 10,000 records
constexpr int records = 2 * perFamily;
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

} // namespace

// 10,000 records into the program's window (sorting on), through the real
// path: the workers' queued dataReady, controller, manager, the window's own
// row code. The main thread is held until every record waits in its queue,
// then the queue and one paint are timed. Against the same rows, in the same
// order, added to a bare QTreeWidget of the same size with the same sorting.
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
};

void bench_WindowList::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
    QVERIFY(BenchLab::startSimulator(simulator, {
        QStringLiteral("--quiet"),
        QStringLiteral("--generate"), QStringLiteral("new:%1:10.232.0.1").arg(perFamily),
        QStringLiteral("--generate"), QStringLiteral("tavik:%1:10.232.0.1").arg(perFamily),
    }));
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
        while (foundLines(log) < records && wait.elapsed() < 20000)
            QThread::msleep(50);
        QCOMPARE(foundLines(log), records);
        QThread::msleep(100);  // the last emission follows its log line
        QCOMPARE(tree->topLevelItemCount(), 0);

        QElapsedTimer clock;
        clock.start();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        ms << double(clock.nsecsElapsed()) / 1e6;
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
        window.resize(595, 195);
        tree->setSortingEnabled(true);
        tree->sortByColumn(0, Qt::DescendingOrder);  // the window's first-run order
        window.show();
        QCoreApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        for (const Row &row : std::as_const(arrivalOrder)) {
            auto *item = new QTreeWidgetItem;
            for (int c = 0; c < 5; ++c)
                item->setText(c, row.at(c));
            tree->addTopLevelItem(item);
        }
        QCoreApplication::processEvents();
        ms << double(clock.nsecsElapsed()) / 1e6;
        QCOMPARE(tree->topLevelItemCount(), records);
    }
    std::printf("bare tree: %d records in %s ms\n", records, qPrintable(QString::number(BenchLab::median(ms))));
    QTest::setBenchmarkResult(BenchLab::median(ms), QTest::WalltimeMilliseconds);
}

QTEST_MAIN(bench_WindowList)
#include "bench_windowlist.moc"
