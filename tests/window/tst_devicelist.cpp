/*
 * Runs the main window against simulated devices and compares what a user reads and does there
 * with what is expected: cells, column widths, the count, the filter, tool tips and grouping.
 * Settings are cleared before a case and one simulator is kept between cases, replaced when a case
 * asks for other devices. A case builds a Window, waits with waitForRows until the replies are
 * listed, acts through keys and clicks, then reads the tree back. Settings meant to affect a
 * window have to be stored before it is built.
 */
#include "lab.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "shownwindow.h"
#include "settings.h"
#include "simulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QHelpEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>

// The list as a technician meets it: its size on the first run, rows that
// read well, the count, the filter and the one-row-per-device view.
namespace {

// Has to be wider than 300 pixels in the list's font: firstRunLayout relies on it to show that a
// column is cut there.
const QString longName = QStringLiteral("Pump station north building seven second floor left door");

// Uses longName, so it has to stand after it: globals of one file are initialised in the order
// they are written. The spaces go in as %20, and the simulator turns %01 in the second name into
// the control character 1.
const QStringList fourDevices{
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.2.1,name=Boiler,serial=OLD-1,fw=4.20,mac=02:5c:11:d1:ea:01"),
    QStringLiteral("--device"), QStringLiteral("family=new,ip=10.232.2.2,name=Valve%01A-X,serial=NP7,fw=1.05,mac=00:1a:2b:3c:4d:5e"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.2.3,name=Model-A,serial=1234,fw=1.07"),
    QStringLiteral("--device"),
    QStringLiteral("family=orvel,ip=10.232.2.4,name=%1,serial=42,fw=1.a,mac=00:1a:2b:3c:4d:5f")
        .arg(QString(longName).replace(QLatin1Char(' '), QStringLiteral("%20"))),
};

// 3000 devices: the list a large site gives.
const QStringList manyDevices{QStringLiteral("--quiet"), QStringLiteral("--generate"), QStringLiteral("new:1500:10.232.8.1"),
                              QStringLiteral("--generate"), QStringLiteral("tavik:1500:10.232.16.1")};
// The sum of the two generated groups, 1500 + 1500; change it together with manyDevices.
constexpr int manyRows = 3000;

struct Window : ShownWindow
{
    // The addresses of the rows not hidden, one entry per row, so a device with two visible rows
    // appears twice. They are sorted as text, which frees the comparisons from the order in which
    // replies arrive; expected lists have to be in the same order.
    QStringList shownAddresses() const
    {
        QStringList shown;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            if (!tree()->topLevelItem(i)->isHidden())
                shown << tree()->topLevelItem(i)->text(0);
        }
        shown.sort();
        return shown;
    }
    // What the user reads in a cell.
    QString shownText(const QTreeWidgetItem *item, int column) const
    {
        // indexOfTopLevelItem takes a pointer to a non-const item but changes nothing, hence the
        // cast.
        const QModelIndex index = tree()->model()->index(tree()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)), column);
        // Asks the delegate, because the text in the item can differ from the text drawn: padding
        // and control characters are still in the item.
        auto *delegate = qobject_cast<QStyledItemDelegate *>(tree()->itemDelegateForIndex(index));
        return delegate ? delegate->displayText(index.data(), QLocale()) : QStringLiteral("no styled delegate");
    }
    // The row's rectangle cut down to one column, as currently painted. The header's viewport
    // position follows sideways scrolling, and a selection would be part of the picture.
    QImage cellPicture(const QTreeWidgetItem *item, int column) const
    {
        return tree()->viewport()->grab(tree()->visualItemRect(item).intersected(
                                            QRect(tree()->header()->sectionViewportPosition(column), 0,
                                                  tree()->header()->sectionSize(column), tree()->viewport()->height())))
            .toImage();
    }
    // The tool tip the list shows over a cell, or nothing.
    QString shownToolTip(const QTreeWidgetItem *item, int column) const
    {
        // A tip left from an earlier cell could be taken for this one's, so it has to be gone
        // before the next is asked for. If it stays, the text returned makes the caller's
        // comparison fail with a reason.
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("an earlier tool tip stays");
        const QModelIndex index = tree()->model()->index(tree()->indexOfTopLevelItem(const_cast<QTreeWidgetItem *>(item)), column);
        const QPoint at = tree()->visualRect(index).center();
        // Sent straight to the viewport, the event is handled before sendEvent returns, without a
        // hovering mouse or its delay. It carries the point twice, in the viewport and on the
        // screen.
        QHelpEvent help(QEvent::ToolTip, at, tree()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree()->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    void typeFilter(const QString &text)
    {
        // Goes through the window's shortcut, so the cases also cover Ctrl+F. Later keys for the
        // same filter can be sent to it directly, since it keeps the focus.
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(filter()->hasFocus());
        QTest::keyClicks(filter(), text);
    }
};

// Builds a saved header layout by resizing a tree that is never shown. The number of widths sets
// the number of columns, so it should be that of the real list.
QByteArray treeState(const QList<int> &widths)
{
    QTreeWidget tree;
    tree.setColumnCount(int(widths.size()));
    // A tree's header stretches its last section by default; with that off, the last width given
    // is the one that stands.
    tree.header()->setStretchLastSection(false);
    for (int c = 0; c < widths.size(); ++c)
        tree.header()->resizeSection(c, widths.at(c));
    return tree.header()->saveState();
}

// The same for the window: a plain QMainWindow, resized but never shown, yields the bytes that the
// settings hold under MainWindow/geometry.
QByteArray windowGeometry(const QSize &size)
{
    QMainWindow window;
    window.resize(size);
    return window.saveGeometry();
}

// For failure messages, such as 640x300 at 10,20.
QString rectText(const QRect &r)
{
    return QStringLiteral("%1x%2 at %3,%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
}

// The count as it reads while a filter is set, such as 1 of 4 devices. Without a filter the label
// has the total alone, 4 devices, even when all rows are in sight.
QString countText(int shown, int total)
{
    return QStringLiteral("%1 of %2 devices").arg(shown).arg(total);
}

// The lab's devices lie outside the workstation's network, so their tool
// tips say that too; this is the paragraph that counts the replies.
QString repliesPart(const QString &toolTip)
{
    // Paragraphs of a tip are parted by an empty line. The result is empty when none counts
    // replies, which is what oneRowPerDevice expects of a list without grouping.
    const QStringList paragraphs = toolTip.split(QStringLiteral("\n\n"));
    for (const QString &paragraph : paragraphs) {
        if (paragraph.endsWith(QLatin1String(" from this device")))
            return paragraph;
    }
    return QString();
}

} // namespace

// QtTest calls initTestCase once, then init before every case and again before every data row of a
// case. A function ending in _data fills the table for the case of the same name. Windows belong
// to the cases, while the simulator belongs to this object and outlives them.
class tst_DeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void firstRunLayout_data();
    void firstRunLayout();
    void readableRows();
    void countAndFilter_data();
    void countAndFilter();
    void escapeClearsFilterBeforeStopping();
    void filterWithThousandsOfRows();
    void filteredSelectionIsDropped();
    void oneRowPerDevice();
    void slowFirstAnswerIsOneRow_data();
    void slowFirstAnswerIsOneRow();

private:
    void useDevices(const QStringList &arguments);
    // Counts hidden rows too, so the number to wait for is that of the replies, whatever the
    // filter or the grouping hides.
    static void waitForRows(Window &w, int count, int timeoutMs = ShownWindow::wholeSearchMs);
    static void checkFilterApplied(const Window &w, const QString &needle);

    std::unique_ptr<Simulator> simulator;
    // The arguments the present simulator was started with, by which useDevices sees whether it
    // can be kept.
    QStringList running;
};

