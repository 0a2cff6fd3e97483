/*
 * Feeds made-up device records to the address plan, the assignment dialog and the device list, and
 * compares what comes out. numbering() calls AssignmentPlan::plan() directly; the dialog tests set
 * lineFirst, lineMask and lineGateway and read the outcome back from the columns of treePreview,
 * or from report(). The records at the top are shared constants, so a test that needs a variant
 * changes a copy. main() has to prepare the platform's screen before the application object
 * exists, since statesReadWhole() measures real widget widths.
 */
#include "assignmentplan.h"
#include "assignaddressesdlg.h"
#include "devicelist.h"
#include "ipaddressedit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

// "Assign addresses…" without a network: the numbering and the refusals of
// the plan, the preview as the inputs change, the report, and the Family
// column restoring a layout saved before it existed.
namespace {

// The braces fill BaseDeviceInfo by position, and six of the seven values are strings: if its
// members changed order, this would still compile and put texts in the wrong places. The Tavik
// records here leave the MAC address empty.
BaseDeviceInfo device(qint32 family, const QString &ip, const QString &serial, const QString &mac = QString())
{
    return BaseDeviceInfo{family, QStringLiteral("Box"), ip, serial, QStringLiteral("1.0"), mac,
                          QStringLiteral("10.231.0.1")};
}

// Tavik devices are told apart by serial number, so these two must differ in it; refusedRows()
// builds a third record that repeats TVA on purpose.
const BaseDeviceInfo tavikA = device(DeviceType::Tavik, QStringLiteral("10.232.0.20"), QStringLiteral("TVA"));
const BaseDeviceInfo tavikB = device(DeviceType::Tavik, QStringLiteral("10.232.0.21"), QStringLiteral("TVB"));
const BaseDeviceInfo orvelA = device(DeviceType::OrvelDevs, QStringLiteral("10.232.0.30"), QStringLiteral("0000001A"),
                                     QStringLiteral("02-53-0A-E8-00-1A"));
const BaseDeviceInfo orvelShared = device(DeviceType::OrvelDevs, QStringLiteral("10.232.0.40"), QStringLiteral("0000001B"),
                                          QStringLiteral("02-53-0A-E8-00-1B"));
const BaseDeviceInfo orvelAlsoThere = device(DeviceType::OrvelDevs, QStringLiteral("10.232.0.40"),
                                             QStringLiteral("0000001C"), QStringLiteral("02-53-0A-E8-00-1C"));
// This family and that of newBox have no network settings, so their rows are refused whatever
// addresses are typed.
const BaseDeviceInfo oldBox = device(DeviceType::OldProtocol, QStringLiteral("10.232.0.50"), QStringLiteral("OLD-1"),
                                     QStringLiteral("02-5C-11-D1-EA-01"));
const BaseDeviceInfo newBox = device(DeviceType::NewProtocol, QStringLiteral("10.232.0.51"), QStringLiteral("NP7"),
                                     QStringLiteral("00-1A-2B-3C-4D-5E"));
// Answers from an address in the range being given out.
const BaseDeviceInfo squatter = device(DeviceType::Tavik, QStringLiteral("192.168.10.11"), QStringLiteral("TVS"));

quint32 ip(const char *text)
{
    return QHostAddress(QLatin1String(text)).toIPv4Address();
}

// Sets the three numbers and leaves whatever else Input holds at its default, which plan() takes
// as fixed addressing.
AssignmentPlan::Input fixed(const char *first, const char *mask, const char *gateway)
{
    AssignmentPlan::Input input;
    input.first = ip(first);
    input.mask = ip(mask);
    input.gateway = ip(gateway);
    return input;
}

// A refused row becomes a word in its own place instead of being dropped, so the expected lists
// also pin which device was refused.
QStringList newAddresses(const QList<AssignmentPlan::Row> &rows)
{
    QStringList addresses;
    for (const AssignmentPlan::Row &row : rows)
        addresses << (row.refusal == AssignmentPlan::Refusal::None ? row.newAddress : QStringLiteral("refused"));
    return addresses;
}

QList<WorkstationNetwork> workstation()
{
    return {WorkstationNetwork{QHostAddress(QStringLiteral("192.168.10.5")), 24}};
}

// Takes the record by value, so the shared constants keep their own local address.
BaseDeviceInfo heardBy(BaseDeviceInfo info, const QString &local)
{
    info.localAddress = local;
    return info;
}

// Reads from top to bottom as the tree shows it, so comparisons cover the order of rows too.
QStringList column(QTreeWidget *tree, int column)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        texts << tree->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

// The slots share no members; each builds the plan, dialog or tree it needs, so one can be run
// alone.
class tst_AssignAddresses : public QObject
{
    Q_OBJECT

private slots:
    void numbering_data();
    void numbering();
    void refusedRows();
    void proposedNetworkAndFirstFreeAddress();
    void previewFollowsEveryChange();
    void applyRefusesIncompleteInputsAsTheDialogsDo();
    void reportIsRfc4180AndDefused();
    void familyColumnRestoresAnOldLayout();
    void statesReadWhole();
};

void tst_AssignAddresses::numbering_data()
{
    QTest::addColumn<QList<BaseDeviceInfo>>("heard");
    // Addresses of this computer, as host-order numbers; plan() must not hand them to a device.
    QTest::addColumn<QList<quint32>>("own");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QStringList>("expected");
    const QList<BaseDeviceInfo> three{tavikA, tavikB, orvelA};
    QTest::newRow("counts up from the first address")
        << three << QList<quint32>{} << "192.168.10.10" << "255.255.255.0" << "192.168.10.1"
        << QStringList{"192.168.10.10", "192.168.10.11", "192.168.10.12"};
    // The squatter is heard at .11 but not selected, so the count goes .10, .12, .13.
    QTest::newRow("skips an address another device answers from")
        << (three + QList<BaseDeviceInfo>{squatter}) << QList<quint32>{} << "192.168.10.10" << "255.255.255.0"
        << "192.168.10.1" << QStringList{"192.168.10.10", "192.168.10.12", "192.168.10.13"};
    QTest::newRow("skips this computer's own address")
        << three << QList<quint32>{ip("192.168.10.10")} << "192.168.10.10" << "255.255.255.0" << "192.168.10.1"
        << QStringList{"192.168.10.11", "192.168.10.12", "192.168.10.13"};
    // The gateway lies at .11, inside the range being counted, and is stepped over like an address
    // in use.
    QTest::newRow("skips the gateway")
        << three << QList<quint32>{} << "192.168.10.10" << "255.255.255.0" << "192.168.10.11"
        << QStringList{"192.168.10.10", "192.168.10.12", "192.168.10.13"};
    // With this mask .0 names the network itself, so counting starts at .1 although .0 was typed.
    QTest::newRow("skips the network's own address")
        << three << QList<quint32>{} << "192.168.10.0" << "255.255.255.0" << "192.168.10.254"
        << QStringList{"192.168.10.1", "192.168.10.2", "192.168.10.3"};
    // After .253 and .254 comes .255, the broadcast address, so the third device gets nothing; the
    // count does not wrap to free addresses below the first.
    QTest::newRow("never the broadcast address: past the end is refused")
        << three << QList<quint32>{} << "192.168.10.253" << "255.255.255.0" << "192.168.10.1"
        << QStringList{"192.168.10.253", "192.168.10.254", "refused"};
    // The one device already answers from .10. Its own answer must not mark the address as taken,
    // or it would be moved to .11.
    QTest::newRow("a device keeps its own address free for itself")
        << QList<BaseDeviceInfo>{device(DeviceType::Tavik, QStringLiteral("192.168.10.10"), QStringLiteral("TVA"))}
        << QList<quint32>{} << "192.168.10.10" << "255.255.255.0" << "192.168.10.1"
        << QStringList{"192.168.10.10"};
    QTest::newRow("a /30 holds two")
        << three << QList<quint32>{} << "10.0.0.1" << "255.255.255.252" << "10.0.0.9"
        << QStringList{"10.0.0.1", "10.0.0.2", "refused"};
}

void tst_AssignAddresses::numbering()
{
    QFETCH(QList<BaseDeviceInfo>, heard);
    QFETCH(QList<quint32>, own);
    QFETCH(QString, first);
    QFETCH(QString, mask);
    QFETCH(QString, gateway);
    QFETCH(QStringList, expected);
    // The selection is the heard devices that have settings.
    QList<BaseDeviceInfo> selected;
    // Leaves out the record with serial TVS, the squatter. It stays in heard, so its address
    // counts as taken without a new one being planned for it.
    for (const BaseDeviceInfo &record : heard) {
        if (record.serialNumber != QLatin1String("TVS"))
            selected << record;
    }
    // The temporary byte arrays from toLatin1() live until the end of this whole expression, so
    // the pointers remain valid inside fixed().
    const QList<AssignmentPlan::Row> rows = AssignmentPlan::plan(
        selected, heard, own, fixed(first.toLatin1().constData(), mask.toLatin1().constData(), gateway.toLatin1().constData()));
    QCOMPARE(newAddresses(rows), expected);
}

void tst_AssignAddresses::refusedRows()
{
    // Refused and settable devices are mixed on purpose: the preview has to keep the order of the
    // selection, with refusals left in place.
    const QList<BaseDeviceInfo> selected{oldBox, tavikA, orvelShared, newBox, orvelA, tavikB};
    const QList<BaseDeviceInfo> heard = selected + QList<BaseDeviceInfo>{orvelAlsoThere};
    // Room for two: the third device that can be set runs past the end.
    AssignAddressesDlg dialog(selected, heard, nullptr, workstation());
    dialog.findChild<IpAddressEdit *>(QStringLiteral("lineFirst"))->setText(QStringLiteral("192.168.10.253"));
    dialog.findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->setText(QStringLiteral("255.255.255.0"));
    dialog.findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(QStringLiteral("192.168.10.1"));
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treePreview"));
    QCOMPARE(column(tree, 0), (QStringList{"Old protocol", "Tavik", "OrvelDevs", "New protocol", "OrvelDevs", "Tavik"}));
    QCOMPARE(column(tree, 1), (QStringList{"OLD-1", "TVA", "0000001B", "NP7", "0000001A", "TVB"}));
    QCOMPARE(column(tree, 3), (QStringList{"10.232.0.50", "10.232.0.20", "10.232.0.40", "10.232.0.51", "10.232.0.30", "10.232.0.21"}));
    // A refused row uses up no address: tavikA gets .253 and orvelA, two refusals later, still
    // gets .254. For tavikB .255 would be next, which is the broadcast address.
    QCOMPARE(column(tree, 4), (QStringList{"", "192.168.10.253", "", "", "192.168.10.254", ""}));
    const QString noSettings = QStringLiteral("Not set: this family has no network settings");
    QCOMPARE(column(tree, 5),
             (QStringList{noSettings, "Ready",
                          "Not set: other devices answer from 10.232.0.40 too",
                          noSettings, "Ready", "Not set: no free address left in the network"}));
    // Refused rows are left out of the apply; the others can go.
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("pushApply"))->isEnabled());

    // Automatic addressing refuses the same families and shared address, and
    // no row runs out of room.
    dialog.findChild<QRadioButton *>(QStringLiteral("radioAuto"))->setChecked(true);
    // The last device, refused above for lack of room, is ready now because automatic addressing
    // takes nothing from the range.
    QCOMPARE(column(tree, 4), (QStringList{"", "Automatic", "", "", "Automatic", "Automatic"}));
    QCOMPARE(column(tree, 5).last(), QStringLiteral("Ready"));

    // A Tavik set command goes by serial number: a box elsewhere with the
    // same one would take the settings too. The same box heard twice at its
    // one address is no such box.
    const BaseDeviceInfo twin = device(DeviceType::Tavik, QStringLiteral("10.232.0.29"), QStringLiteral("TVA"));
    // tavikB stands twice in the heard list with the same address and serial number, while twin
    // repeats TVA at another address; just the second case may lead to a refusal.
    AssignAddressesDlg twins({tavikA, tavikB}, {tavikA, tavikB, tavikB, twin}, nullptr, workstation());
    auto *twinTree = twins.findChild<QTreeWidget *>(QStringLiteral("treePreview"));
    // No addresses have been typed here, so the refusal for a shared serial number takes
    // precedence over the request for missing inputs.
    QCOMPARE(column(twinTree, 5).first(),
             QStringLiteral("Not set: a Tavik device at 10.232.0.29 carries this serial number too, and would take the settings as well"));
    QCOMPARE(column(twinTree, 5).last(), QStringLiteral("Type the first address, mask and gateway"));
}

