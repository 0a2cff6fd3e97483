#include "assignaddressesdlg.h"
#include "ipaddressedit.h"
#include "lab.h"
#include "logger.h"
#include "shownwindow.h"
#include "simulator.h"
#include "tavik/tavikworker.h"

#include <QFile>
#include <QHostAddress>
#include <QMessageBox>
#include <QProgressBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>

// "Assign addresses…" in the lab against the simulator: the writes go out
// one device after another, byte for byte as each family's setup writes
// them, each row shows its outcome, the checking afterwards finds the
// devices at their new addresses, and Cancel stops after the device in
// progress.
namespace {

constexpr int searchMs = 8000;

const QStringList devices = {
    QStringLiteral("--control"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.60,name=Pump,serial=3,fw=1.a,mac=02:53:0a:e8:00:03"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.70,name1=Valve,serial=TV000070,fw=1.07"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.62,name=Mute,serial=4,fw=1.a,mac=02:53:0a:e8:00:04,fault=no-rpc"),
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.0.80,name=Boiler,serial=OLD-1,fw=4.20,mac=02:5c:11:d1:ea:01"),
};

QString stateOf(AssignAddressesDlg *dialog, const QString &currentAddress)
{
    auto *tree = dialog->findChild<QTreeWidget *>(QStringLiteral("treePreview"));
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(3) == currentAddress)
            return tree->topLevelItem(i)->text(5);
    }
    return QStringLiteral("<no row at %1>").arg(currentAddress);
}

// Every row of the window selected, the dialog opened from its button.
AssignAddressesDlg *openDialog(ShownWindow &w, int rows)
{
    if (!QTest::qWaitFor([&] { return w.tree()->topLevelItemCount() == rows; }, 10000)) {
        qWarning("%d rows instead of %d", w.tree()->topLevelItemCount(), rows);
        return nullptr;
    }
    w.stop()->click();
    w.tree()->selectAll();
    w.child<QPushButton>("pushAssign")->click();
    AssignAddressesDlg *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = visibleTopLevel<AssignAddressesDlg>()) != nullptr; }, 2000)) {
        qWarning("no dialog");
        return nullptr;
    }
    return dialog;
}

void typeRange(AssignAddressesDlg *dialog, const QString &first)
{
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineFirst"))->setText(first);
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->setText(QStringLiteral("255.255.224.0"));
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(QStringLiteral("10.232.0.1"));
}

QString tavikCommand(const QString &serial, const QString &address)
{
    TavikConfig config;
    config.serialNumber = serial;
    config.ipAddress = address;
    config.subnetMask = QStringLiteral("255.255.224.0");
    config.gateway = QStringLiteral("10.232.0.1");
    return tavikSetCommand(config);
}

} // namespace

class tst_AssignAddressesLab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { closeDialogs(); }
    void applyAndVerify();
    void devicesRestartAtTheirNewAddresses();
    void cancelStopsAfterTheDeviceInProgress();
    void lateConfirmationOpensNoBox();
};

void tst_AssignAddressesLab::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini"));
    Logger::init();
}