void tst_DeviceList::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    startProgramLog();
    // Started here, it is found running by init, whose call with the same list returns at once.
    useDevices(fourDevices);
}

void tst_DeviceList::cleanupTestCase()
{
    simulator.reset();
}

void tst_DeviceList::init()
{
    // Every case starts as a first run.
    Settings::instance()->clear();
    // Brings the usual four back after a case that used others. A case wanting different devices
    // calls useDevices itself, after this.
    useDevices(fourDevices);
}

void tst_DeviceList::useDevices(const QStringList &arguments)
{
    // Restarting is skipped for an equal list: after filterWithThousandsOfRows the lists differ
    // and the next init starts afresh, while between two cases with fourDevices nothing happens.
    if (simulator && running == arguments)
        return;
    // A new simulator each time: its ready line is the first of its own.
    simulator.reset();
    // Assignment alone would make the new simulator before destroying the old one; the reset above
    // turns that round.
    simulator = std::make_unique<Simulator>();
    QVERIFY2(simulator->start(arguments), qPrintable(simulator->errors()));
    running = arguments;
}

void tst_DeviceList::waitForRows(Window &w, int count, int timeoutMs)
{
    // Names at most 20 rows, which keeps a failure among 3000 devices readable.
    const auto listed = [&w] {
        QStringList rows;
        for (int i = 0; i < w.tree()->topLevelItemCount() && rows.size() < 20; ++i)
            rows << w.tree()->topLevelItem(i)->text(0) + u' ' + w.tree()->topLevelItem(i)->text(5);
        return rows.join(QStringLiteral(", "));
    };
    // The number has to be met exactly; a list that has gone past it fails as well. The macro
    // leaves by a plain return, so this has to be a void function.
    QTRY_VERIFY2_WITH_TIMEOUT(w.tree()->topLevelItemCount() == count,
                              qPrintable(QStringLiteral("%1 rows of %2, searching: %3; listed: %4")
                                             .arg(w.tree()->topLevelItemCount())
                                             .arg(count)
                                             .arg(w.searching())
                                             .arg(listed())),
                              timeoutMs);
}