void tst_AssignAddresses::proposedNetworkAndFirstFreeAddress()
{
    // Heard through the computer's 192.168.10.5/24, where .1 and .2 answer.
    const QList<BaseDeviceInfo> heard{heardBy(device(DeviceType::Tavik, QStringLiteral("10.232.0.20"), QStringLiteral("TVA")),
                                              QStringLiteral("192.168.10.5")),
                                      device(DeviceType::Tavik, QStringLiteral("192.168.10.1"), QStringLiteral("GW")),
                                      device(DeviceType::Tavik, QStringLiteral("192.168.10.2"), QStringLiteral("TV2"))};
    // The unrelated /16 network comes first, so a dialog that simply took the first entry would
    // propose the wrong mask and address.
    QList<WorkstationNetwork> networks{WorkstationNetwork{QHostAddress(QStringLiteral("10.9.0.7")), 16}};
    networks += workstation();
    // The network is of the address that heard the first device, not the
    // computer's first address; .3 and .4 answer from nothing but .5 is ours.
    AssignAddressesDlg dialog({heard.first()}, heard, nullptr, networks);
    QCOMPARE(dialog.findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->text(), QStringLiteral("255.255.255.0"));
    // .1 and .2 are answered from, so the proposal is .3, the lowest address left.
    QCOMPARE(dialog.findChild<IpAddressEdit *>(QStringLiteral("lineFirst"))->text(), QStringLiteral("192.168.10.3"));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelNetwork"))->text(), QStringLiteral("Network 192.168.10.0/24"));
    // The first argument is any address inside the network, not the start of the search: given .5,
    // the answer is .4. Here .1 and .2 are heard and .3 is passed as the computer's own.
    QCOMPARE(AssignmentPlan::firstFree(ip("192.168.10.5"), ip("255.255.255.0"), heard, {ip("192.168.10.3")}),
             ip("192.168.10.4"));
}

