#include "lab.h"
#include "logger.h"
#include "shownwindow.h"
#include "simulator.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

namespace {

using Window = ShownWindow;

// A search lasts 8 s: room for the two or three a step waits for.
constexpr int searchesMs = 45000;

const QRegularExpression clockTime(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));

QCheckBox *keepSearching(const Window &w)
{
    return w.child<QCheckBox>("checkKeepSearching");
}

bool isBold(const QTreeWidgetItem *row)
{
    return row && row->font(0).bold() && row->font(4).bold();
}

bool isGrey(const Window &w, const QTreeWidgetItem *row)
{
    const QColor grey = w.tree()->palette().color(QPalette::Disabled, QPalette::Text);
    return row && row->foreground(0).color() == grey && row->foreground(2).color() == grey;
}

bool isPlain(const QTreeWidgetItem *row)
{
    return row && !row->font(0).bold() && !row->data(0, Qt::ForegroundRole).isValid()
           && !row->data(0, Qt::ToolTipRole).isValid();
}

} // namespace

// "Keep searching" in the window, against the simulator, which gains and
// loses a device while the window watches.
class tst_KeepSearching : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void offByDefault();
    void watching();

private:
    Simulator simulator;
};

void tst_KeepSearching::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini"));
    Logger::init();
    QVERIFY2(simulator.start({
                 QStringLiteral("--control"),
                 QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.2.3,name=Model-A,serial=1234,fw=1.07"),
                 QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.2.4,name=Pump,serial=42,fw=1.a,mac=00:1a:2b:3c:4d:5f"),
             }),
             qPrintable(simulator.errors()));
}

void tst_KeepSearching::cleanupTestCase()
{
    simulator.stop();
}

// The first run searches once, as the window always has.
void tst_KeepSearching::offByDefault()
{
    Window w;
    QVERIFY(keepSearching(w));
    QVERIFY(!keepSearching(w)->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(!w.searching(), searchesMs);
    QCOMPARE(w.tree()->topLevelItemCount(), 2);
    QCOMPARE(w.count(), QStringLiteral("2 devices"));
    QTest::qWait(1000);
    QVERIFY(!w.searching());
}

void tst_KeepSearching::watching()
{
    Window w;
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 2, searchesMs);
    keepSearching(w)->click();
    QVERIFY(QSettings(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini"),
                      QSettings::IniFormat)
                .value(QStringLiteral("MainWindow/keepSearching"))
                .toBool());
    QTreeWidgetItem *model = w.rowOf(QStringLiteral("10.232.2.3"));
    QTreeWidgetItem *pump = w.rowOf(QStringLiteral("10.232.2.4"));
    QVERIFY(isPlain(model));
    QVERIFY(isPlain(pump));

    // Plugged in while the window watches: one row, marked, the time it came.
    QVERIFY(simulator.control(QStringLiteral("add family=orvel,ip=10.232.2.9,name=Valve,serial=43,fw=1.a,mac=00:1a:2b:3c:4d:60")));
    QTRY_VERIFY_WITH_TIMEOUT(w.rowOf(QStringLiteral("10.232.2.9")), searchesMs);
    QTreeWidgetItem *valve = w.rowOf(QStringLiteral("10.232.2.9"));
    QVERIFY(isBold(valve));
    QVERIFY(valve->toolTip(1).startsWith(QStringLiteral("New: first heard at ")));
    QVERIFY(clockTime.match(valve->toolTip(1)).hasMatch());
    QCOMPARE(w.count(), QStringLiteral("3 devices, 1 new"));
    // The rows of the devices there before are the same rows, unmarked.
    QCOMPARE(w.rowOf(QStringLiteral("10.232.2.3")), model);
    QCOMPARE(w.rowOf(QStringLiteral("10.232.2.4")), pump);
    QVERIFY(isPlain(model));
    QVERIFY(w.searching());

    // Seen, it is one of the others.
    w.tree()->setCurrentItem(valve);
    QVERIFY(isPlain(valve));
    QCOMPARE(w.count(), QStringLiteral("3 devices"));

    // Unplugged: greyed after two searches without it, still listed.
    QVERIFY(simulator.control(QStringLiteral("remove tavik 10.232.2.3")));
    QTRY_VERIFY_WITH_TIMEOUT(isGrey(w, model), searchesMs);
    QCOMPARE(w.rowOf(QStringLiteral("10.232.2.3")), model);
    QVERIFY(model->toolTip(0).startsWith(QStringLiteral("Not heard since ")));
    const QString lastHeard = clockTime.match(model->toolTip(0)).captured();
    QVERIFY(!lastHeard.isEmpty());
    QCOMPARE(w.count(), QStringLiteral("3 devices, 1 not heard since %1").arg(lastHeard));
    QCOMPARE(w.tree()->topLevelItemCount(), 3);

    // Plugged in again: back to normal.
    QVERIFY(simulator.control(QStringLiteral("add family=tavik,ip=10.232.2.3,name=Model-A,serial=1234,fw=1.07")));
    QTRY_VERIFY_WITH_TIMEOUT(isPlain(model), searchesMs);
    QCOMPARE(w.count(), QStringLiteral("3 devices"));

    // The filter works on the kept rows as on any.
    w.filter()->setText(QStringLiteral("valve"));
    QTRY_COMPARE(w.count(), QStringLiteral("1 of 3 devices"));
    w.filter()->clear();

    // Off: the running search is the last, then the window behaves as
    // without it: Search clears the list.
    keepSearching(w)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!w.searching(), searchesMs);
    QTest::qWait(1000);
    QVERIFY(!w.searching());
    QVERIFY(isPlain(w.rowOf(QStringLiteral("10.232.2.9"))));
    w.search()->click();
    QCOMPARE(w.tree()->topLevelItemCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!w.searching(), searchesMs);
    QCOMPARE(w.tree()->topLevelItemCount(), 3);
    QCOMPARE(w.count(), QStringLiteral("3 devices"));
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_KeepSearching test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_keepsearching.moc"