// Every row shown holds the text in one of its five cells as the user reads
// them, ignoring case, and every hidden row holds it in none.
void tst_DeviceList::checkFilterApplied(const Window &w, const QString &needle)
{
    // Meant for a list without grouping: there, a reply folded into another row is hidden although
    // it may hold the text.
    int shown = 0;
    for (int i = 0; i < w.tree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = w.tree()->topLevelItem(i);
        bool holds = false;
        for (int c = 0; c < 5; ++c)
            holds = holds || w.shownText(item, c).contains(needle, Qt::CaseInsensitive);
        // Catches both mistakes at once: a hidden row that holds the text gives true and true, a
        // shown row without it false and false.
        QVERIFY2(item->isHidden() != holds, qPrintable(item->text(0) + QStringLiteral(" for ") + needle));
        // Past the check above, a row that holds the text is a visible one, so this is the number
        // the label has to give.
        shown += holds;
    }
    QCOMPARE(w.count(), countText(shown, w.tree()->topLevelItemCount()));
}

void tst_DeviceList::firstRunLayout_data()
{
    QTest::addColumn<bool>("geometrySaved");
    QTest::addColumn<bool>("headerSaved");
    QTest::addRow("nothing saved: large, centred, columns fit titles and typical rows, then their contents") << false << false;
    QTest::addRow("saved geometry wins") << true << false;
    QTest::addRow("saved header layout wins") << false << true;
}

