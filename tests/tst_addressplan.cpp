/*
 * Runs tables of cases against AddressPlan::read() and AddressPlan::check(), with no device or
 * network involved. QTest calls a test once per row of the table that its _data() twin fills, so a
 * new case is just a new row. Accepted documents and check results are flattened to one string per
 * plan row and compared whole, so a missing or extra row fails too. Refused documents are judged
 * by the reported line and a fragment of the message. The rows for check() are built in code and
 * don't pass through read().
 */
#include "addressplan.h"

#include <QTest>

// The plan of many new addresses: read from CSV as a spreadsheet saves it,
// matched with heard devices and refused row by row, on fixtures alone.
namespace {

const QByteArray header = "family,serial,ip,mask,gateway\n";

// The braces fill BaseDeviceInfo by position and nearly all members are strings, so a changed
// member order would still compile and quietly mix up address and serial number. By default the
// record carries no MAC address.
BaseDeviceInfo tavik(const QString &ip, const QString &serial, const QString &mac = QString())
{
    return {DeviceType::Tavik, QStringLiteral("Valve"), ip, serial, QStringLiteral("1.07"), mac};
}

// Cases pass the serial number here as eight digits, such as 0000002A, while the plan rows use
// shorter spellings such as 2a.
BaseDeviceInfo orvel(const QString &ip, const QString &serial, const QString &mac)
{
    return {DeviceType::OrvelDevs, QStringLiteral("Box"), ip, serial, QStringLiteral("1.10"), mac};
}

AddressPlan::Row row(qint32 family, const QString &serial, const QString &ip, const QString &mac = QString())
{
    AddressPlan::Row r;
    r.family = family;
    r.serial = serial;
    r.mac = mac;
    r.automatic = ip.isEmpty();
    if (!r.automatic) {
        r.ip = ip;
        r.mask = QStringLiteral("255.255.255.0");
        r.gateway = QStringLiteral("10.0.0.1");
    }
    return r;
}

} // namespace

// QTest keeps table cells by metatype, and checks_data() uses both lists as columns. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<AddressPlan::Row>)
Q_DECLARE_METATYPE(QList<BaseDeviceInfo>)

class tst_AddressPlan : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refusesMalformed_data();
    void refusesMalformed();
    void checks_data();
    void checks();
};

void tst_AddressPlan::reads_data()
{
    QTest::addColumn<QByteArray>("document");
    // Seven values joined by single spaces, so an empty value still leaves its space. A row
    // without a MAC address ends in one space; an automatic row, with mask, gateway and mac all
    // empty, ends in three. The family appears as its number: 2 for tavik, 3 for orveldevs.
    QTest::addColumn<QStringList>("expected");  // "line family serial ip mask gateway mac"

    QTest::addRow("plain") << header + "tavik,TV1,10.0.0.5,255.255.255.0,10.0.0.1\n"
                           << QStringList{QStringLiteral("2 2 TV1 10.0.0.5 255.255.255.0 10.0.0.1 ")};
    QTest::addRow("BOM, CR LF, other order and case, notes, mac")
        << QByteArray("\xEF\xBB\xBFIP,Notes,Serial,FAMILY,Gateway,Mask,MAC\r\n"
                      "10.0.0.005,\"a, b\r\nc\",2a,OrvelDevs,10.0.0.1,255.255.255.0,02:53:00:00:00:2A\r\n"
                      "automatic,,TV2,TAVIK,,,\r\n")
        << QStringList{QStringLiteral("2 3 2a 10.0.0.5 255.255.255.0 10.0.0.1 02:53:00:00:00:2A"),
                       QStringLiteral("4 2 TV2 automatic   ")};
    // The byte order mark is a literal of its own because the "f" of "family" is a hexadecimal
    // digit and would be read as part of the \xBF escape. The quoted note contains both a
    // semicolon and a comma and must remain one cell.
    QTest::addRow("semicolons, as a spreadsheet with a decimal comma saves")
        << QByteArray("\xEF\xBB\xBF" "family;serial;ip;mask;gateway;notes\r\ntavik;TV1;10.0.0.5;255.255.255.0;10.0.0.1;\"Halle; links, oben\"\r\n")
        << QStringList{QStringLiteral("2 2 TV1 10.0.0.5 255.255.255.0 10.0.0.1 ")};
    // Three cells under a five-column header: the absent ones count as empty, which an automatic
    // row allows. The word is accepted in any case.
    QTest::addRow("trailing empty cells left out") << header + "tavik,TV1,Automatic\n"
                                                   << QStringList{QStringLiteral("2 2 TV1 automatic   ")};
    QTest::addRow("blank lines between rows") << header + "\ntavik,TV1,automatic,,\n\n"
                                              << QStringList{QStringLiteral("3 2 TV1 automatic   ")};
    // A line of nothing but separators or blanks is skipped like an empty one, rather than refused
    // for its empty family.
    QTest::addRow("rows a spreadsheet cleared: empty cells, blanks")
        << header + ",,,,\ntavik,TV1,automatic,,\n  \n" << QStringList{QStringLiteral("3 2 TV1 automatic   ")};
    QTest::addRow("semicolons below an empty line")
        << QByteArray("\r\nfamily;serial;ip;mask;gateway\r\norveldevs;2A;10.0.0.5;255.255.255.0;10.0.0.1\r\n")
        << QStringList{QStringLiteral("3 3 2A 10.0.0.5 255.255.255.0 10.0.0.1 ")};
}

