/*
 * Drives the program's real window against simulated devices and checks what a user would see:
 * rows, buttons, menus, dialogs and the layout kept between runs. One simulator with four devices
 * is started before the first test and serves them all, while the tests that look at the window in
 * this process each open one of their own, whose search starts by itself. They wait until the rows
 * have arrived and only then click or select. The layout test instead starts this same executable
 * again with a mode argument, which main() hands to layoutChild() before Qt Test sees it.
 */
#include "lab.h"
#include "logcapture.h"
#include "logger.h"
#include "mainwindow.h"
#include "shownwindow.h"
#include "orveldevssetupdlg.h"
#include "simulator.h"
#include "taviksetupdlg.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGridLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

// Receives what the window hands to the desktop instead of a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Kept in order of arrival and compared as a whole list, so a page opened twice fails the test
    // just as a wrong address does.
    QList<QUrl> urls;
public slots:
    // Has to be a slot: QDesktopServices looks the handler up by the name "open" when a URL of the
    // registered scheme is opened.
    void open(const QUrl &url) { urls.append(url); }
};

using Window = ShownWindow;

// Child modes: one run of the program's window in a process of its own, so
// the settings file is written at process exit as in real use.
int layoutChild(const QByteArray &mode, int argc, char **argv)
{
    QApplication app(argc, argv);
    // Both names become directories in the path of the settings file. layoutRestoredAcrossRuns()
    // looks for "Orvel Engineering/Skelvo/settings.ini" under its own data directory, so they have
    // to agree with it.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    auto *window = new MainWindow;
    window->show();
    QTreeWidget *tree = window->findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    // The other mode, --report-layout, changes nothing and prints the window as it came up.
    if (mode == "--save-layout") {
        // Each value set here differs from what a first run reports: height 450, the serial number
        // column at place 2, sorting by column 0 descending. A later report can show them only if
        // they were stored and read back.
        window->resize(812, 431);
        // moveSection() counts places on screen, resizeSection() and visualIndex() count columns.
        // Here the columns still stand in their own order, so place 2 is the serial number column;
        // once it is at place 0, column 1 is still the name, though it now stands at place 2.
        tree->header()->moveSection(2, 0);
        tree->header()->resizeSection(1, 207);
        tree->sortByColumn(3, Qt::AscendingOrder);
    }
    const QSize size = window->size();
    // The test compares this line as a whole, so its wording and order are fixed on both sides.
    // The sort order is printed as a number: 0 for ascending, 1 for descending.
    std::printf("size %dx%d serial-at %d name-width %d sort %d %d\n", size.width(), size.height(),
                tree->header()->visualIndex(2), tree->header()->sectionSize(1),
                tree->header()->sortIndicatorSection(), int(tree->header()->sortIndicatorOrder()));
    // The window has to go while the application object still exists, and app is a local that ends
    // with this function.
    delete window;
    return 0;
}

} // namespace

// Qt Test runs the slots in the order they are declared. firstRunState() comes directly after
// initTestCase() has removed the settings file, so its window finds no layout left by an earlier
// test.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void firstRunState();
    void formLayout_data();
    void formLayout();
    void rowsShowEveryRecord();
    void webButtonFollowsSelection_data();
    void webButtonFollowsSelection();
    void webButtonOpensDevicePage();
    void contextMenuCopiesAddress();
    void stopKeepsRowsAndSearchClears();
    void searchEndsByItself();
    void setupOpensTheFamilysDialog();
    void layoutRestoredAcrossRuns();

private:
    void waitForRows(Window &w, int count);

    // Runs from initTestCase() to cleanupTestCase(). Every search in this process is answered by
    // the same four devices, which is why the tests wait for 4 rows.
    Simulator simulator;
};

