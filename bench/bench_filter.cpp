#include "benchlab.h"
#include "mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <tuple>

namespace {

// New and Tavik devices, 5000 each: 10,000 rows, as in bench_windowlist.
constexpr int perFamily = 5000;
constexpr int records = 2 * perFamily;

// One step of typing into the filter: a character, or Backspace (0).
using Key = char;

// Narrowing by address key by key, widening back to every row, a name, and
// a single character typed and erased: every way a keystroke changes many rows.
QList<Key> keystrokes()
{
    QList<Key> keys;
    const auto type = [&keys](const char *text) {
        for (const char *c = text; *c; ++c)
            keys << *c;
    };
    const auto erase = [&keys](int count) {
        for (int i = 0; i < count; ++i)
            keys << Key(0);
    };
    type("10.232.1");
    erase(8);
    type("tavik ,4");
    erase(8);
    type("2");
    erase(1);
    return keys;
}

} // namespace

// With 10,000 rows in the program's window (found through the lab), each
// keystroke into the filter is timed from the key press until the window has
// been painted again (the list lays its rows out as it paints): all that the
// keystroke holds the main thread for. The slowest one is the result.
class bench_Filter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void filterKeystroke();

private:
    QTemporaryDir home;
    QProcess simulator;
};

void bench_Filter::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(BenchLab::startWindowBench(home, simulator, perFamily));
}

void bench_Filter::cleanupTestCase()
{
    simulator.terminate();
    simulator.waitForFinished(5000);
}

void bench_Filter::filterKeystroke()
{
    // Qt Test may call a measured function twice: the typing runs once.
    static double slowest = -1;
    if (slowest >= 0) {
        QTest::setBenchmarkResult(slowest, QTest::WalltimeMilliseconds);
        return;
    }
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    auto *filter = window.findChild<QLineEdit *>(QStringLiteral("lineFilter"));
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), records, 60000);
    window.findChild<QPushButton *>(QStringLiteral("pushStop"))->click();
    filter->setFocus();
    QCoreApplication::processEvents();

    QList<double> ms;
    QStringList shown;
    for (const Key &key : keystrokes()) {
        QElapsedTimer clock;
        clock.start();
        if (key)
            QTest::keyClick(filter, key);
        else
            QTest::keyClick(filter, Qt::Key_Backspace);
        window.repaint();
        ms << double(clock.nsecsElapsed()) / 1e6;
        QCoreApplication::processEvents();
        shown << QStringLiteral("%1 \"%2\"").arg(window.findChild<QLabel *>(QStringLiteral("labelCount"))->text(), filter->text());
    }
    QCOMPARE(filter->text(), QString());

    // For the record, not a goal: a whole search's rows arriving with the
    // event loop free, plain, through a filter and one row per device.
    auto *onePerDevice = window.findChild<QCheckBox *>(QStringLiteral("checkOnePerDevice"));
    for (const auto &[label, typed, grouped] : {std::make_tuple("plain", "", false), std::make_tuple("filtered", "tavik ,4", false),
                                                std::make_tuple("one row per device", "", true)}) {
        filter->setText(QString::fromLatin1(typed));
        onePerDevice->setChecked(grouped);
        window.findChild<QPushButton *>(QStringLiteral("pushSearch"))->click();
        QElapsedTimer arrival;
        arrival.start();
        QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), records, 60000);
        std::printf("search with %d rows arriving, %s: all listed after %lld ms\n", records, label, arrival.elapsed());
        window.findChild<QPushButton *>(QStringLiteral("pushStop"))->click();
    }
    onePerDevice->setChecked(false);
    const auto worst = std::max_element(ms.cbegin(), ms.cend());
    slowest = *worst;
    std::printf("filter: %d rows, %lld keystrokes, slowest %.2f ms (to %s), median %.2f ms\n", records,
                qlonglong(ms.size()), slowest, qPrintable(shown.at(worst - ms.cbegin())), BenchLab::median(ms));
    QTest::setBenchmarkResult(slowest, QTest::WalltimeMilliseconds);
}

QTEST_MAIN(bench_Filter)
#include "bench_filter.moc"