void tst_DeviceList::firstRunLayout()
{
    QFETCH(bool, geometrySaved);
    QFETCH(bool, headerSaved);
    // Below the 800 by 450 that a first run has to reach at least, so the default size can't pass
    // for the restored one.
    const QSize savedSize(640, 300);
    // All different, so that a width restored to the wrong column shows.
    const QList<int> savedWidths{111, 122, 133, 144, 155};
    if (geometrySaved)
        Settings::instance()->setValue(QStringLiteral("MainWindow/geometry"), windowGeometry(savedSize));
    if (headerSaved)
        Settings::instance()->setValue(QStringLiteral("TreeWidget/headerState"), treeState(savedWidths));

    // Built after the settings above are stored; it has to find them when it starts.
    Window w;
    QTreeWidget *tree = w.tree();
    QHeaderView *header = tree->header();
    // Size, frame and position are compared once the platform has really shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(&w.window));
    if (geometrySaved) {
        QCOMPARE(w.window.size(), savedSize);
    } else {
        QVERIFY2(w.window.width() >= 800 && w.window.height() >= 450, qPrintable(rectText(w.window.geometry())));
        const QRect screen = w.window.screen()->availableGeometry();
        // The frame, whose edges the platform may add, stands in the middle.
        const QPoint off = w.window.frameGeometry().center() - screen.center();
        // Two pixels either way leave room for center(), which works in whole pixels.
        QVERIFY2(qAbs(off.x()) <= 2 && qAbs(off.y()) <= 2,
                 qPrintable(rectText(w.window.frameGeometry()) + QStringLiteral(" on ") + rectText(screen)));
    }

    // Reads the widths anew at each call: once before any wait for replies and once after the
    // search, when a saved layout still has to be untouched.
    const auto widths = [header] {
        QList<int> list;
        for (int c = 0; c < 4; ++c)  // the last one stretches to the list's edge
            list << header->sectionSize(c);
        return list;
    };
    if (headerSaved) {
        QCOMPARE(widths(), savedWidths.mid(0, 4));
    } else {
        // Every title and a typical row in full, all five in sight.
        const QStringList typical{QStringLiteral("10.232.123.234"), QStringLiteral("Pump station north"),
                                  QStringLiteral("0xOLDSN000001"), QStringLiteral("655.35"), QStringLiteral("00-1A-2B-3C-4D-5F")};
        int total = 0;
        for (int c = 0; c < 5; ++c) {
            // The larger of what the title needs and what the typical text takes in the list's own
            // font.
            const int wanted = qMax(header->sectionSizeHint(c), tree->fontMetrics().horizontalAdvance(typical.at(c)));
            QVERIFY2(header->sectionSize(c) >= wanted, qPrintable(tree->headerItem()->text(c)));
            total += header->sectionSize(c);
        }
        // If the sum exceeded the viewport, the list would have to scroll sideways.
        if (!geometrySaved)  // a smaller saved window may scroll
            QVERIFY2(total <= tree->viewport()->width(), qPrintable(QString::number(total)));
    }

    waitForRows(w, 4);
    // Stopped so that no further reply changes the list while it is measured.
    QTest::mouseClick(w.child<QPushButton>("pushStop"), Qt::LeftButton);
    // QTreeView makes sizeHintForColumn protected, but it is public in the base class; hence this
    // pointer.
    const QAbstractItemView *view = tree;
    if (headerSaved) {
        QCOMPARE(widths(), savedWidths.mid(0, 4));
        return;
    }
    // The middle columns fit exactly, up to the limit: contents needing 120 pixels under a
    // narrower title give 120, contents needing 340 give 300. The address keeps spare room and the
    // last column stretches, so both are checked below for a minimum only.
    for (int c = 1; c < 4; ++c) {
        const int wanted = qMax(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        QCOMPARE(header->sectionSize(c), qMin(wanted, 300));
    }
    // The long name is cut at 300 pixels; the address is read in full.
    QCOMPARE(header->sectionSize(1), 300);
    // Shows that the limit was at work and the name didn't just happen to need 300.
    QVERIFY(view->sizeHintForColumn(1) > 300);
    // Every address in full, also in bold, as a device that a later search
    // finds new shows it, beside the mark of a device outside (the lab's).
    QVERIFY(tree->topLevelItem(0)->data(0, Qt::DecorationRole).isValid());
    QVERIFY(header->sectionSize(0) >= view->sizeHintForColumn(0));
    QFont bold = tree->font();
    bold.setBold(true);
    // The font is set after the widths were settled: the size hints grow with it, and the columns
    // have to have the room already.
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        for (int c = 0; c < tree->columnCount(); ++c)
            tree->topLevelItem(i)->setData(c, Qt::FontRole, bold);
    }
    // The widest address a later search may bring, too.
    QVERIFY(header->sectionSize(0) > QFontMetrics(bold).horizontalAdvance(QStringLiteral("255.255.255.255")));
    for (int c : {0, 4}) {  // the address, and the MAC address of one length
        QVERIFY2(header->sectionSize(c) >= view->sizeHintForColumn(c),
                 qPrintable(QStringLiteral("column %1: %2 < %3").arg(c).arg(header->sectionSize(c)).arg(view->sizeHintForColumn(c))));
    }
}