// A failed check here makes Qt Test skip the tests, so none of them runs without its devices.
void tst_MainWindow::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    // Set before the path is asked for, since AppDataLocation contains both names.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QFile::remove(data + QStringLiteral("/settings.ini"));
    Logger::init();

    // Each device is a pair of arguments, and its values come back in rowsShowEveryRecord() as the
    // window shows them: serial=42 of the orvel device is listed as 0x0000002A, while serial=1234
    // of the tavik device stays 0x1234. The tavik device is given no mac, and its MAC column is
    // expected empty. A change here needs the same change there.
    const QStringList devices{
        QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.2.1,name=Boiler,serial=OLD-1,fw=4.20,mac=02:5c:11:d1:ea:01"),
        QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.2.2,name=SENSOR-ABC,serial=NP7,fw=1.05,mac=00:1a:2b:3c:4d:5e"),
        QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.2.3,name=Model-A,serial=1234,fw=1.07"),
        QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.2.4,name=Pump,serial=42,fw=1.a,mac=00:1a:2b:3c:4d:5f,ipmode=0,netmask=255.255.255.0,gateway=10.232.0.254"),
    };
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
}

void tst_MainWindow::cleanupTestCase()
{
    simulator.stop();
}

// A failed check leaves a test at once, before the lines that would close its dialogs. Qt Test
// runs this slot after every test and every data row, passed or failed.
void tst_MainWindow::cleanup()
{
    closeDialogs();
}

// Passes at the first moment the count is exact, so it does not show that no further row follows;
// a test that needs this has to wait on and count again. On a timeout the macro records the
// failure and returns from this helper only, and the calling test goes on.
void tst_MainWindow::waitForRows(Window &w, int count)
{
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), count, 5000);
}

