/*
 * Checks what the window does when a device can't be set up plainly: its address is shared, it
 * reports an address others use, or it lies outside the computer's networks. Each test starts its
 * own simulator, opens a window, whose search starts by itself, and stops that search before it
 * acts on the rows or dialogs. Whether something was sent is read from the simulator's lines or
 * from the log, with mark() taken just before the action so that lines of the search itself don't
 * count. The list of further search addresses is a stored setting shared by the last two tests,
 * and each removes it when done.
 */
#include "alsosearchatdlg.h"
#include "ipaddressedit.h"
#include "lab.h"
#include "logcapture.h"
#include "logger.h"
#include "settings.h"
#include "shownwindow.h"
#include "simulator.h"
#include "orveldevssetupdlg.h"
#include "taviksetupdlg.h"

#include <QListWidget>
#include <QMessageBox>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

// The window in the lab against the simulator: rows of devices that share an
// address, the refused OrvelDevs setup, the error box of a device outside the
// workstation's network, and "Also search at…" reaching a device behind a
// router.
namespace {

// The address of the first three devices of the batch; the fourth is alone on its own.
const QString shared = QStringLiteral("10.232.0.50");

// Two strings for each device, and the order counts: reportedAddressInConflictIsNotWritten() takes
// the first six strings, which are the three devices on the shared address. The last device is
// started with fault=no-rpc, and outsideDeviceErrorSaysWhy() counts on its setup failing.
const QStringList batch = {
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.50,name=Pump,serial=1,fw=1.a,mac=02:53:0a:e8:00:01"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.50,name=Pump,serial=2,fw=1.a,mac=02:53:0a:e8:00:02,shared=yes"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.50,name1=Valve,serial=TV000050,fw=1.07"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.60,name=Alone,serial=3,fw=1.a,mac=02:53:0a:e8:00:03,fault=no-rpc"),
};

// An address alone does not name a row here, as three devices share one. The serial number is
// compared from its end because the column shows 0x in front of it. Gives null if there is no such
// row; a new search empties the list, so the row must not be kept beyond it.
QTreeWidgetItem *rowOf(const ShownWindow &w, const QString &ip, const QString &serial)
{
    for (int i = 0; i < w.tree()->topLevelItemCount(); ++i) {
        QTreeWidgetItem *item = w.tree()->topLevelItem(i);
        if (item->text(0) == ip && item->text(2).endsWith(serial))
            return item;
    }
    return nullptr;
}

// The text of the modal box the window shows, closed once read.
QString nextModalBoxText(int timeoutMs)
{
    QString text;
    QTimer poll;
    // A timer looks for the box, as it goes on firing even while a modal box runs an event loop of
    // its own. The text is taken before the box is closed, and once it is there the wait below
    // ends.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            text = box->text();
            box->done(QMessageBox::Ok);
        }
    });
    poll.start(20);
    // An empty text counts as no box. The words returned on a timeout match no expected message,
    // and the failed check prints them.
    if (!QTest::qWaitFor([&] { return !text.isEmpty(); }, timeoutMs))
        return QStringLiteral("no box came");
    return text;
}

} // namespace

class tst_WindowCommissioning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { closeDialogs(); }
    void conflictedRowsAndRefusedSetup();
    void outsideDeviceErrorSaysWhy();
    void reportedAddressInConflictIsNotWritten();
    void alsoSearchAtReachesRoutedDevice();
    void alsoSearchAtRefusesMalformed();
};

void tst_WindowCommissioning::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    // The names set above are part of this path, so they have to come first.
    QFile::remove(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini"));
    Logger::init();
}