void tst_DeviceList::readableRows()
{
    Window w;
    waitForRows(w, 4);
    QTest::mouseClick(w.child<QPushButton>("pushStop"), Qt::LeftButton);
    QTreeWidgetItem *old = w.rowOf(QStringLiteral("10.232.2.1"));
    QTreeWidgetItem *valve = w.rowOf(QStringLiteral("10.232.2.2"));
    QVERIFY(old && valve);

    // Shown without the padding, escapes for other control characters.
    QCOMPARE(w.shownText(old, 1), QStringLiteral("Boiler"));
    // The 0x belongs to the display; the serial number in the record, compared below, is without
    // it.
    QCOMPARE(w.shownText(old, 2), QStringLiteral("0xOLD-1"));
    // One character in the name, four on the screen: a backslash, x, 0 and 1.
    QCOMPARE(w.shownText(valve, 1), QStringLiteral("Valve\\x01A-X"));
    QCOMPARE(w.shownText(valve, 4), QStringLiteral("00-1a-2b-3c-4d-5e"));
    // The rows and their records keep the texts as they came.
    QCOMPARE(old->text(1), QStringLiteral("Boiler") + QString(8, QChar(0)));
    // The old family's texts come filled up with null characters: 5 + 11 make 16 for the serial
    // number, as 6 + 8 make 14 for the name above.
    QCOMPARE(old->data(0, Qt::UserRole).value<BaseDeviceInfo>().serialNumber, QStringLiteral("OLD-1") + QString(11, QChar(0)));
    QCOMPARE(valve->text(1), QStringLiteral("Valve") + QChar(1) + QStringLiteral("A-X"));

    // Drawn exactly as the plain texts would be.
    w.tree()->clearSelection();
    // Each cell is pictured with its raw text, then again after the plain text has been put in, so
    // it is compared with itself at the same place and size.
    const QImage padded = w.cellPicture(old, 1);
    const QImage control = w.cellPicture(valve, 1);
    old->setText(1, QStringLiteral("Boiler"));
    valve->setText(1, QStringLiteral("Valve\\x01A-X"));
    QCOMPARE(padded, w.cellPicture(old, 1));
    QCOMPARE(control, w.cellPicture(valve, 1));
}

// The expected addresses are written in the order shownAddresses sorts them.
void tst_DeviceList::countAndFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addRow("a name, other case") << "bOILER" << QStringList{QStringLiteral("10.232.2.1")};
    // The device's serial number is 1234; the match exists in the shown form 0x1234 alone.
    QTest::addRow("a serial number as shown, with 0x") << "0x12" << QStringList{QStringLiteral("10.232.2.3")};
    QTest::addRow("a firmware version") << "1.A" << QStringList{QStringLiteral("10.232.2.4")};
    // The fourth device's MAC address differs from this one in its last digit, 5f for 5e, so it
    // has to be hidden.
    QTest::addRow("a MAC address") << "4D-5E" << QStringList{QStringLiteral("10.232.2.2")};
    QTest::addRow("a control character's escape") << "\\x01" << QStringList{QStringLiteral("10.232.2.2")};
    QTest::addRow("part of every address")
        << "10.232.2." << QStringList{QStringLiteral("10.232.2.1"), QStringLiteral("10.232.2.2"), QStringLiteral("10.232.2.3"),
                                      QStringLiteral("10.232.2.4")};
    QTest::addRow("nothing like it") << "no such device" << QStringList();
}