void tst_MainWindow::firstRunState()
{
    Window w;
    QCOMPARE(w.window.windowTitle(), QStringLiteral("Skelvo ver. 1.0.2"));
    // Larger than the form, which cut the column titles.
    QVERIFY2(w.window.width() >= 800 && w.window.height() >= 450,
             qPrintable(QStringLiteral("%1x%2").arg(w.window.width()).arg(w.window.height())));
    QVERIFY(!w.window.windowIcon().isNull());
    // A search is already running, without any user action.
    QVERIFY(!w.child<QPushButton>("pushSearch")->isEnabled());
    QVERIFY(w.child<QPushButton>("pushStop")->isEnabled());
    QVERIFY(w.child<QPushButton>("pushSetup")->isEnabled());
    QVERIFY(w.child<QProgressBar>("progressBar")->isVisible());
    QVERIFY(w.child<QPushButton>("pushWeb")->isHidden());
    // The format is the raw pattern: %p is the placeholder QProgressBar replaces with the
    // percentage when it draws.
    QCOMPARE(w.child<QProgressBar>("progressBar")->format(), QStringLiteral("Searching : %p%"));

    QTreeWidget *tree = w.tree();
    QCOMPARE(tree->columnCount(), 6);
    // This order gives the column numbers used throughout these tests: 0 is the address, 2 the
    // serial number, 4 the MAC address.
    const QStringList headers{QStringLiteral("IP address"),       QStringLiteral("Name"),
                              QStringLiteral("Serial number"),    QStringLiteral("Firmware version"),
                              QStringLiteral("MAC address"),      QStringLiteral("Family")};
    for (int c = 0; c < 6; ++c) {
        QCOMPARE(tree->headerItem()->text(c), headers.at(c));
        QCOMPARE(tree->header()->sectionResizeMode(c), QHeaderView::Interactive);
    }
    QVERIFY(!tree->rootIsDecorated());
    QVERIFY(tree->isSortingEnabled());
    QCOMPARE(tree->header()->sortIndicatorSection(), 0);
    QCOMPARE(tree->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // With this policy the view announces a request for a menu by a signal instead of handling it
    // itself; contextMenuCopiesAddress() provokes that with an event sent to the viewport.
    QCOMPARE(tree->contextMenuPolicy(), Qt::CustomContextMenu);
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// The five buttons stand below each other in column 0, rows 1 to 5. The list spans the same five
// rows in column 1, and the progress bar lies under it in row 6. The icon is read only for widgets
// that turn out to be buttons.
void tst_MainWindow::formLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("rowSpan");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("icon");
    QTest::addRow("search button") << "pushSearch" << 1 << 0 << 1 << "Start searching" << ":/icons/res/search.png";
    QTest::addRow("stop button") << "pushStop" << 2 << 0 << 1 << "Stop search" << ":/icons/res/stop.png";
    QTest::addRow("settings button") << "pushSetup" << 3 << 0 << 1 << "Device network settings" << ":/icons/res/settings.png";
    QTest::addRow("web button") << "pushWeb" << 4 << 0 << 1 << "Open in browser" << ":/icons/res/web.png";
    QTest::addRow("assign button") << "pushAssign" << 5 << 0 << 1 << "Assign addresses…" << ":/icons/res/assign.png";
    QTest::addRow("list") << "treeResults" << 1 << 1 << 5 << "" << "";
    QTest::addRow("progress bar") << "progressBar" << 6 << 1 << 1 << "" << "";
}

void tst_MainWindow::formLayout()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, rowSpan);
    QFETCH(QString, toolTip);
    QFETCH(QString, icon);
    Window w;
    auto *grid = w.child<QGridLayout>("gridLayout");
    QVERIFY(grid);
    // Looked up as a plain QWidget, since the rows name buttons, a list and a progress bar alike.
    QWidget *widget = w.window.findChild<QWidget *>(name);
    QVERIFY(widget);
    // indexOf() gives -1 for a widget that is not directly in this grid. getItemPosition() would
    // then leave the four numbers below unset, so the index is checked first.
    const int index = grid->indexOf(widget);
    QVERIFY(index >= 0);
    int r, c, rs, cs;
    grid->getItemPosition(index, &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);
    QCOMPARE(rs, rowSpan);
    QCOMPARE(cs, 1);
    QCOMPARE(widget->toolTip(), toolTip);
    if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QVERIFY(button->text().isEmpty());
        QVERIFY(!button->icon().isNull());
        // The button shows the bundled picture, not a theme's.
        const QImage shown = button->icon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        // Images of different formats do not compare equal even with the same picture, so both
        // sides are converted to ARGB32.
        const QImage bundled = QIcon(icon).pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown, bundled);
        if (name != QLatin1String("pushWeb")) {
            QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
            QCOMPARE(button->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);
        }
    }
}