void tst_AssignAddressesLab::applyAndVerify()
{
    Simulator simulator;
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
    ShownWindow w;
    AssignAddressesDlg *dialog = openDialog(w, 4);
    QVERIFY(dialog);
    typeRange(dialog, QStringLiteral("10.232.0.100"));
    dialog->findChild<QSpinBox *>(QStringLiteral("spinVerify"))->setValue(20);
    // In list order, highest address first: the old box is refused.
    QCOMPARE(stateOf(dialog, QStringLiteral("10.232.0.80")), QStringLiteral("Not set: this family has no network settings"));
    const int mark = simulator.mark();
    dialog->findChild<QPushButton *>(QStringLiteral("pushApply"))->click();
    QVERIFY(dialog->findChild<QProgressBar *>(QStringLiteral("progressApply"))->isVisible());

    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.70")),
                              QStringLiteral("Confirmed: takes effect when the device restarts"), 8000);
    QTRY_VERIFY_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.62")).startsWith(QStringLiteral("Connection error")), 8000);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.60")), QStringLiteral("Written: the device restarts"),
                              8000);
    // Numbered past nothing in the way: .100 for the Tavik device, .101 for
    // the box that failed, .102 for the pump.
    const QStringList tavikSets = simulator.linesStartingWith(QStringLiteral("tavik-set "), mark);
    QCOMPARE(tavikSets.size(), 1);
    QVERIFY2(tavikSets.first().startsWith(QStringLiteral("tavik-set applied 10.232.0.70 from ")), qPrintable(tavikSets.first()));
    QVERIFY2(tavikSets.first().endsWith(QStringLiteral(": ") + tavikCommand(QStringLiteral("TV000070"), QStringLiteral("10.232.0.100"))),
             qPrintable(tavikSets.first()));
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("settings "), mark),
             (QStringList{QStringLiteral("settings 10.232.0.70 ipmode=0 address=10.232.0.100 netmask=255.255.224.0 gateway=10.232.0.1"),
                          QStringLiteral("settings 10.232.0.60 ipmode=0 address=10.232.0.102 netmask=255.255.224.0 gateway=10.232.0.1")}));
    const QStringList rpc = simulator.linesStartingWith(QStringLiteral("rpc "), mark);
    QCOMPARE(rpc.size(), 3);
    QVERIFY(rpc.at(0).startsWith(QStringLiteral("rpc 10.232.0.60 config.get from ")));
    QVERIFY(rpc.at(1).startsWith(QStringLiteral("rpc 10.232.0.60 config.set from ")));
    QVERIFY(rpc.at(2).startsWith(QStringLiteral("rpc 10.232.0.60 reboot from ")));
    // Nothing reached the old box.
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("connection 10.232.0.80"), mark), QStringList());

    // The pump comes back at its new address; the Tavik device waits for
    // its restart. A device the simulator has already moved stays moved.
    simulator.control(QStringLiteral("change orvel 10.232.0.60 ip=10.232.0.102"));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.60")), QStringLiteral("Answers at 10.232.0.102"),
                              3 * searchMs);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.70")),
                              QStringLiteral("Not heard at 10.232.0.100 yet: it takes the address when it restarts"),
                              25000);
    // Restarted by hand, later: the checking went on while the dialog is open.
    QVERIFY(simulator.control(QStringLiteral("change tavik 10.232.0.70 ip=10.232.0.100")));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.70")), QStringLiteral("Answers at 10.232.0.100"),
                              3 * searchMs);

    const QByteArray report = dialog->report();
    QVERIFY2(report.contains("tavik,TV000070,,10.232.0.70,10.232.0.100,255.255.224.0,10.232.0.1,"
                             "Confirmed: takes effect when the device restarts,yes\r\n"),
             report.constData());
    QVERIFY2(report.contains("orveldevs,00000003,02-53-0A-E8-00-03,10.232.0.60,10.232.0.102,255.255.224.0,10.232.0.1,"
                             "Written: the device restarts,yes\r\n"),
             report.constData());
    QVERIFY2(report.contains("orveldevs,00000004,02-53-0A-E8-00-04,10.232.0.62,10.232.0.101,255.255.224.0,10.232.0.1,"
                             "Connection error:Connection refused,\r\n"),
             report.constData());
}

