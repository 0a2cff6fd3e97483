/*
 * Drives the main window with key presses, mouse clicks and accessibility queries, and checks what
 * it shows, copies or opens. One simulator with three devices is started before the first test and
 * serves them all. Each test builds its own window, waits until the three rows have arrived and
 * then acts on rows looked up by address. Stored settings are cleared before a test row runs and
 * leftover dialogs are closed after it, so rows do not build on one another. The slots ending in
 * _data supply the rows that the slot of the same name without the suffix reads with QFETCH.
 */
#include "assignaddressesdlg.h"
#include "devicelist.h"
#include "lab.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "shownwindow.h"
#include "orveldevssetupdlg.h"
#include "settings.h"
#include "simulator.h"
#include "taviksetupdlg.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

// The window from the keyboard alone, and as a screen reader reads it.
namespace {

// One device per family, each given as a "--device" argument followed by its description. The
// tests depend on these values: the row count 3, the addresses and their order, the serial 1234
// read back from a dialog, and "Model-A" as the one name that contains "model".
const QStringList devices{
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.3.1,name=Boiler,serial=OLD-1,fw=4.20,mac=02:5c:11:d1:ea:01"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.3.3,name=Model-A,serial=1234,fw=1.07"),
    QStringLiteral("--device"),
    QStringLiteral("family=orvel,ip=10.232.3.4,name=Pump,serial=42,fw=1.a,mac=00:1a:2b:3c:4d:5f,ipmode=0,netmask=255.255.255.0,gateway=10.232.0.254"),
};

struct Window : ShownWindow
{
    // Rows arrive while events are processed, so this polls for up to five seconds. The count must
    // match exactly. On a timeout the macro returns from this helper, not from the test that
    // called it.
    void waitForRows(int count) { QTRY_COMPARE_WITH_TIMEOUT(tree()->topLevelItemCount(), count, 5000); }
    void focusList()
    {
        // A widget reports hasFocus() only while its window is active, so activation is asked for
        // first. The window system may grant it later, which is why the check below polls.
        window.activateWindow();
        tree()->setFocus();
        QTRY_VERIFY(tree()->hasFocus());
    }
};

// The widgets a user acts on or is told something by: everything that takes
// the keyboard focus, every button, and the window's progress and count.
QList<QWidget *> controlsOf(QWidget *top)
{
    QList<QWidget *> controls;
    for (QWidget *w : top->findChildren<QWidget *>()) {
        // TabFocus is one bit, which StrongFocus and WheelFocus contain too, while ClickFocus
        // alone does not. Buttons are matched by type as well, because some, such as the clear
        // button inside a line edit, refuse the focus. The count is a label, so neither test would
        // find it and it is taken by name.
        if ((w->focusPolicy() & Qt::TabFocus) || qobject_cast<QAbstractButton *>(w) || qobject_cast<QProgressBar *>(w)
            || w->objectName() == QLatin1String("labelCount"))
            controls << w;
    }
    return controls;
}

QString describe(const QWidget *w)
{
    // Identifies a widget in a failure message, for example: QPushButton "pushWeb" in "" when the
    // parent has no name. Passing all three strings to one arg() call keeps a percent sign in an
    // object name from being taken as a placeholder.
    return QStringLiteral("%1 \"%2\" in %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
             w->parentWidget() ? w->parentWidget()->objectName() : QString());
}

} // namespace

class tst_WindowKeys : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds the slots by name: this one runs once before the tests, cleanupTestCase() once
    // after them, and init() and cleanup() around every data row, not just around every function.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void searchKeys_data();
    void searchKeys();
    void copyKey_data();
    void copyKey();
    void severalRows_data();
    void severalRows();
    void severalRowsActOnTheCurrentOne();
    void assignAddressesFromKeyMenuAndButton_data();
    void assignAddressesFromKeyMenuAndButton();
    void enterActsAsDoubleClick_data();
    void enterActsAsDoubleClick();
    void findAndSaveKeys();
    void toolTipsNameTheirKeys_data();
    void toolTipsNameTheirKeys();
    void everyControlHasAName_data();
    void everyControlHasAName();
    void tabReachesEveryControl();

private:
    // Shared by all tests, so a test that changed a device would change what later tests find.
    Simulator simulator;
};

void tst_WindowKeys::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    startProgramLog();
    // A failure here makes Qt Test skip the test functions, so the simulator's own error text is
    // the message to look at.
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
}

void tst_WindowKeys::cleanupTestCase()
{
    simulator.stop();
}

void tst_WindowKeys::init()
{
    // The tests create their window after this has run, so it starts without anything the previous
    // row stored.
    Settings::instance()->clear();
}