void tst_DeviceList::countAndFilter()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    Window w;
    waitForRows(w, 4);
    // Waits, since the label may follow the rows a little later.
    QTRY_COMPARE(w.count(), QStringLiteral("4 devices"));
    w.typeFilter(typed);
    QCOMPARE(w.filter()->text(), typed);
    // From here nothing waits: the filter has to have taken effect by the time the last key is
    // handled. For the row matching every address the label reads 4 of 4 devices.
    QCOMPARE(w.shownAddresses(), shown);
    QCOMPARE(w.count(), countText(int(shown.size()), 4));
    checkFilterApplied(w, typed);
}

void tst_DeviceList::escapeClearsFilterBeforeStopping()
{
    Window w;
    waitForRows(w, 4);
    w.typeFilter(QStringLiteral("boiler"));
    QCOMPARE(w.shownAddresses().size(), 1);
    auto *stop = w.child<QPushButton>("pushStop");
    // The search has to be running still, or the checks on Stop below would say nothing.
    QVERIFY(stop->isEnabled());

    QTest::keyClick(w.filter(), Qt::Key_Escape);
    QCOMPARE(w.filter()->text(), QString());
    QCOMPARE(w.shownAddresses().size(), 4);
    QCOMPARE(w.count(), QStringLiteral("4 devices"));
    QVERIFY(stop->isEnabled());  // still searching

    // With the filter already empty, the same key now ends the search.
    QTest::keyClick(w.filter(), Qt::Key_Escape);
    QVERIFY(!stop->isEnabled());
    QVERIFY(w.child<QPushButton>("pushSearch")->isEnabled());
}

void tst_DeviceList::filterWithThousandsOfRows()
{
    useDevices(manyDevices);
    Window w;
    waitForRows(w, manyRows, 30000);
    QTRY_COMPARE(w.count(), QStringLiteral("3000 devices"));

    // Narrowed key by key, widened again, then a name in other case.
    w.typeFilter(QStringLiteral("10.232.9.1"));
    checkFilterApplied(w, QStringLiteral("10.232.9.1"));
    QVERIFY(w.shownAddresses().size() > 1 && w.shownAddresses().size() < 200);
    QTest::keyClicks(w.filter(), QStringLiteral("7"));
    checkFilterApplied(w, QStringLiteral("10.232.9.17"));
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(w.filter(), Qt::Key_Backspace);
    checkFilterApplied(w, QStringLiteral("10.232."));
    QCOMPARE(w.count(), countText(manyRows, manyRows));
    // Selected, the old text is replaced by the first key typed.
    w.filter()->selectAll();
    QTest::keyClicks(w.filter(), QStringLiteral("TAVIK ,14"));
    checkFilterApplied(w, QStringLiteral("TAVIK ,14"));
    // With no match at all, checkFilterApplied would pass on a list of hidden rows.
    QVERIFY(!w.shownAddresses().isEmpty());

    // Rows of the next search are filtered as they arrive.
    QTest::mouseClick(w.child<QPushButton>("pushStop"), Qt::LeftButton);
    QTest::mouseClick(w.child<QPushButton>("pushSearch"), Qt::LeftButton);
    // A new search empties the list at once but keeps the filter, so the label stays in its
    // filtered form.
    QCOMPARE(w.count(), countText(0, 0));
    waitForRows(w, manyRows, 30000);
    // Takes the words from the third on: 20 of 3000 devices becomes 3000 devices. How many match
    // is left to checkFilterApplied.
    QTRY_COMPARE(w.count().section(QLatin1Char(' '), 2, -1), QStringLiteral("3000 devices"));
    checkFilterApplied(w, QStringLiteral("TAVIK ,14"));
}