void tst_AddressPlan::reads()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, expected);
    QList<AddressPlan::Row> rows;
    int line = 0;
    QString error;
    QVERIFY2(AddressPlan::read(document, &rows, &line, &error), qPrintable(QStringLiteral("%1: %2").arg(line).arg(error)));
    QStringList read;
    // The numbers go in first and the four strings last, in one arg() call, so a percent sign
    // inside a cell can't be taken for a place marker.
    for (const AddressPlan::Row &r : std::as_const(rows))
        read.append(QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                        .arg(r.line)
                        .arg(r.family)
                        .arg(r.serial, r.automatic ? QStringLiteral("automatic") : r.ip, r.mask, r.gateway, r.mac));
    QCOMPARE(read, expected);
}

void tst_AddressPlan::refusesMalformed_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("reason");

    QTest::addRow("empty") << QByteArray() << 1 << QStringLiteral("empty");
    QTest::addRow("no mask column") << QByteArray("family,serial,ip,gateway\ntavik,A,automatic,\n") << 1
                                    << QStringLiteral("\"mask\"");
    // The repeated column is written "ip" and then "IP": names that differ only in case count as
    // the same column.
    QTest::addRow("a column twice") << QByteArray("family,serial,ip,mask,gateway,IP\n") << 1 << QStringLiteral("twice");
    QTest::addRow("new family has no settings") << header + "new,A,automatic,,\n" << 2 << QStringLiteral("unknown family");
    QTest::addRow("empty serial") << header + "tavik,,automatic,,\n" << 2 << QStringLiteral("serial number is empty");
    // The quotes keep A,B in one cell. Without them the row would have six fields and be refused
    // for that instead.
    QTest::addRow("Tavik serial with a comma") << header + "tavik,\"A,B\",automatic,,\n" << 2 << QStringLiteral("without a comma");
    // This is a Tavik row too, so the malformed MAC address has to be reported ahead of the rule
    // that the next case covers.
    QTest::addRow("bad mac") << QByteArray("family,serial,ip,mask,gateway,mac\ntavik,A,automatic,,,02:53\n") << 2
                             << QStringLiteral("not a MAC address");
    QTest::addRow("a Tavik row pinned to a MAC address it never reports")
        << QByteArray("family,serial,ip,mask,gateway,mac\ntavik,A,automatic,,,02:52:0a:e8:00:1f\n") << 2
        << QStringLiteral("reports no MAC address");
    QTest::addRow("automatic with a gateway") << header + "tavik,A,automatic,,10.0.0.1\n" << 2 << QStringLiteral("stay empty");
    QTest::addRow("address out of range") << header + "tavik,A,10.0.0.256,255.255.255.0,10.0.0.1\n" << 2
                                          << QStringLiteral("not an IPv4 address");
    QTest::addRow("three octets") << header + "tavik,A,10.0.5,255.255.255.0,10.0.0.1\n" << 2 << QStringLiteral("not an IPv4 address");
    // In binary this mask has ones, then eight zeros, then ones again; a mask must be one unbroken
    // run of ones from the top.
    QTest::addRow("mask with a gap") << header + "tavik,A,10.0.0.5,255.255.0.255,10.0.0.1\n" << 2 << QStringLiteral("subnet mask");
    QTest::addRow("all-zero mask") << header + "tavik,A,10.0.0.5,0.0.0.0,10.0.0.1\n" << 2 << QStringLiteral("subnet mask");
    QTest::addRow("gateway not an address") << header + "tavik,A,10.0.0.5,255.255.255.0,gw\n" << 2
                                            << QStringLiteral("gateway is not");
    QTest::addRow("gateway on another network") << header + "tavik,A,10.0.0.5,255.255.255.0,10.0.1.1\n" << 2
                                                << QStringLiteral("outside the network");
    // The host part, the last octet here, is all zeros; in the next case it is all ones, 255.
    QTest::addRow("network's own address") << header + "tavik,A,10.0.0.0,255.255.255.0,10.0.0.1\n" << 2
                                           << QStringLiteral("network's own");
    QTest::addRow("broadcast address") << header + "tavik,A,10.0.0.255,255.255.255.0,10.0.0.1\n" << 2
                                       << QStringLiteral("broadcast");
    QTest::addRow("a host mask leaves no address") << header + "tavik,A,10.0.0.5,255.255.255.255,10.0.0.5\n" << 2
                                                   << QStringLiteral("network's own");
    QTest::addRow("more fields than the header") << header + "tavik,A,automatic,,,x\n" << 2 << QStringLiteral("6 fields");
    QTest::addRow("the line of the fault, after a multi-line cell")
        << QByteArray("family,serial,ip,mask,gateway,notes\ntavik,A,automatic,,,\"x\ny\"\ntavik,B,10.0.0.0,255.0.0.0,10.0.0.1,\n")
        << 4 << QStringLiteral("network's own");
}