void tst_WindowCommissioning::conflictedRowsAndRefusedSetup()
{
    Simulator simulator;
    QVERIFY2(simulator.start(batch), qPrintable(simulator.errors()));
    ShownWindow w;
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 4, ShownWindow::wholeSearchMs);
    QTRY_COMPARE(w.count(), QStringLiteral("4 devices, 1 address conflict"));
    // Stopped so that no further reply changes the rows while the test holds on to them.
    w.stop()->click();

    QTreeWidgetItem *first = rowOf(w, shared, QStringLiteral("00000001"));
    QVERIFY(first);
    QVERIFY(!first->data(0, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!rowOf(w, QStringLiteral("10.232.0.60"), QStringLiteral("00000003"))->data(0, Qt::DecorationRole).value<QIcon>().isNull());

    // The OrvelDevs setup is refused, and nothing goes to the address.
    const int mark = simulator.mark();
    w.tree()->setCurrentItem(first);
    w.child<QPushButton>("pushSetup")->click();
    QMessageBox *box = nullptr;
    // The assignment is repeated at each poll, so box points to the message as soon as the check
    // passes. The second pair of parentheses keeps it one expression for the macro.
    QTRY_VERIFY((box = visibleTopLevel<QMessageBox>()));
    QCOMPARE(box->objectName(), QStringLiteral("conflictRefusal"));
    QCOMPARE(box->text(), QStringLiteral("Other devices answer from 10.232.0.50 too. This device's settings are not opened: they would "
                                         "reach whichever device answers first."));
    QVERIFY2(box->informativeText().contains(QStringLiteral("This device: orveldevs, serial number 00000001, MAC address 02-53-0A-E8-00-01")),
             qPrintable(box->informativeText()));
    // The refusal lists each other device at the address, whatever its family: the second
    // OrvelDevs box here and the Tavik device below.
    QVERIFY(box->informativeText().contains(QStringLiteral("Also at 10.232.0.50: orveldevs, serial number 00000002")));
    QVERIFY(box->informativeText().contains(QStringLiteral("Also at 10.232.0.50: tavik, serial number TV000050")));
    QVERIFY(box->informativeText().contains(QStringLiteral("Give the other devices new addresses first")));
    box->close();
    // A connection made late would still show up in this time; only then does an empty list mean
    // that none was made.
    QTest::qWait(300);
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("connection "), mark), QStringList());

    // A Tavik device is set by its serial number: its setup opens.
    w.tree()->setCurrentItem(rowOf(w, shared, QStringLiteral("TV000050")));
    w.child<QPushButton>("pushSetup")->click();
    QTRY_VERIFY(visibleTopLevel<TavikSetupDlg>());
}

// The settings go to the address the device reports. A box alone at .60
// that reports the shared .50 would have its settings taken by whichever
// box answers there: the write is refused, and nothing reaches .50.
void tst_WindowCommissioning::reportedAddressInConflictIsNotWritten()
{
    Simulator simulator;
    // The two OrvelDevs boxes and the Tavik device on .50, and the box at .61.
    QVERIFY2(simulator.start(batch.mid(0, 6)
                             + QStringList{QStringLiteral("--device"),
                                           QStringLiteral("family=orvel,ip=10.232.0.61,name=Liar,serial=4,fw=1.a,"
                                                          "mac=02:53:0a:e8:00:04,reported=10.232.0.50,shared=yes")}),
             qPrintable(simulator.errors()));
    ShownWindow w;
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 4, ShownWindow::wholeSearchMs);
    w.stop()->click();

    const int mark = simulator.mark();
    w.tree()->setCurrentItem(rowOf(w, QStringLiteral("10.232.0.61"), QStringLiteral("00000004")));
    w.child<QPushButton>("pushSetup")->click();
    OrvelDevsSetupDlg *dialog = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((dialog = visibleTopLevel<OrvelDevsSetupDlg>()), 5000);
    dialog->findChild<QRadioButton *>(QStringLiteral("radioAuto"))->setChecked(true);
    // The dialog opens normally; the refusal comes on accepting it.
    dialog->accept();

    QMessageBox *box = nullptr;
    QTRY_VERIFY((box = visibleTopLevel<QMessageBox>()));
    QCOMPARE(box->objectName(), QStringLiteral("reportedAddressRefusal"));
    QCOMPARE(box->text(), QStringLiteral("The device reports 10.232.0.50 as its address, and other devices answer from "
                                         "10.232.0.50. Its settings were not written: they would reach whichever device "
                                         "answers first."));
    QVERIFY2(box->informativeText().contains(QStringLiteral("This device: orveldevs, serial number 00000004")),
             qPrintable(box->informativeText()));
    QVERIFY(box->informativeText().contains(QStringLiteral("Also at 10.232.0.50: orveldevs, serial number 00000001")));
    QVERIFY(box->informativeText().contains(QStringLiteral("Also at 10.232.0.50: orveldevs, serial number 00000002")));
    box->close();
    QTest::qWait(300);
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("rpc "), mark).filter(QStringLiteral(" config.set ")), QStringList());
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("connection 10.232.0.50 "), mark), QStringList());
}

void tst_WindowCommissioning::outsideDeviceErrorSaysWhy()
{
    Simulator simulator;
    QVERIFY2(simulator.start(batch), qPrintable(simulator.errors()));
    ShownWindow w;
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 4, ShownWindow::wholeSearchMs);
    w.stop()->click();

    w.tree()->setCurrentItem(rowOf(w, QStringLiteral("10.232.0.60"), QStringLiteral("00000003")));
    w.child<QPushButton>("pushSetup")->click();
    // Alone on its address, the device is not refused: the window tries to reach it and reports
    // the failure in a box, which this call reads and closes.
    const QString error = nextModalBoxText(5000);
    QVERIFY2(error.startsWith(QStringLiteral("Connection error:")), qPrintable(error));
    QVERIFY2(error.endsWith(QStringLiteral("\n\nThe device is not in this computer's network 10.231.0.0/24, so it cannot be "
                                           "reached until it has an address there.")),
             qPrintable(error));
}

