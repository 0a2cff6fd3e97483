#include "devicelist.h"
#include "discoveryonlycontroller.h"
#include "familycontrollers.h"
#include "fifthfamily.h"
#include "lab.h"
#include "logger.h"
#include "new/newprotocolcontroller.h"
#include "old/oldprotocolcontroller.h"
#include "orveldevs/orveldevscontroller.h"
#include "recordwriter.h"
#include "shownwindow.h"
#include "simulator.h"
#include "tavik/tavikcontroller.h"

#include <QDialog>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

#include <typeinfo>

// A family added the way docs/architecture.md tells: a worker and one row of
// the family table (this test links a table with a fifth row), nothing in
// the window. The window runs it beside the four and lists its devices.
class tst_FifthFamily : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void tableHoldsTheFifthRow();
    void controllersInOrder();
    void windowListsTheFifthFamily();

private:
    Simulator simulator;
};

void tst_FifthFamily::initTestCase()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini"));
    Logger::init();
}

void tst_FifthFamily::cleanupTestCase()
{
    simulator.stop();
}

void tst_FifthFamily::cleanup()
{
    closeDialogs();
}

void tst_FifthFamily::tableHoldsTheFifthRow()
{
    // Else the program's own table was linked, and nothing below means much.
    QCOMPARE(Families::all().size(), Families::knownFamilies().size() + 1);
    QCOMPARE(Families::all().constLast().code, FifthFamily::code);
    QCOMPARE(RecordWriter::familyName(FifthFamily::code), QString(FifthFamily::name));
}

void tst_FifthFamily::controllersInOrder()
{
    const QList<BaseDeviceController *> controllers = FamilyControllers::create();
    auto deleteAll = qScopeGuard([&controllers] { qDeleteAll(controllers); });
    QList<int> codes;
    for (const BaseDeviceController *controller : controllers)
        codes.append(controller->typeId());
    QCOMPARE(codes, (QList<int>{DeviceType::OldProtocol, DeviceType::NewProtocol, DeviceType::Tavik,
                                DeviceType::OrvelDevs, FifthFamily::code}));
    // The four families' own controllers, then the generic one.
    QCOMPARE(typeid(*controllers.at(0)), typeid(OldProtocolController));
    QCOMPARE(typeid(*controllers.at(1)), typeid(NewProtocolController));
    QCOMPARE(typeid(*controllers.at(2)), typeid(TavikController));
    QCOMPARE(typeid(*controllers.at(3)), typeid(OrvelDevsController));
    QCOMPARE(typeid(*controllers.at(4)), typeid(DiscoveryOnlyController));
}

void tst_FifthFamily::windowListsTheFifthFamily()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY2(simulator.start({QStringLiteral("--device"),
                              QStringLiteral("family=new,ip=10.232.2.2,name=SENSOR-ABC,serial=NP7,fw=1.05,mac=00:1a:2b:3c:4d:5e"),
                              QStringLiteral("--device"),
                              QStringLiteral("family=tavik,ip=10.232.2.3,name=Model-A,serial=1234,fw=1.07")}),
             qPrintable(simulator.errors()));

    ShownWindow w;
    // The new device, and the Tavik device twice: as Tavik and as the fifth.
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 3, ShownWindow::wholeSearchMs);
    QTest::qWait(300);  // nothing more arrives
    QCOMPARE(w.tree()->topLevelItemCount(), 3);
    QCOMPARE(w.count(), DeviceList::devicesText(3));

    QTreeWidgetItem *tavikRow = nullptr;
    QTreeWidgetItem *fifthRow = nullptr;
    for (int i = 0; i < w.tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = w.tree()->topLevelItem(i);
        const int type = DeviceList::recordOf(item).deviceType;
        if (type == DeviceType::Tavik)
            tavikRow = item;
        else if (type == FifthFamily::code)
            fifthRow = item;
    }
    QVERIFY(tavikRow);
    QVERIFY(fifthRow);
    const BaseDeviceInfo fifth = DeviceList::recordOf(fifthRow);
    QCOMPARE(fifth.ipAddress, QStringLiteral("10.232.2.3"));
    QCOMPARE(fifth.serialNumber, QStringLiteral("1234"));
    QCOMPARE(fifth.firmwareVersion, QStringLiteral("1.07"));
    QCOMPARE(fifthRow->text(1), FifthFamily::namePrefix + QStringLiteral("Model"));

    // The web button follows the fifth row of the table, not Tavik's.
    auto *web = w.child<QPushButton>("pushWeb");
    w.tree()->setCurrentItem(tavikRow);
    QVERIFY(!web->isVisible());
    w.tree()->setCurrentItem(fifthRow);
    QVERIFY(web->isVisible());

    // Nothing to set up.
    QTest::mouseClick(w.child<QPushButton>("pushSetup"), Qt::LeftButton);
    QTest::qWait(100);
    QVERIFY(!visibleTopLevel<QDialog>());

    // One row per device keeps it apart from the Tavik device's row.
    w.onePerDevice()->setChecked(true);
    QCOMPARE(w.count(), DeviceList::devicesText(3));
}

QTEST_MAIN(tst_FifthFamily)
#include "tst_fifthfamily.moc"