void tst_MainWindow::rowsShowEveryRecord()
{
    Window w;
    waitForRows(w, 4);
    QTreeWidget *tree = w.tree();
    // serial is the text of the column, with its 0x, which the record behind the row does not
    // have. type is the number of the device's family in the record.
    struct Expected { QString ip, name, serial, firmware, mac; int type; };
    // The old family's name and serial number are expected with the zero characters that follow
    // them: "Boiler" is 6 characters and 8 zeros, 14 in all, and "OLD-1" is 5 and 11, 16 in all.
    // QString compares these too, so a change that trims them fails here.
    const QList<Expected> expected{
        // Descending by address: the framework's initial sort indicator.
        {QStringLiteral("10.232.2.4"), QStringLiteral("Pump"), QStringLiteral("0x0000002A"), QStringLiteral("1.a"), QStringLiteral("00-1A-2B-3C-4D-5F"), 3},
        {QStringLiteral("10.232.2.3"), QStringLiteral("Model ,A"), QStringLiteral("0x1234"), QStringLiteral("1.07"), QString(), 2},
        {QStringLiteral("10.232.2.2"), QStringLiteral("SENSOR-ABC"), QStringLiteral("0xNP7"), QStringLiteral("1.05"), QStringLiteral("00-1a-2b-3c-4d-5e"), 1},
        {QStringLiteral("10.232.2.1"), QStringLiteral("Boiler") + QString(8, QChar(0)), QStringLiteral("0xOLD-1") + QString(11, QChar(0)),
         QStringLiteral("4.20"), QStringLiteral("02-5c-11-d1-ea-01"), 0},
    };
    for (int i = 0; i < expected.size(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        const Expected &e = expected.at(i);
        QCOMPARE(item->text(0), e.ip);
        QCOMPARE(item->text(1), e.name);
        QCOMPARE(item->text(2), e.serial);
        QCOMPARE(item->text(3), e.firmware);
        QCOMPARE(item->text(4), e.mac);
        // Column 0 also carries the whole record, and the visible texts must agree with it.
        const BaseDeviceInfo record = item->data(0, Qt::UserRole).value<BaseDeviceInfo>();
        QCOMPARE(record.deviceType, e.type);
        QCOMPARE(record.ipAddress, e.ip);
        QCOMPARE(record.name, e.name);
        QCOMPARE(QStringLiteral("0x") + record.serialNumber, e.serial);
        QCOMPARE(record.firmwareVersion, e.firmware);
        QCOMPARE(record.macAddress, e.mac);
    }

    // Every record is a row of its own, even for an address already listed.
    // With two addresses every family answers twice, and the old protocol
    // four times: each of its two first answers sends the detail request
    // from both sockets.
    Lab::SecondAddress second;
    QVERIFY(second.ok());
    // The search button is disabled while a search runs, so the running one is stopped before the
    // next is started.
    QTest::mouseClick(w.child<QPushButton>("pushStop"), Qt::LeftButton);
    QTest::mouseClick(w.child<QPushButton>("pushSearch"), Qt::LeftButton);
    // The 10 rows are 4 of the old protocol and 2 for each of the other three families: 4 + 2 + 2
    // + 2.
    waitForRows(w, 10);
    QTest::qWait(300);  // nothing more arrives
    QCOMPARE(tree->topLevelItemCount(), 10);
    QCOMPARE(tree->findItems(QStringLiteral("10.232.2.1"), Qt::MatchExactly, 0).size(), 4);
    QCOMPARE(tree->findItems(QStringLiteral("10.232.2.3"), Qt::MatchExactly, 0).size(), 2);
}

void tst_MainWindow::webButtonFollowsSelection_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<bool>("webVisible");
    QTest::addRow("old protocol") << "10.232.2.1" << true;
    QTest::addRow("new protocol") << "10.232.2.2" << true;
    QTest::addRow("Tavik has no web page") << "10.232.2.3" << false;
    QTest::addRow("OrvelDevs") << "10.232.2.4" << true;
}

void tst_MainWindow::webButtonFollowsSelection()
{
    QFETCH(QString, ip);
    QFETCH(bool, webVisible);
    Window w;
    waitForRows(w, 4);
    auto *web = w.child<QPushButton>("pushWeb");
    // From the opposite state, so the change is the selection's doing.
    w.tree()->setCurrentItem(w.rowOf(webVisible ? QStringLiteral("10.232.2.3") : QStringLiteral("10.232.2.4")));
    QCOMPARE(web->isVisible(), !webVisible);
    // Taken while the button is in the opposite state, so the comparison below covers its
    // appearing as well as its disappearing.
    const QRect listBefore = w.tree()->geometry();
    const QRect filterBefore = w.filter()->geometry();
    const QRect assignBefore = w.child<QPushButton>("pushAssign")->geometry();
    w.tree()->setCurrentItem(w.rowOf(ip));
    QCOMPARE(web->isVisible(), webVisible);
    QVERIFY(w.child<QPushButton>("pushSetup")->isEnabled());
    // Nothing else moves: a double click lands on the row it began on.
    QApplication::processEvents();
    // A layout moves its widgets through a posted event. Without the events processed just before,
    // the old places would be read even if the button had pushed something aside.
    QCOMPARE(w.tree()->geometry(), listBefore);
    QCOMPARE(w.filter()->geometry(), filterBefore);
    QCOMPARE(w.child<QPushButton>("pushAssign")->geometry(), assignBefore);
    // bottom() of a QRect is its last row of pixels, hence the + 1. With the settings button at y
    // 80 and 30 high, bottom() is 109, and with a spacing of 6 the web button has to start at 116.
    if (webVisible)
        QCOMPARE(web->y(), w.child<QPushButton>("pushSetup")->geometry().bottom() + 1
                               + w.window.centralWidget()->layout()->spacing());
    // A new search empties the list, and with it the selection.
    QTest::mouseClick(w.child<QPushButton>("pushStop"), Qt::LeftButton);
    QTest::mouseClick(w.child<QPushButton>("pushSearch"), Qt::LeftButton);
    // Checked without waiting: the rows have to be gone by the time the click returns.
    QVERIFY(!web->isVisible());
}