void tst_DeviceList::filteredSelectionIsDropped()
{
    Window w;
    waitForRows(w, 4);
    // Making a row current also selects it, and with that the web button appears.
    w.tree()->setCurrentItem(w.rowOf(QStringLiteral("10.232.2.4")));
    auto *web = w.child<QPushButton>("pushWeb");
    QVERIFY(web->isVisible());
    // A row still in sight stays selected.
    w.typeFilter(QStringLiteral("10.232.2"));
    QCOMPARE(w.tree()->selectedItems(), QList<QTreeWidgetItem *>{w.rowOf(QStringLiteral("10.232.2.4"))});
    // The settings and web buttons never act on a row out of sight.
    QTest::keyClicks(w.filter(), QStringLiteral(".1"));
    QVERIFY(w.tree()->selectedItems().isEmpty());
    QVERIFY(!web->isVisible());
}

void tst_DeviceList::oneRowPerDevice()
{
    // With two workstation addresses every device answers twice, the old
    // protocol's four times.
    Lab::SecondAddress second;
    QVERIFY(second.ok());
    {
        // The block ends the first window before the next is built, so the second starts from what
        // the first left in the settings.
        Window w;
        QVERIFY(!w.onePerDevice()->isChecked());
        // Four replies from the old device and two from each of the other three: 4 + 3 * 2 = 10.
        waitForRows(w, 10);
        QTRY_COMPARE(w.count(), QStringLiteral("10 devices"));

        // Switched by the keyboard here and by the mouse further down, so both ways are covered.
        w.onePerDevice()->setFocus();
        QTest::keyClick(w.onePerDevice(), Qt::Key_Space);
        QVERIFY(w.onePerDevice()->isChecked());
        const QStringList all{QStringLiteral("10.232.2.1"), QStringLiteral("10.232.2.2"), QStringLiteral("10.232.2.3"),
                              QStringLiteral("10.232.2.4")};
        QCOMPARE(w.shownAddresses(), all);
        QCOMPARE(w.count(), QStringLiteral("4 devices"));
        for (int i = 0; i < w.tree()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = w.tree()->topLevelItem(i);
            // A hidden row is a reply folded into its device's visible row; the number of replies
            // is read from the visible one.
            if (item->isHidden())
                continue;
            const QString replies = item->text(0) == QLatin1String("10.232.2.1") ? QStringLiteral("4") : QStringLiteral("2");
            for (int c = 0; c < 5; ++c)
                QCOMPARE(repliesPart(w.shownToolTip(item, c)), replies + QStringLiteral(" replies from this device"));
        }
        // Read while the window is still open: the choice is stored when it is made, not when the
        // window closes.
        QCOMPARE(Settings::instance()->value(QStringLiteral("TreeWidget/oneRowPerDevice")).toBool(), true);

        w.typeFilter(QStringLiteral("boiler"));
        QCOMPARE(w.shownAddresses(), QStringList{QStringLiteral("10.232.2.1")});
        // Filter and grouping work together: the total counts the 4 devices, not the 10 replies.
        QCOMPARE(w.count(), countText(1, 4));
        QTest::keyClick(w.filter(), Qt::Key_Escape);

        QTest::mouseClick(w.onePerDevice(), Qt::LeftButton);
        QCOMPARE(w.shownAddresses().size(), 10);
        QCOMPARE(w.count(), QStringLiteral("10 devices"));
        QCOMPARE(repliesPart(w.shownToolTip(w.rowOf(QStringLiteral("10.232.2.1")), 0)), QString());
        QCOMPARE(Settings::instance()->value(QStringLiteral("TreeWidget/oneRowPerDevice")).toBool(), false);
        // Switched on once more as the last act, so that the next window finds it stored.
        QTest::mouseClick(w.onePerDevice(), Qt::LeftButton);
    }

    // Remembered: the next window groups the rows as they arrive.
    Window next;
    QVERIFY(next.onePerDevice()->isChecked());
    // The tree still takes in all 10 replies; grouping hides six of them.
    waitForRows(next, 10);
    QTRY_COMPARE(next.count(), QStringLiteral("4 devices"));
    QCOMPARE(next.shownAddresses().size(), 4);
    // init had emptied the settings, so the keys found here were written during this case.
    const QStringList keys = Settings::instance()->allKeys();
    for (const char *key : {"MainWindow/geometry", "MainWindow/state", "TreeWidget/headerState"})
        QVERIFY(keys.contains(QLatin1String(key)));
}