void tst_AddressPlan::refusesMalformed()
{
    QFETCH(QByteArray, document);
    QFETCH(int, line);
    QFETCH(QString, reason);
    QList<AddressPlan::Row> rows;
    int errorLine = 0;
    QString error;
    QVERIFY(!AddressPlan::read(document, &rows, &errorLine, &error));
    QCOMPARE(errorLine, line);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void tst_AddressPlan::checks_data()
{
    QTest::addColumn<QList<AddressPlan::Row>>("rows");
    QTest::addColumn<QList<BaseDeviceInfo>>("heard");
    // A row with nothing to object to is "found " or "- ", trailing space included. MAC addresses
    // from otherMacs follow after " heard with ".
    QTest::addColumn<QStringList>("expected");  // per row: "found" or "-", then the refusal

    const QString macA = QStringLiteral("02-53-0A-00-00-01");
    const QString macB = QStringLiteral("02-53-0A-00-00-02");
    const QList<BaseDeviceInfo> two = {tavik(QStringLiteral("10.0.0.10"), QStringLiteral("TV1")),
                                       orvel(QStringLiteral("10.0.0.11"), QStringLiteral("0000002A"), macA)};

    QTest::addRow("clean") << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV1"), QStringLiteral("10.0.0.20")),
                                                      row(DeviceType::OrvelDevs, QStringLiteral("2a"), QStringLiteral("10.0.0.21"))}
                           << two << QStringList{QStringLiteral("found "), QStringLiteral("found ")};
    // The row for tv1 doesn't match the heard TV1 and gets no refusal either: a device that wasn't
    // heard is no fault in itself. 002A matches 0000002A because case and leading zeros don't
    // count for this family.
    QTest::addRow("OrvelDevs serial with leading zeros, Tavik serial exact")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("tv1"), QStringLiteral("10.0.0.20")),
                                   row(DeviceType::OrvelDevs, QStringLiteral("002A"), QString())}
        << two << QStringList{QStringLiteral("- "), QStringLiteral("found ")};
    QTest::addRow("staying at its own address is no conflict")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV1"), QStringLiteral("10.0.0.10"))} << two
        << QStringList{QStringLiteral("found ")};
    // Both rows are refused, each naming the line of the other, so neither wins by coming first.
    QTest::addRow("two rows, one address")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV1"), QStringLiteral("10.0.0.20")),
                                   row(DeviceType::OrvelDevs, QStringLiteral("2A"), QStringLiteral("10.0.0.20"))}
        << two << QStringList{QStringLiteral("found line 0 gives 10.0.0.20 too"), QStringLiteral("found line 0 gives 10.0.0.20 too")};
    QTest::addRow("an address a device that moves away answers from")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV1"), QStringLiteral("10.0.0.11")),
                                   row(DeviceType::OrvelDevs, QStringLiteral("2A"), QStringLiteral("10.0.0.21"))}
        << two << QStringList{QStringLiteral("found orveldevs, serial number 0000002A, MAC address 02-53-0A-00-00-01 answers from 10.0.0.11 already"),
                              QStringLiteral("found ")};
    // TV9 wasn't heard, but its new address is still compared with those in use.
    QTest::addRow("an address a device not in the plan answers from")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV9"), QStringLiteral("10.0.0.10"))} << two
        << QStringList{QStringLiteral("- tavik, serial number TV1 answers from 10.0.0.10 already")};
    QTest::addRow("one device twice, by serial number in two spellings")
        << QList<AddressPlan::Row>{row(DeviceType::OrvelDevs, QStringLiteral("2a"), QStringLiteral("10.0.0.20")),
                                   row(DeviceType::OrvelDevs, QStringLiteral("0000002A"), QStringLiteral("10.0.0.21"))}
        << two << QStringList{QStringLiteral("found the device is planned twice: also on line 0"),
                              QStringLiteral("found the device is planned twice: also on line 0")};
    QTest::addRow("two devices with one serial number, told apart by the mac column")
        << QList<AddressPlan::Row>{row(DeviceType::OrvelDevs, QStringLiteral("2A"), QStringLiteral("10.0.0.20"), macA),
                                   row(DeviceType::OrvelDevs, QStringLiteral("2A"), QStringLiteral("10.0.0.21"), macB)}
        << (two + QList<BaseDeviceInfo>{orvel(QStringLiteral("10.0.0.12"), QStringLiteral("0000002A"), macB)})
        << QStringList{QStringLiteral("found "), QStringLiteral("found ")};
    // The serial number alone fits two devices, so the row is refused and the message lists both
    // with the MAC addresses to choose from.
    QTest::addRow("two devices with one serial number and no mac column")
        << QList<AddressPlan::Row>{row(DeviceType::OrvelDevs, QStringLiteral("2A"), QStringLiteral("10.0.0.20"))}
        << (two + QList<BaseDeviceInfo>{orvel(QStringLiteral("10.0.0.12"), QStringLiteral("0000002A"), macB)})
        << QStringList{QStringLiteral("found 2 devices carry this serial number: 10.0.0.11 (orveldevs, serial number 0000002A, MAC "
                                      "address 02-53-0A-00-00-01), 10.0.0.12 (orveldevs, serial number 0000002A, MAC address "
                                      "02-53-0A-00-00-02); give the row its MAC address")};
    // Both heard devices with this serial number have macA, and it is listed once. TV1 was heard
    // without a MAC address, so the Tavik row has nothing to list. Neither row is refused; the
    // hint stands apart from the refusal.
    QTest::addRow("a mac column that names no heard device: the MAC addresses heard with its serial number")
        << QList<AddressPlan::Row>{row(DeviceType::OrvelDevs, QStringLiteral("2A"), QStringLiteral("10.0.0.20"), macB),
                                   row(DeviceType::Tavik, QStringLiteral("TV1"), QStringLiteral("10.0.0.21"), macB)}
        << (two + QList<BaseDeviceInfo>{orvel(QStringLiteral("10.0.0.12"), QStringLiteral("0000002A"), macA)})
        << QStringList{QStringLiteral("-  heard with 02-53-0A-00-00-01"), QStringLiteral("- ")};
    QTest::addRow("two Tavik boxes alike at two addresses: the set command reaches both")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV1"), QStringLiteral("10.0.0.20"))}
        << (two + QList<BaseDeviceInfo>{tavik(QStringLiteral("10.0.0.13"), QStringLiteral("TV1"))})
        << QStringList{QStringLiteral("found 2 devices carry this serial number: 10.0.0.10 (tavik, serial number TV1), 10.0.0.13 "
                                      "(tavik, serial number TV1); a Tavik set command would reach all of them")};
    QTest::addRow("an OrvelDevs device on a shared address")
        << QList<AddressPlan::Row>{row(DeviceType::OrvelDevs, QStringLiteral("2A"), QStringLiteral("10.0.0.20"))}
        << (two + QList<BaseDeviceInfo>{orvel(QStringLiteral("10.0.0.11"), QStringLiteral("0000002B"), macB)})
        << QStringList{QStringLiteral("found 2 devices answer from 10.0.0.11, its current address: orveldevs, serial number 0000002A, "
                                      "MAC address 02-53-0A-00-00-01; orveldevs, serial number 0000002B, MAC address "
                                      "02-53-0A-00-00-02; a connection there may reach another device")};
    QTest::addRow("this computer's own address")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV1"), QStringLiteral("10.0.0.2"))} << two
        << QStringList{QStringLiteral("found 10.0.0.2 is this computer's own address")};
    // Both rows have an empty address, which must not count as the same address given twice.
    QTest::addRow("automatic rows share no address")
        << QList<AddressPlan::Row>{row(DeviceType::Tavik, QStringLiteral("TV1"), QString()),
                                   row(DeviceType::OrvelDevs, QStringLiteral("2A"), QString())}
        << two << QStringList{QStringLiteral("found "), QStringLiteral("found ")};
}

void tst_AddressPlan::checks()
{
    QFETCH(QList<AddressPlan::Row>, rows);
    QFETCH(QList<BaseDeviceInfo>, heard);
    QFETCH(QStringList, expected);
    const QList<AddressPlan::Checked> checked = AddressPlan::check(rows, heard, {QStringLiteral("10.0.0.2")});
    QStringList results;
    for (const AddressPlan::Checked &c : checked)
        results.append((c.found ? QStringLiteral("found ") : QStringLiteral("- ")) + c.refusal
                       + (c.otherMacs.isEmpty() ? QString() : QStringLiteral(" heard with ") + c.otherMacs.join(u' ')));
    QCOMPARE(results, expected);
}

// Needs no display, since only a QCoreApplication is created. The moc file has to be included
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(tst_AddressPlan)
#include "tst_addressplan.moc"