void tst_WindowKeys::cleanup()
{
    // A failed check returns from a test before its own close() call. Closing here keeps such a
    // dialog from being found by visibleTopLevel() in the next row.
    closeDialogs();
}

void tst_WindowKeys::searchKeys_data()
{
    QTest::addColumn<bool>("searchingBefore");
    // Keys travel as int, hence the casts in the rows: a value streamed into a row must have
    // exactly the type of its column.
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("searchingAfter");
    QTest::addColumn<bool>("listCleared");
    QTest::addRow("F5 when idle starts a search") << false << int(Qt::Key_F5) << true << true;
    QTest::addRow("F5 during a search changes nothing") << true << int(Qt::Key_F5) << true << false;
    QTest::addRow("Escape during a search stops it") << true << int(Qt::Key_Escape) << false << false;
    QTest::addRow("Escape when idle changes nothing") << false << int(Qt::Key_Escape) << false << false;
}

void tst_WindowKeys::searchKeys()
{
    QFETCH(bool, searchingBefore);
    QFETCH(int, key);
    QFETCH(bool, searchingAfter);
    QFETCH(bool, listCleared);
    Window w;
    w.waitForRows(3);
    // A new window is already searching, so only the idle rows need a click. The comparison below
    // confirms the starting state in both cases.
    if (!searchingBefore)
        w.stop()->click();
    QCOMPARE(w.searching(), searchingBefore);
    w.focusList();

    QTest::keyClick(w.tree(), Qt::Key(key));
    QCOMPARE(w.searching(), searchingAfter);
    QCOMPARE(w.child<QProgressBar>("progressBar")->isVisible(), searchingAfter);
    // Checked without waiting: keyClick() delivers the key before it returns, and a cleared list
    // can fill again as soon as events are processed. The wait that follows shows that the new
    // search really finds the devices.
    QCOMPARE(w.tree()->topLevelItemCount(), listCleared ? 0 : 3);
    if (listCleared)
        w.waitForRows(3);
}

void tst_WindowKeys::copyKey_data()
{
    QTest::addColumn<QString>("selected");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("copied");
    QTest::addRow("row selected at its address") << "10.232.3.4" << 0 << "10.232.3.4";
    QTest::addRow("row selected at its name: still the address") << "10.232.3.1" << 1 << "10.232.3.1";
    // The empty address makes the test skip its click, so the list has the focus but no selected
    // row.
    QTest::addRow("nothing selected: the clipboard keeps its text") << QString() << 0 << "before";
}

void tst_WindowKeys::copyKey()
{
    QFETCH(QString, selected);
    QFETCH(int, column);
    QFETCH(QString, copied);
    Window w;
    w.waitForRows(3);
    w.focusList();
    if (!selected.isEmpty()) {
        QTreeWidgetItem *item = w.rowOf(selected);
        // Item views take mouse events on their viewport, and visualRect() is in viewport
        // coordinates. Aiming at one cell instead of the whole row is what makes the chosen column
        // current.
        QTest::mouseClick(w.tree()->viewport(), Qt::LeftButton, {}, w.tree()->visualRect(w.tree()->model()->index(w.tree()->indexOfTopLevelItem(item), column)).center());
        QCOMPARE(w.tree()->currentColumn(), column);
        QVERIFY(item->isSelected());
    }
    // Set after the click and just before the key, so an address left on the clipboard by an
    // earlier row cannot pass for a fresh copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(w.tree(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void tst_WindowKeys::severalRows_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("copied");
    // The list is sorted by address, highest first.
    QTest::addRow("Ctrl+A: every address, in list order") << "ctrl+a" << "10.232.3.4\n10.232.3.3\n10.232.3.1";
    QTest::addRow("Ctrl+click adds a row") << "ctrl+click" << "10.232.3.4\n10.232.3.1";
    QTest::addRow("Shift+click takes the rows between") << "shift+click" << "10.232.3.4\n10.232.3.3\n10.232.3.1";
    QTest::addRow("Shift+Down takes the next row") << "shift+down" << "10.232.3.4\n10.232.3.3";
}

namespace {

void clickRow(QTreeWidget *tree, QTreeWidgetItem *item, Qt::KeyboardModifiers modifiers = {})
{
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, modifiers, rect.center());
}

} // namespace