void tst_AssignAddresses::previewFollowsEveryChange()
{
    AssignAddressesDlg dialog({tavikA, tavikB}, {tavikA, tavikB}, nullptr, workstation());
    dialog.show();
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treePreview"));
    auto *first = dialog.findChild<IpAddressEdit *>(QStringLiteral("lineFirst"));
    auto *gateway = dialog.findChild<IpAddressEdit *>(QStringLiteral("lineGateway"));
    // Each setText() must refresh the preview by itself; the test calls no update in between.
    dialog.findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->setText(QStringLiteral("255.255.255.0"));
    first->setText(QStringLiteral("10.1.2.30"));
    // No gateway yet: nothing to number, and the rows say what is missing.
    QCOMPARE(column(tree, 4), (QStringList{"", ""}));
    QCOMPARE(column(tree, 5).first(), QStringLiteral("Type the gateway"));
    // Three dots stand for four empty fields, so this clears the editor. The message then names
    // both missing inputs and leaves out the mask, which is still there.
    first->setText(QStringLiteral("..."));
    QCOMPARE(column(tree, 5).first(), QStringLiteral("Type the first address and gateway"));
    first->setText(QStringLiteral("10.1.2.30"));

    // Typed key by key, field by field.
    const QList<QLineEdit *> gatewayFields = gateway->findChildren<QLineEdit *>();
    // The gateway ends in 31, exactly the address the second device would get, so the preview must
    // move that device to .32.
    const QStringList octets{QStringLiteral("10"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("31")};
    for (int i = 0; i < 4; ++i)
        QTest::keyClicks(gatewayFields.at(i), octets.at(i));
    QCOMPARE(gateway->text(), QStringLiteral("10.1.2.31"));
    QCOMPARE(column(tree, 4), (QStringList{"10.1.2.30", "10.1.2.32"}));
    QCOMPARE(column(tree, 5), (QStringList{"Ready", "Ready"}));

    QLineEdit *lastOctet = first->findChildren<QLineEdit *>().last();
    lastOctet->setFocus();
    // Selected text is replaced by the keys that follow; without this, the digits would meet the
    // 30 already in the field.
    lastOctet->selectAll();
    QTest::keyClicks(lastOctet, QStringLiteral("200"));
    // Counting restarts at .200, and the gateway at .31 is no longer in its way.
    QCOMPARE(column(tree, 4), (QStringList{"10.1.2.200", "10.1.2.201"}));
    QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("labelNetwork"))->text(), QStringLiteral("Network 10.1.2.0/24"));
}