// Devices in the workstation's own network that restart as real ones do:
// the OrvelDevs box after its reboot, the Tavik device by itself a moment
// after its confirmation; one box keeps its address whatever it is told.
void tst_AssignAddressesLab::devicesRestartAtTheirNewAddresses()
{
    Simulator simulator;
    QVERIFY2(simulator.start({
                 QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.231.0.140,name=Pump,serial=5,fw=1.a,mac=02:53:0a:e8:00:05,restart=yes"),
                 QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.231.0.139,name1=Valve,serial=TV000139,fw=1.07,restart=1500"),
                 QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.231.0.138,name=Stuck,serial=6,fw=1.a,mac=02:53:0a:e8:00:06"),
             }),
             qPrintable(simulator.errors()));
    ShownWindow w;
    AssignAddressesDlg *dialog = openDialog(w, 3);
    QVERIFY(dialog);
    // Proposed: the network of the address that heard them, and its first
    // address nothing answers from (10.231.0.1 is this computer's).
    QCOMPARE(dialog->findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->text(), QStringLiteral("255.255.255.0"));
    QCOMPARE(dialog->findChild<IpAddressEdit *>(QStringLiteral("lineFirst"))->text(), QStringLiteral("10.231.0.2"));
    // Into the part of the network the device side holds.
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineFirst"))->setText(QStringLiteral("10.231.0.160"));
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(QStringLiteral("10.231.0.254"));
    dialog->findChild<QSpinBox *>(QStringLiteral("spinVerify"))->setValue(20);
    dialog->findChild<QPushButton *>(QStringLiteral("pushApply"))->click();

    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.231.0.140")), QStringLiteral("Answers at 10.231.0.160"),
                              3 * searchMs);
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.231.0.139")), QStringLiteral("Answers at 10.231.0.161"),
                              3 * searchMs);
    QCOMPARE(stateOf(dialog, QStringLiteral("10.231.0.138")), QStringLiteral("Written: the device restarts"));
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.231.0.138")), QStringLiteral("Not heard at 10.231.0.162"),
                              25000);
    // The checking is over: nothing waits, and the window's list shows
    // where the devices answer now.
    QVERIFY(!dialog->findChild<QPushButton *>(QStringLiteral("pushCancel"))->isEnabled());
    QVERIFY2(dialog->report().contains(",10.231.0.162,255.255.255.0,10.231.0.254,Written: the device restarts,no\r\n"),
             dialog->report().constData());
}

void tst_AssignAddressesLab::cancelStopsAfterTheDeviceInProgress()
{
    Simulator simulator;
    QVERIFY2(simulator.start({
                 QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.73,name1=A,serial=TV000073,fw=1.07"),
                 QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.72,name1=B,serial=TV000072,fw=1.07"),
                 QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.71,name1=C,serial=TV000071,fw=1.07"),
             }),
             qPrintable(simulator.errors()));
    ShownWindow w;
    AssignAddressesDlg *dialog = openDialog(w, 3);
    QVERIFY(dialog);
    typeRange(dialog, QStringLiteral("10.232.0.110"));
    const int mark = simulator.mark();
    dialog->findChild<QPushButton *>(QStringLiteral("pushApply"))->click();
    // The first write is on its way: Cancel lets it finish and starts no other.
    auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("pushCancel"));
    QVERIFY(cancel->isEnabled());
    cancel->click();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.73")),
                              QStringLiteral("Confirmed: takes effect when the device restarts"), 8000);
    QCOMPARE(stateOf(dialog, QStringLiteral("10.232.0.72")), QStringLiteral("Not written: cancelled"));
    QCOMPARE(stateOf(dialog, QStringLiteral("10.232.0.71")), QStringLiteral("Not written: cancelled"));
    QTest::qWait(500);
    const QStringList sets = simulator.linesStartingWith(QStringLiteral("tavik-set "), mark);
    QCOMPARE(sets.size(), 1);
    QVERIFY2(sets.first().startsWith(QStringLiteral("tavik-set applied 10.232.0.73 ")), qPrintable(sets.first()));
}

// A Tavik device that confirms after the time it has: its row says so, and
// the confirmation that comes later opens no box of the single setup.
void tst_AssignAddressesLab::lateConfirmationOpensNoBox()
{
    Simulator simulator;
    QVERIFY2(simulator.start({QStringLiteral("--device"),
                              QStringLiteral("family=tavik,ip=10.232.0.74,name1=Slow,serial=TV000074,fw=1.07,fault=late:6000")}),
             qPrintable(simulator.errors()));
    ShownWindow w;
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 1, 10000);
    AssignAddressesDlg *dialog = openDialog(w, 1);
    QVERIFY(dialog);
    typeRange(dialog, QStringLiteral("10.232.0.120"));
    dialog->findChild<QPushButton *>(QStringLiteral("pushApply"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(stateOf(dialog, QStringLiteral("10.232.0.74")), QStringLiteral("No confirmation within 5 s"),
                              8000);
    // The confirmation leaves 6 s after the set command.
    QTest::qWait(3000);
    QVERIFY(!visibleTopLevel<QMessageBox>());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_AssignAddressesLab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_assignaddresseslab.moc"