void tst_WindowKeys::severalRows()
{
    QFETCH(QString, how);
    QFETCH(QString, copied);
    Window w;
    w.waitForRows(3);
    w.stop()->click();
    w.focusList();
    // One row is selected beforehand, so Ctrl+A has to widen a selection from one row to three.
    if (how == QLatin1String("ctrl+a")) {
        clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.3")));
        QTest::keyClick(w.tree(), Qt::Key_A, Qt::ControlModifier);
    } else if (how == QLatin1String("ctrl+click")) {
        clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.1")));
        clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.4")), Qt::ControlModifier);
    } else if (how == QLatin1String("shift+click")) {
        clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.1")));
        clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.4")), Qt::ShiftModifier);
    } else {
        clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.4")));
        QTest::keyClick(w.tree(), Qt::Key_Down, Qt::ShiftModifier);
    }
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(w.tree(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void tst_WindowKeys::severalRowsActOnTheCurrentOne()
{
    Window w;
    w.waitForRows(3);
    w.stop()->click();
    w.focusList();
    auto *web = w.child<QPushButton>("pushWeb");
    // The OrvelDevs row, which has a web page, then the Tavik row with Ctrl.
    clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.4")));
    QVERIFY(web->isVisible());
    clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.3")), Qt::ControlModifier);
    QCOMPARE(w.tree()->selectedItems().size(), 2);
    // The row with the web page is still selected, but the Ctrl+click made the Tavik row current,
    // and the button follows the current row.
    QVERIFY(!web->isVisible());
    QTest::keyClick(w.tree(), Qt::Key_Return);
    QTRY_VERIFY(visibleTopLevel<TavikSetupDlg>());
    // Closed before the next step, or the wait after the button click would be satisfied by this
    // first dialog.
    visibleTopLevel<TavikSetupDlg>()->close();
    // The settings button acts on the same row.
    w.child<QPushButton>("pushSetup")->click();
    QTRY_VERIFY(visibleTopLevel<TavikSetupDlg>());
    // 1234 is the serial given to the Tavik device in the simulator's list, so the dialog was
    // filled from that row and not from the other selected one.
    QCOMPARE(visibleTopLevel<TavikSetupDlg>()->findChild<QLineEdit *>(QStringLiteral("lineSerialNumber"))->text(),
             QStringLiteral("1234"));
}

void tst_WindowKeys::assignAddressesFromKeyMenuAndButton_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("shortcut") << "key";
    QTest::addRow("button") << "button";
    QTest::addRow("context menu") << "menu";
}

void tst_WindowKeys::assignAddressesFromKeyMenuAndButton()
{
    QFETCH(QString, how);
    Window w;
    w.waitForRows(3);
    w.stop()->click();
    w.focusList();
    // Nothing selected, nothing to act on.
    QVERIFY(!w.child<QPushButton>("pushAssign")->isEnabled());
    // Clicked in the reverse of list order, so the preview checked at the end cannot match by
    // following the clicks.
    clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.1")));
    clickRow(w.tree(), w.rowOf(QStringLiteral("10.232.3.4")), Qt::ControlModifier);
    QVERIFY(w.child<QPushButton>("pushAssign")->isEnabled());
    if (how == QLatin1String("key")) {
        QTest::keyClick(w.tree(), Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (how == QLatin1String("button")) {
        w.child<QPushButton>("pushAssign")->click();
    } else {
        // Queued before the menu is requested: a menu that runs its own event loop keeps
        // sendEvent() from returning until it closes, so the choice has to be made from inside
        // that loop.
        QTimer::singleShot(0, w.tree(), [] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *action : menu->actions()) {
                    // The text must match to the character, including the single ellipsis
                    // character. If no action matches, the menu just closes and the wait for the
                    // dialog fails.
                    if (action->text() == QStringLiteral("Assign addresses…"))
                        action->trigger();
                }
                // Triggering an action from code does not close its menu, so this is what ends it.
                menu->close();
            }
        });
        const QPoint onRow = w.tree()->visualItemRect(w.rowOf(QStringLiteral("10.232.3.4"))).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, onRow, w.tree()->viewport()->mapToGlobal(onRow));
        QApplication::sendEvent(w.tree()->viewport(), &event);
    }
    AssignAddressesDlg *dialog = nullptr;
    // The inner parentheses make the assignment the tested value, so the pointer keeps what the
    // last successful poll found.
    QTRY_VERIFY((dialog = visibleTopLevel<AssignAddressesDlg>()));
    // The selected rows in list order: the OrvelDevs device, then the old one.
    auto *preview = dialog->findChild<QTreeWidget *>(QStringLiteral("treePreview"));
    QCOMPARE(preview->topLevelItemCount(), 2);
    QCOMPARE(preview->topLevelItem(0)->text(3), QStringLiteral("10.232.3.4"));
    QCOMPARE(preview->topLevelItem(1)->text(3), QStringLiteral("10.232.3.1"));
    dialog->close();
}