void tst_AssignAddresses::applyRefusesIncompleteInputsAsTheDialogsDo()
{
    AssignAddressesDlg dialog({tavikA}, {tavikA}, nullptr, workstation());
    auto *mask = dialog.findChild<IpAddressEdit *>(QStringLiteral("lineMask"));
    auto *first = dialog.findChild<IpAddressEdit *>(QStringLiteral("lineFirst"));
    auto *gateway = dialog.findChild<IpAddressEdit *>(QStringLiteral("lineGateway"));
    first->setText(QStringLiteral("10.1.2.30"));
    gateway->setText(QStringLiteral("10.1.2.1"));
    // Not one run of ones: the settings dialogs refuse it.
    mask->setText(QStringLiteral("255.0.255.0"));
    // With a mask that is not valid the plan numbers nothing, just as when an input is missing.
    QCOMPARE(column(dialog.findChild<QTreeWidget *>(QStringLiteral("treePreview")), 4), QStringList{""});
    auto *apply = dialog.findChild<QPushButton *>(QStringLiteral("pushApply"));
    // The button stays enabled with a bad mask; the refusal comes on the click, which marks the
    // input at fault. The checks below make sure the two good inputs are not marked along with it.
    QVERIFY(apply->isEnabled());
    apply->click();
    QVERIFY(mask->isInvalid());
    QVERIFY(!first->isInvalid());
    QVERIFY(!gateway->isInvalid());
    // No outcome on the row shows that the click stopped before any attempt to set the device.
    QCOMPARE(dialog.rows().first().outcome, AssignAddressesDlg::Outcome::None);
}