void tst_MainWindow::webButtonOpensDevicePage()
{
    UrlCatcher catcher;
    // From here on an http address opened through QDesktopServices goes to the catcher and starts
    // no browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    // Locals end in reverse order: the window first, then this guard, then the catcher. So the
    // handler is taken back while its receiver still exists, also when a check fails half-way.
    auto unset = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); });
    Window w;
    waitForRows(w, 4);
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.2.4")));
    QTest::mouseClick(w.child<QPushButton>("pushWeb"), Qt::LeftButton);
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("http://10.232.2.4/"))});
}

void tst_MainWindow::contextMenuCopiesAddress()
{
    Window w;
    waitForRows(w, 4);
    // A known text, so that the address found later can only have come from the menu.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QWidget *viewport = w.tree()->viewport();
    const QPoint onRow = w.tree()->visualItemRect(w.rowOf(QStringLiteral("10.232.2.2"))).center();
    // Five pixels above the lower edge. The check that follows makes sure the four rows do not
    // reach down there.
    const QPoint empty(10, viewport->height() - 5);
    QVERIFY(!w.tree()->itemAt(empty));

    QStringList actions;
    QPoint menuAt;
    // Set before the event is sent, because sendEvent() returns only after the menu has closed:
    // the timer fires while the menu is open, reads it, triggers its first action and closes it.
    // If there is no menu, actions stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        menuAt = menu->pos();
        for (QAction *a : menu->actions())
            actions.append(a->text());
        menu->actions().first()->trigger();
        menu->close();
    });
    // visualItemRect() and itemAt() use the viewport's coordinates, so the event goes to the
    // viewport, and its global position is worked out from there too.
    QContextMenuEvent onRowEvent(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
    QApplication::sendEvent(viewport, &onRowEvent);
    QCOMPARE(actions, (QStringList{QStringLiteral("Copy IP Address"), QStringLiteral("Assign addresses…"),
                                   QStringLiteral("Save list…")}));
    QCOMPARE(menuAt, viewport->mapToGlobal(onRow));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("10.232.2.2"));

    // On an empty part of the list no menu opens.
    bool menuSeen = false;
    // Closes whatever popup appears, so that a menu opened here by mistake makes the test fail
    // instead of holding it up.
    QTimer::singleShot(0, this, [&] {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            menuSeen = true;
            popup->close();
        }
    });
    QContextMenuEvent emptyEvent(QContextMenuEvent::Mouse, empty, viewport->mapToGlobal(empty));
    QApplication::sendEvent(viewport, &emptyEvent);
    // With no menu open, nothing has run the timer yet; this wait does, and menuSeen means
    // something only afterwards.
    QTest::qWait(50);
    QVERIFY(!menuSeen);
}