void tst_WindowKeys::enterActsAsDoubleClick_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("dialog");
    QTest::addRow("Return on a Tavik row") << "10.232.3.3" << int(Qt::Key_Return) << "TavikSetupDlg";
    // Key_Return is the main key and Key_Enter the one on the keypad; they are separate codes, and
    // both must work.
    QTest::addRow("Enter on a Tavik row") << "10.232.3.3" << int(Qt::Key_Enter) << "TavikSetupDlg";
    QTest::addRow("Return on an OrvelDevs row") << "10.232.3.4" << int(Qt::Key_Return) << "OrvelDevsSetupDlg";
    QTest::addRow("Return on an old-protocol row: no settings") << "10.232.3.1" << int(Qt::Key_Return) << QString();
}

void tst_WindowKeys::enterActsAsDoubleClick()
{
    QFETCH(QString, row);
    QFETCH(int, key);
    QFETCH(QString, dialog);
    Window w;
    w.waitForRows(3);
    w.focusList();
    w.tree()->setCurrentItem(w.rowOf(row));
    QTest::keyClick(w.tree(), Qt::Key(key));
    if (dialog.isEmpty()) {
        // There is nothing to poll for when no dialog is expected, so a fixed pause gives a
        // wrongly opened one time to appear.
        QTest::qWait(300);
        QVERIFY(!visibleTopLevel<QDialog>());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<QDialog>(), 5000);
    QDialog *shown = visibleTopLevel<QDialog>();
    // Compares the run-time class by name, which lets the data rows state the expected dialog as
    // plain text.
    QCOMPARE(QString::fromLatin1(shown->metaObject()->className()), dialog);
    QCOMPARE(shown->parentWidget(), &w.window);
}

void tst_WindowKeys::findAndSaveKeys()
{
    Window w;
    w.waitForRows(3);
    w.focusList();
    auto *filter = w.child<QLineEdit>("lineFilter");
    // setText() leaves nothing selected, so the selection checked below can only come from Ctrl+F.
    filter->setText(QStringLiteral("old text"));
    QTest::keyClick(w.tree(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(filter->hasFocus());
    QCOMPARE(filter->selectedText(), QStringLiteral("old text"));  // typing replaces it

    // Enter in the filter moves on to the list, to the first row shown.
    QTest::keyClicks(filter, QStringLiteral("model"));
    QTest::keyClick(filter, Qt::Key_Return);
    QTRY_VERIFY(w.tree()->hasFocus());
    QCOMPARE(w.tree()->currentItem(), w.rowOf(QStringLiteral("10.232.3.3")));
    QVERIFY(w.tree()->currentItem()->isSelected());

    // keyClick() has to return while the file dialog is open; one run with exec() would hold the
    // test here.
    QTest::keyClick(w.tree(), Qt::Key_S, Qt::ControlModifier);
    QTRY_VERIFY(visibleTopLevel<QFileDialog>());
    auto *save = visibleTopLevel<QFileDialog>();
    QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save->windowModality(), Qt::WindowModal);
    save->reject();
}

void tst_WindowKeys::toolTipsNameTheirKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("shown");
    QTest::addRow("search") << "pushSearch" << "Start searching" << "Start searching (F5)";
    QTest::addRow("stop") << "pushStop" << "Stop search" << "Stop search (Esc)";
    QTest::addRow("settings") << "pushSetup" << "Device network settings" << "Device network settings (Enter)";
    QTest::addRow("web page: no key of its own") << "pushWeb" << "Open in browser" << "Open in browser";
    QTest::addRow("assign addresses") << "pushAssign" << "Assign addresses…" << "Assign addresses… (Ctrl+Shift+A)";
}

void tst_WindowKeys::toolTipsNameTheirKeys()
{
    QFETCH(QString, button);
    QFETCH(QString, toolTip);
    QFETCH(QString, shown);
    Window w;
    w.waitForRows(3);
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.3.4")));  // shows the web button
    auto *b = w.window.findChild<QPushButton *>(button);
    QVERIFY(b->isVisible());
    // The property keeps the bare words, which also serve as the button's accessible name. The key
    // appears only in the text on screen.
    QCOMPARE(b->toolTip(), toolTip);
    // A tip left from before would satisfy the visibility check at once.
    QToolTip::hideText();
    const QPoint at = b->rect().center();
    // Sending the help event directly avoids moving the pointer and waiting for the hover delay.
    QHelpEvent help(QEvent::ToolTip, at, b->mapToGlobal(at));
    QApplication::sendEvent(b, &help);
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), shown);
    QToolTip::hideText();
}