void tst_AssignAddresses::reportIsRfc4180AndDefused()
{
    // Worked on as a copy, because tavikA is shared by the other tests.
    BaseDeviceInfo formula = tavikA;
    // Begins with an equals sign, which spreadsheets read as a formula, and holds quotes and a
    // comma, so it needs both the apostrophe and CSV quoting.
    formula.serialNumber = QStringLiteral("=HYPERLINK(\"x\",1)");
    BaseDeviceInfo control = orvelA;
    // \x1b is the escape character, which starts a terminal command. The hex escape ends at the
    // bracket, as that is not a hex digit.
    control.macAddress = QStringLiteral("02-53\x1b[2J");
    AssignAddressesDlg dialog({formula, oldBox, control}, {formula, oldBox, control}, nullptr, workstation());
    dialog.findChild<IpAddressEdit *>(QStringLiteral("lineFirst"))->setText(QStringLiteral("10.1.2.30"));
    dialog.findChild<IpAddressEdit *>(QStringLiteral("lineMask"))->setText(QStringLiteral("255.255.255.0"));
    dialog.findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(QStringLiteral("10.1.2.1"));
    const QByteArray report = dialog.report();
    const QList<QByteArray> lines = report.split('\n');
    QCOMPARE(lines.size(), 5);  // header, three rows, and the end after the last line end
    // Splitting at the line feed leaves the carriage return on each line. The bound skips the last
    // element, the empty rest after the final line end.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        QVERIFY2(lines.at(i).endsWith('\r'), lines.at(i).constData());
    QCOMPARE(lines.at(0), QByteArray("family,serial,mac,ip,new,mask,gateway,result,verified\r"));
    // A formula gets its apostrophe, the quotes in it are doubled.
    QCOMPARE(lines.at(1), QByteArray("tavik,\"'=HYPERLINK(\"\"x\"\",1)\",,10.232.0.20,10.1.2.30,255.255.255.0,10.1.2.1,Not written,\r"));
    // A refused row leaves new address, mask and gateway empty but keeps all nine fields, so the
    // columns stay aligned.
    QCOMPARE(lines.at(2),
             QByteArray("old,OLD-1,02-5C-11-D1-EA-01,10.232.0.50,,,,Not set: this family has no network settings,\r"));
    // A control character is written as its escape.
    QCOMPARE(lines.at(3), QByteArray("orveldevs,0000001A,02-53\\x1b[2J,10.232.0.30,10.1.2.31,255.255.255.0,10.1.2.1,Not written,\r"));
}