void tst_MainWindow::stopKeepsRowsAndSearchClears()
{
    Window w;
    auto *bar = w.child<QProgressBar>("progressBar");
    waitForRows(w, 4);
    // The bar has to have moved first, or the check for 0 after the next start would not show that
    // it was reset.
    QTRY_VERIFY(bar->value() > 0);
    QTest::mouseClick(w.child<QPushButton>("pushStop"), Qt::LeftButton);
    const int stoppedAt = bar->value();
    QVERIFY(!bar->isVisible());
    QVERIFY(w.child<QPushButton>("pushSearch")->isEnabled());
    QVERIFY(!w.child<QPushButton>("pushStop")->isEnabled());
    QTest::qWait(200);
    QCOMPARE(bar->value(), stoppedAt);  // hidden at its value, not moving
    QCOMPARE(w.tree()->topLevelItemCount(), 4);

    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.2.1")));
    QTest::mouseClick(w.child<QPushButton>("pushSearch"), Qt::LeftButton);
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->value(), 0);
    QVERIFY(!w.child<QPushButton>("pushSearch")->isEnabled());
    QVERIFY(w.child<QPushButton>("pushStop")->isEnabled());
    QVERIFY(w.tree()->topLevelItemCount() < 4);  // cleared first, then filled again
    waitForRows(w, 4);
}

void tst_MainWindow::searchEndsByItself()
{
    // Created before the window, which starts its search on opening: "Search started." has to be
    // the first message caught.
    LogCapture log;
    Window w;
    auto *bar = w.child<QProgressBar>("progressBar");
    QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 9000);
    QVERIFY(w.child<QPushButton>("pushSearch")->isEnabled());
    QVERIFY(!w.child<QPushButton>("pushStop")->isEnabled());
    // The bar is hidden at the end but not reset, so its last value can still be read.
    QVERIFY(bar->value() >= 95);
    QCOMPARE(w.tree()->topLevelItemCount(), 4);  // the rows stay
    const QStringList messages = log.messages();
    QCOMPARE(messages.first(), QStringLiteral("Search started."));
    QVERIFY(messages.contains(QStringLiteral("Search ended.")));
}