void tst_WindowKeys::everyControlHasAName_data()
{
    QTest::addColumn<QString>("top");
    QTest::addRow("main window") << "MainWindow";
    QTest::addRow("Tavik settings") << "TavikSetupDlg";
    QTest::addRow("OrvelDevs settings") << "OrvelDevsSetupDlg";
    QTest::addRow("Assign addresses") << "AssignAddressesDlg";
}

void tst_WindowKeys::everyControlHasAName()
{
    QFETCH(QString, top);
    Window w;
    w.waitForRows(3);
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.3.4")));
    w.child<QLineEdit>("lineFilter")->setText(QStringLiteral("1"));  // shows the clear button
    QWidget *checked = &w.window;
    // The dialog has the window as its parent and this pointer as its owner. Being declared after
    // w, it is destroyed first and detaches from the window; the other way round it would be
    // deleted twice.
    std::unique_ptr<QDialog> dialog;
    if (top == QLatin1String("TavikSetupDlg"))
        dialog = std::make_unique<TavikSetupDlg>(&w.window);
    else if (top == QLatin1String("OrvelDevsSetupDlg"))
        dialog = std::make_unique<OrvelDevsSetupDlg>(&w.window);
    else if (top == QLatin1String("AssignAddressesDlg"))
        dialog = std::make_unique<AssignAddressesDlg>(QList<BaseDeviceInfo>{DeviceList::recordOf(w.rowOf(QStringLiteral("10.232.3.4")))},
                                                      QList<BaseDeviceInfo>{}, nullptr, QList<WorkstationNetwork>{}, &w.window);
    if (dialog) {
        dialog->show();
        checked = dialog.get();
    }

    const QList<QWidget *> controls = controlsOf(checked);
    // A lower bound, so the loop cannot pass by having found next to nothing.
    QVERIFY(controls.size() >= 6);
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY2(accessible, qPrintable(describe(control)));
        // A name made of spaces counts as missing.
        QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(describe(control)));
    }
    if (dialog) {
        // An address field says which address it belongs to.
        const QString editor = top == QLatin1String("TavikSetupDlg") ? QStringLiteral("lineEdit_mask") : QStringLiteral("lineMask");
        QVERIFY(dialog->findChild<QWidget *>(editor));
        const QList<QLineEdit *> fields = dialog->findChild<QWidget *>(editor)->findChildren<QLineEdit *>();
        QCOMPARE(fields.size(), 4);
        // Index 2 is the third of the four number fields, hence "part 3 of 4". The size check
        // above keeps the index in range.
        QCOMPARE(QAccessible::queryAccessibleInterface(fields.at(2))->text(QAccessible::Name),
                 QStringLiteral("Subnet mask, part 3 of 4"));
        // The comparison below concerns buttons of the main window, so the dialog rows stop here.
        return;
    }
    // The icon buttons say the words of their tool tips.
    for (const char *name : {"pushSearch", "pushStop", "pushSetup", "pushWeb", "pushAssign"}) {
        auto *button = w.child<QPushButton>(name);
        QCOMPARE(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name), button->toolTip());
    }
}

void tst_WindowKeys::tabReachesEveryControl()
{
    Window w;
    w.waitForRows(3);
    // The state of the search decides the expected round: with it stopped, pushSearch is a stop
    // and pushStop is not.
    w.stop()->click();
    w.focusList();
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.3.4")));  // the web button shows
    // Tab once round from the list: the settings button comes next, as
    // always, and every enabled control on the way.
    QStringList visited;
    // The expected round has ten stops, the list included. The limit of 13 leaves some slack and
    // still ends the loop if the focus never comes back.
    for (int i = 0; i < 13; ++i) {
        // The key goes to whichever widget has the focus now, as it would from a real keyboard;
        // sending it to the list each time would not move on. The name is stored before the exit
        // check, so treeResults closes the round.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
        if (QApplication::focusWidget() == w.tree())
            break;
    }
    QCOMPARE(visited, (QStringList{QStringLiteral("pushSetup"), QStringLiteral("pushSearch"), QStringLiteral("pushWeb"),
                                   QStringLiteral("pushAssign"), QStringLiteral("lineFilter"), QStringLiteral("checkOnePerDevice"),
                                   QStringLiteral("checkKeepSearching"), QStringLiteral("pushAlsoSearchAt"),
                                   QStringLiteral("pushNetworks"), QStringLiteral("treeResults")}));
}

// The application object is created before the test object and outlives it, as widgets require.
// qExec() returns the number of failures, so the exit code is 0 when the tests pass.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_WindowKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowkeys.moc"