void tst_AssignAddresses::familyColumnRestoresAnOldLayout()
{
    // What the window saved before the Family column: five sections, the
    // third moved first, sorted by serial number.
    QByteArray saved;
    {
        // Lives in its own block, so just the saved bytes outlast it and nothing else can carry
        // over to the second tree.
        QTreeWidget before;
        before.setColumnCount(5);
        before.setSortingEnabled(true);
        QHeaderView *header = before.header();
        // Widths of 101, 111, 121, 131 and 141 are all different, so a width restored to the wrong
        // column would show.
        for (int c = 0; c < 5; ++c)
            header->resizeSection(c, 101 + 10 * c);
        header->moveSection(2, 0);
        header->setSortIndicator(2, Qt::AscendingOrder);
        saved = header->saveState();
    }
    QTreeWidget tree;
    tree.setColumnCount(DeviceList::ColumnCount);
    // A stretched last section would take up the spare room and spoil the width comparisons below.
    tree.header()->setStretchLastSection(false);
    // Read before DeviceList applies the saved layout, so the new column is compared with this
    // tree's own default.
    const int defaultWidth = tree.header()->defaultSectionSize();
    DeviceList list(&tree, saved);
    QHeaderView *header = tree.header();
    QCOMPARE(header->count(), 6);
    // Saved layouts refer to columns by logical index, so the new column has to come after the
    // five old ones; inserted earlier, it would shift their widths and sorting.
    QCOMPARE(int(DeviceList::FamilyColumn), 5);
    // The restored layout was used: nothing is fitted over it.
    QVERIFY(!list.columnsFitPending());
    for (int c = 0; c < 5; ++c)
        QCOMPARE(header->sectionSize(c), 101 + 10 * c);
    // Column 2 is shown first, as it was moved before saving. Its logical index is unchanged, so
    // the sort indicator still names 2.
    QCOMPARE(header->visualIndex(2), 0);
    QCOMPARE(header->sortIndicatorSection(), 2);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    // The new column comes last, at the default width.
    QCOMPARE(header->visualIndex(DeviceList::FamilyColumn), 5);
    QCOMPARE(header->sectionSize(DeviceList::FamilyColumn), defaultWidth);
    QVERIFY(!header->isSectionHidden(DeviceList::FamilyColumn));

    // The list is sorted by the restored column, so the checks below ask whether the families are
    // present and not in which row.
    list.addRecord(orvelA);
    list.addRecord(oldBox);
    QCOMPARE(column(&tree, DeviceList::FamilyColumn).size(), 2);
    QVERIFY(column(&tree, DeviceList::FamilyColumn).contains(QStringLiteral("OrvelDevs")));
    QVERIFY(column(&tree, DeviceList::FamilyColumn).contains(QStringLiteral("Old protocol")));
}