void tst_WindowCommissioning::alsoSearchAtReachesRoutedDevice()
{
    // Declared before the simulator that runs inside its far namespace, so it is also destroyed
    // after it.
    const Lab::RoutedNetwork routed;
    QVERIFY2(routed.ok(), qPrintable(routed.error()));
    Simulator far;
    far.setNamespace(routed.farNamespace());
    QVERIFY(far.start({QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.20.30.8,name=Far,serial=8,fw=1.a,mac=02:53:0a:14:1e:08")}));
    // A malformed entry, as a hand-edited file may hold, is left out.
    Settings::instance()->setValue(QStringLiteral("Search/alsoSearchAt"),
                                   QStringList{QStringLiteral("10.20.30.255"), QStringLiteral("10.20.30")});

    // Both the stored list and this capture have to be in place before the window opens, because
    // its first search starts at once.
    const LogCapture log;
    ShownWindow w;
    QTRY_VERIFY_WITH_TIMEOUT(rowOf(w, QStringLiteral("10.20.30.8"), QStringLiteral("00000008")), 5000);
    w.stop()->click();
    // Reached by routing: no mark.
    QVERIFY(rowOf(w, QStringLiteral("10.20.30.8"), QStringLiteral("00000008"))->data(0, Qt::DecorationRole).isNull());
    // The line skelvo-cli's --target writes.
    const QStringList sent = log.messages().filter(
        QRegularExpression(QStringLiteral(R"(^Sent ".*" to 10\.20\.30\.255 from "10\.231\.0\.1" via ")")));
    QCOMPARE(sent.size(), 4);  // one probe of each family
    QVERIFY(log.messages().filter(QStringLiteral(" to 10.20.30 from")).isEmpty());

    // Without the list, the next search does not reach it.
    Settings::instance()->remove(QStringLiteral("Search/alsoSearchAt"));
}

void tst_WindowCommissioning::alsoSearchAtRefusesMalformed()
{
    // The test before removes the list only at its end, so a failed check there would leave it
    // behind.
    Settings::instance()->remove(QStringLiteral("Search/alsoSearchAt"));
    Simulator simulator;
    QVERIFY2(simulator.start(batch), qPrintable(simulator.errors()));
    ShownWindow w;
    w.stop()->click();

    // From the keyboard: the button's key.
    w.window.activateWindow();
    // A key reaches the button's shortcut only in the active window.
    QTRY_COMPARE(QApplication::activeWindow(), &w.window);
    QTest::keyClick(&w.window, Qt::Key_A, Qt::AltModifier);
    AlsoSearchAtDlg *dialog = nullptr;
    QTRY_VERIFY((dialog = visibleTopLevel<AlsoSearchAtDlg>()));
    auto *editor = dialog->findChild<IpAddressEdit *>(QStringLiteral("editAddress"));
    auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listAddresses"));
    auto *add = dialog->findChild<QPushButton *>(QStringLiteral("pushAdd"));

    // The third part is missing. Adding it has to mark the editor and leave the list as it was.
    editor->setText(QStringLiteral("10.20..255"));
    add->click();
    QVERIFY(editor->isInvalid());
    QCOMPARE(list->count(), 0);
    // Accepting with it still typed keeps the dialog open.
    dialog->accept();
    QVERIFY(dialog->isVisible());

    editor->setText(QStringLiteral("10.20.30.255"));
    add->click();
    QVERIFY(!editor->isInvalid());
    // Typed but not added: accepting the dialog takes it into the list as well. So two addresses
    // are stored, the first through the button and the second through accept().
    editor->setText(QStringLiteral("10.20.30.8"));
    dialog->accept();
    QTRY_VERIFY(!dialog->isVisible());
    QCOMPARE(Settings::instance()->value(QStringLiteral("Search/alsoSearchAt")).toStringList(),
             (QStringList{QStringLiteral("10.20.30.255"), QStringLiteral("10.20.30.8")}));

    // From the mouse, the list comes back as kept.
    w.child<QPushButton>("pushAlsoSearchAt")->click();
    QTRY_VERIFY((dialog = visibleTopLevel<AlsoSearchAtDlg>()));
    QCOMPARE(dialog->addresses(), (QStringList{QStringLiteral("10.20.30.255"), QStringLiteral("10.20.30.8")}));
    // Closed without a change, and the setting is removed so that later searches do not use these
    // addresses.
    dialog->reject();
    Settings::instance()->remove(QStringLiteral("Search/alsoSearchAt"));
}

QTEST_MAIN(tst_WindowCommissioning)
#include "tst_windowcommissioning.moc"