void tst_MainWindow::setupOpensTheFamilysDialog()
{
    Window w;
    waitForRows(w, 4);
    auto *setup = w.child<QPushButton>("pushSetup");

    // Nothing selected, or a family without settings: nothing opens.
    QTest::mouseClick(setup, Qt::LeftButton);
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.2.1")));
    QTest::mouseClick(setup, Qt::LeftButton);
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.2.2")));
    QTest::mouseClick(setup, Qt::LeftButton);
    // Gives a dialog that opens with a delay the time to appear before its absence is checked.
    QTest::qWait(100);
    QVERIFY(!visibleTopLevel<QDialog>());

    // Tavik: the dialog opens at once with the device's serial number.
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.2.3")));
    QTest::mouseClick(setup, Qt::LeftButton);
    TavikSetupDlg *tavik = visibleTopLevel<TavikSetupDlg>();
    QVERIFY(tavik);
    QCOMPARE(tavik->parentWidget(), &w.window);
    QCOMPARE(tavik->windowModality(), Qt::WindowModal);
    QCOMPARE(tavik->findChild<QLineEdit *>(QStringLiteral("lineSerialNumber"))->text(), QStringLiteral("1234"));
    // Becomes null when the dialog is deleted, so this shows that rejecting destroys it and does
    // not just hide it. The deletion may come later from the event loop, hence the repeated check;
    // tavik must not be used after it.
    QPointer<TavikSetupDlg> tavikGone = tavik;
    tavik->reject();
    QTRY_VERIFY(!tavikGone);

    // OrvelDevs by double click: shown once the device has answered.
    const QRect rect = w.tree()->visualItemRect(w.rowOf(QStringLiteral("10.232.2.4")));
    // As with a real mouse, a first click selects the row and the double click follows on it.
    QTest::mouseClick(w.tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(w.tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTRY_VERIFY_WITH_TIMEOUT(visibleTopLevel<OrvelDevsSetupDlg>(), 5000);
    OrvelDevsSetupDlg *orvel = visibleTopLevel<OrvelDevsSetupDlg>();
    QCOMPARE(orvel->parentWidget(), &w.window);
    // The device was started with ipmode=0, and this is the mode the dialog has to show for it.
    QVERIFY(orvel->findChild<QRadioButton *>(QStringLiteral("radioManual"))->isChecked());
    const QStringList editors{QStringLiteral("lineIP"), QStringLiteral("lineMask"), QStringLiteral("lineGateway")};
    const QStringList shown{QStringLiteral("10.232.2.4"), QStringLiteral("255.255.255.0"), QStringLiteral("10.232.0.254")};
    for (int i = 0; i < editors.size(); ++i) {
        QWidget *editor = orvel->findChild<QWidget *>(editors.at(i));
        QStringList parts;
        // Each editor holds its address in separate fields, found in the order they were created:
        // "10", "232", "2" and "4" join to 10.232.2.4.
        for (QLineEdit *field : editor->findChildren<QLineEdit *>())
            parts.append(field->text());
        QCOMPARE(parts.join(QLatin1Char('.')), shown.at(i));
    }
    orvel->reject();
}

// Three processes run one after another on the same empty data directory: one reports the first
// layout, one changes it, one reports again. Their order matters, as the first must find no
// settings and the third must find those of the second.
void tst_MainWindow::layoutRestoredAcrossRuns()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Qt puts the application's data under this directory, so the children neither read nor change
    // the settings of the tests in this process.
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    // Starts this test program itself, where main() turns the mode into a call of layoutChild(). A
    // child that ends with an error gives "failed", which matches none of the expected lines.
    auto run = [&](const QString &mode) {
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {mode});
        child.waitForFinished(20000);
        return child.exitCode() == 0 ? child.readAllStandardOutput() : QByteArray("failed");
    };
    // The first run makes the name column wide enough for a typical name.
    static const QRegularExpression firstRun(QStringLiteral("^size (\\d+)x450 serial-at 2 name-width (\\d+) sort 0 1\n$"));
    const QRegularExpressionMatch first = firstRun.match(QString::fromLatin1(run(QStringLiteral("--report-layout"))));
    QVERIFY(first.hasMatch());
    // 880 pixels wide, or the screen's width where it is smaller.
    QCOMPARE(first.captured(1).toInt(), qMin(880, QGuiApplication::primaryScreen()->availableGeometry().width()));
    QVERIFY(first.captured(2).toInt() >= QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Pump station north")));
    QCOMPARE(run(QStringLiteral("--save-layout")), QByteArray("size 812x431 serial-at 0 name-width 207 sort 3 0\n"));
    // The same line as before, now from a process that changed nothing itself, so the values can
    // only come from the file.
    QCOMPARE(run(QStringLiteral("--report-layout")), QByteArray("size 812x431 serial-at 0 name-width 207 sort 3 0\n"));
    QSettings ini(home.path() + QStringLiteral("/Orvel Engineering/Skelvo/settings.ini"), QSettings::IniFormat);
    // The list is complete: a further value kept by the window has to be added here.
    QCOMPARE(ini.allKeys(), (QStringList{QStringLiteral("MainWindow/geometry"), QStringLiteral("MainWindow/state"),
                                         QStringLiteral("TreeWidget/headerState")}));
}

// Written out instead of QTEST_MAIN because of the child modes. They are handled before a
// QApplication exists, since layoutChild() creates its own and a process can have only one, and
// before Qt Test, which would not accept their arguments.
int main(int argc, char **argv)
{
    if (argc > 1 && (QByteArray(argv[1]) == "--save-layout" || QByteArray(argv[1]) == "--report-layout"))
        return layoutChild(QByteArray(argv[1]), argc, argv);
    QApplication app(argc, argv);
    tst_MainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