// Every state a row can come to, outcome or check, reads whole in its
// column; a dialog that cannot be that wide still fits on the screen.
void tst_AssignAddresses::statesReadWhole()
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Offscreen, main() gave it a wide screen; a real one (Windows, under
    // Wine) is whatever its desktop is.
    if (qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
        QVERIFY2(screen.width() >= 1600, "the test's screen is meant to hold the dialog at its full width");
    // Chosen for their different states: tavikA and orvelA can be set, orvelShared shares its
    // address with another device, and oldBox has no network settings.
    const QList<BaseDeviceInfo> selected{tavikA, orvelShared, orvelA, oldBox};
    AssignAddressesDlg dialog(selected, selected + QList<BaseDeviceInfo>{orvelAlsoThere}, nullptr, workstation());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *tree = dialog.findChild<QTreeWidget *>(QStringLiteral("treePreview"));
    const QString anyAddress = QStringLiteral("255.255.255.255");
    QStringList states = column(tree, 5);
    // These texts belong to later stages that this test does not run, so they are added by hand to
    // those the preview shows now. The placeholder gets an address of full length, fifteen
    // characters.
    states << QStringLiteral("Confirmed: takes effect when the device restarts")
           << QStringLiteral("Not heard at %1 yet: it takes the address when it restarts").arg(anyAddress)
           << QStringLiteral("Not written: cancelled");
    // Item views pad the text on both sides by the focus frame margin plus one pixel, so the bare
    // text width would be too small a measure.
    const int margin = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    int right = 0;
    for (int c = 0; c < 5; ++c)
        right += tree->columnWidth(c);
    // What the viewport has left for the state column after the five before it. Using the column's
    // own width would miss text that runs out of sight to the right.
    const int visible = tree->viewport()->width() - right;
    // Narrower only where the screen is: then it takes the screen's width.
    QVERIFY(dialog.width() <= screen.width());
    // At the full width of the screen the dialog cannot grow further, and a state may then be cut,
    // so the texts are measured just below that.
    if (dialog.width() < screen.width()) {
        for (const QString &state : std::as_const(states))
            QVERIFY2(tree->fontMetrics().horizontalAdvance(state) + margin <= visible, qPrintable(state));
    }

    // A device text far wider than any screen: the dialog stays on it.
    BaseDeviceInfo wide = tavikB;
    // 400 wide letters ask for a column far beyond the screen, so this tests the limit on the
    // dialog and not the fit of the text.
    wide.serialNumber = QString(400, u'W');
    AssignAddressesDlg wideDialog({wide}, {wide}, nullptr, workstation());
    wideDialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wideDialog));
    QVERIFY2(wideDialog.width() <= screen.width(), qPrintable(QString::number(wideDialog.width())));
    QVERIFY(wideDialog.height() <= screen.height());
}

// The dialog at the width it takes on a technician's screen, not the
// offscreen platform's 800 pixels.
int main(int argc, char *argv[])
{
    // Beside the test, by a relative path: the platform's arguments are
    // split at colons, which a Windows path has after its drive letter.
    QTemporaryDir folder(QStringLiteral("screens-XXXXXX"));
    // An exact match, so a platform string that already carries options, or a real platform, is
    // left as it is. statesReadWhole() tests for the prefix instead, because the options are added
    // below.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen" && folder.isValid()) {
        QFile screens(folder.filePath(QStringLiteral("screens.json")));
        if (screens.open(QIODevice::WriteOnly))
            screens.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
                          R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        // Closing writes out the buffered text, which must be in the file before the application
        // reads it.
        screens.close();
        // Has to happen before QApplication is constructed, as the platform is chosen there.
        // QTEST_MAIN would construct it too early, hence the handwritten main().
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QDir::current().relativeFilePath(screens.fileName()).toLocal8Bit());
    }
    // Declared after the temporary folder and so destroyed before it: the screen description stays
    // on disk for the whole life of the application.
    QApplication app(argc, argv);
    tst_AssignAddresses test;
    // Tells Qt Test where the source lies, as QTEST_MAIN would have done.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_assignaddresses.moc"