void tst_DeviceList::slowFirstAnswerIsOneRow_data()
{
    QTest::addColumn<bool>("checkedFirst");
    QTest::addRow("grouped as the rows arrive") << true;
    QTest::addRow("grouped afterwards") << false;
}

// An old device whose first answer comes late answers the other device's
// detail request first, without its MAC address, and again with it: one
// device, whose row shows the MAC address.
void tst_DeviceList::slowFirstAnswerIsOneRow()
{
    QFETCH(bool, checkedFirst);
    useDevices({QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.2.1,name=Prompt,serial=OLD-1,mac=02:5c:11:d1:ea:01"),
                QStringLiteral("--device"),
                QStringLiteral("family=old,ip=10.232.2.2,name=Slow,serial=OLD-2,mac=02:5c:11:d1:ea:02,fault=late-first:400")});
    // Stored before the window exists, so in the first data row the grouping is on when the first
    // reply arrives.
    Settings::instance()->setValue(QStringLiteral("TreeWidget/oneRowPerDevice"), checkedFirst);
    Window w;
    // Each device answers both detail requests.
    waitForRows(w, 4);
    // A click turns the choice over, so it is made just where the grouping starts switched off.
    if (!checkedFirst)
        QTest::mouseClick(w.onePerDevice(), Qt::LeftButton);
    QVERIFY(w.onePerDevice()->isChecked());
    QTRY_COMPARE(w.count(), QStringLiteral("2 devices"));
    QCOMPARE(w.shownAddresses(), QStringList({QStringLiteral("10.232.2.1"), QStringLiteral("10.232.2.2")}));
    for (int i = 0; i < w.tree()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = w.tree()->topLevelItem(i);
        if (item->isHidden())
            continue;
        // For the slow device the visible row has to be the reply with the MAC address, even
        // though the one without it came first.
        QCOMPARE(w.shownText(item, 4), item->text(0) == QLatin1String("10.232.2.1") ? QStringLiteral("02-5c-11-d1-ea-01")
                                                                                   : QStringLiteral("02-5c-11-d1-ea-02"));
        QCOMPARE(repliesPart(w.shownToolTip(item, 0)), QStringLiteral("2 replies from this device"));
    }
    // Without the grouping, every reply as it came: the slow device's first without the MAC address.
    QTest::mouseClick(w.onePerDevice(), Qt::LeftButton);
    QCOMPARE(w.count(), QStringLiteral("4 devices"));
    QStringList slowMacs;
    for (int i = 0; i < w.tree()->topLevelItemCount(); ++i) {
        if (w.tree()->topLevelItem(i)->text(0) == QLatin1String("10.232.2.2"))
            slowMacs.append(w.tree()->topLevelItem(i)->text(4));
    }
    // Sorting puts the empty text first, whatever the order of the rows in the list.
    slowMacs.sort();
    QCOMPARE(slowMacs, QStringList({QString(), QStringLiteral("02-5c-11-d1-ea-02")}));
}

// The application has to exist before any widget is made. Declared first, it is also destroyed
// last, after the test object and the simulator that object may still hold.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_DeviceList test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelist.moc"
