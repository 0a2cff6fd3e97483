/*
 * Checks that device records survive being written as CSV, as JSON lines and as a JSON array, and
 * that text from a device cannot act on a terminal or a spreadsheet. Rows of awkward texts are put
 * into records, written by RecordWriter and read back in two ways: a plain CSV or JSON parser
 * shows what the output holds, and RecordReader shows that the escapes are undone again. Further
 * tests cover the conflict and outside marks, the text shown to a person, the key that tells
 * devices apart, the listing order and the family names. The tests share only constant header
 * lists and two helpers, so they can run in any order.
 */
#include "csvreader.h"
#include "recordreader.h"
#include "recordwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// A QString carries its own length, so these NULs are real characters and do not end the text:
// nuls(5) has size 5.
QString nuls(int count)
{
    return QString(count, QChar(u'\0'));
}

// The name comes before the address here, while the columns have the address first. Both are
// strings, so swapped arguments would compile and only show up as failing comparisons.
BaseDeviceInfo record(qint32 type, const QString &name, const QString &ip, const QString &serial = QStringLiteral("SN1"),
                      const QString &firmware = QStringLiteral("1.00"), const QString &mac = QStringLiteral("02-00-00-00-00-01"),
                      const QString &local = QStringLiteral("10.231.0.1"))
{
    BaseDeviceInfo info;
    info.deviceType = type;
    info.name = name;
    info.ipAddress = ip;
    info.serialNumber = serial;
    info.firmwareVersion = firmware;
    info.macAddress = mac;
    info.localAddress = local;
    return info;
}

// The order is that of the CSV columns, which the tests below index by number: cell 2 is the name
// and cell 3 the serial.
const QStringList header = {QStringLiteral("family"), QStringLiteral("ip"), QStringLiteral("name"), QStringLiteral("serial"),
                            QStringLiteral("firmware"), QStringLiteral("mac"), QStringLiteral("local")};
// The marks follow the texts.
const QStringList csvHeader = header + QStringList{QStringLiteral("conflict"), QStringLiteral("outside")};

} // namespace

// Qt Test finds the rows of a test by the _data suffix, so the two names must be changed together.
// Slots without such a partner run once.
class TestRecordWriter : public QObject
{
    Q_OBJECT

private slots:
    void awkwardTexts_data();
    void awkwardTexts();
    void csvReadsBackAsJson_data();
    void csvReadsBackAsJson();
    void spreadsheetFormulas_data();
    void spreadsheetFormulas();
    void jsonLinesAndArray();
    void marks_data();
    void marks();
    void visibleText_data();
    void visibleText();
    void distinctDevices();
    void listingOrder();
    void familyNames();
};

// Each text goes through JSON and must come back as the record's text
// without its trailing NUL padding, every other character intact; through
// CSV it comes back as the table shows it.
void TestRecordWriter::awkwardTexts_data()
{
    // `expected` is the text a JSON parser gives back, `csvCell` the cell a CSV parser gives back
    // while its escapes are still in place.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("csvCell");

    QTest::addRow("plain") << QStringLiteral("OLD-DEV-1") << QStringLiteral("OLD-DEV-1") << QStringLiteral("OLD-DEV-1");
    QTest::addRow("trailing NUL padding removed") << QStringLiteral("OLD-DEV-1") + nuls(5) << QStringLiteral("OLD-DEV-1")
                                                  << QStringLiteral("OLD-DEV-1");
    // Only the two NULs at the end are padding. The one between A and B belongs to the text, so
    // JSON keeps three characters and the CSV cell spells it out as an escape.
    QTest::addRow("inner NUL kept") << QStringLiteral("A") + nuls(1) + QStringLiteral("B") + nuls(2)
                                    << QStringLiteral("A") + nuls(1) + QStringLiteral("B") << QStringLiteral("A\\x00B");
    QTest::addRow("only NULs is empty") << nuls(14) << QString() << QString();
    QTest::addRow("comma") << QStringLiteral("Hall 3, bay 2") << QStringLiteral("Hall 3, bay 2") << QStringLiteral("Hall 3, bay 2");
    QTest::addRow("quotes") << QStringLiteral("The \"big\" one") << QStringLiteral("The \"big\" one")
                            << QStringLiteral("The \"big\" one");
    QTest::addRow("line feed") << QStringLiteral("Ln\nBreak") << QStringLiteral("Ln\nBreak") << QStringLiteral("Ln\\x0aBreak");
    // Each character gets its own two-digit escape; the pair is not folded into one line end, or
    // the carriage return would be lost on reading back.
    QTest::addRow("carriage return inside") << QStringLiteral("a\r\nb") << QStringLiteral("a\r\nb") << QStringLiteral("a\\x0d\\x0ab");
    QTest::addRow("backslash and tab inside") << QStringLiteral("Tab\tBack\\") << QStringLiteral("Tab\tBack\\")
                                              << QStringLiteral("Tab\\x09Back\\");
    // Doubled only where it would read as an escape.
    QTest::addRow("backslash that looks like an escape") << QStringLiteral("a\\x01 \\u202e") << QStringLiteral("a\\x01 \\u202e")
                                                         << QStringLiteral("a\\\\x01 \\\\u202e");
    // The text is a, one backslash and U+0001. Left single, the backslash and the escape would
    // give a\\x01, the same cell as for the written-out text a\x01 in the row above, so the
    // backslash is doubled and three stand before the x.
    QTest::addRow("backslash before a control character") << QStringLiteral("a\\\x01") << QStringLiteral("a\\\x01")
                                                           << QStringLiteral("a\\\\\\x01");
    // Two backslashes become three: the first is doubled because another follows it, the second
    // stays single because b starts no escape.
    QTest::addRow("two backslashes") << QStringLiteral("a\\\\b") << QStringLiteral("a\\\\b") << QStringLiteral("a\\\\\\b");
    // These backslashes stand before d, before U and at the end of the text, where none of them
    // starts an escape, so the path stays as it is.
    QTest::addRow("path kept as shown") << QStringLiteral("C:\\dev\\Unit 1\\") << QStringLiteral("C:\\dev\\Unit 1\\")
                                        << QStringLiteral("C:\\dev\\Unit 1\\");
    QTest::addRow("escape character") << QStringLiteral("\x1b[2Jboom") << QStringLiteral("\x1b[2Jboom")
                                      << QStringLiteral("\\x1b[2Jboom");
    QTest::addRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7f");
    QTest::addRow("C1 control sequence introducer") << QStringLiteral("\u009b2Jboom") << QStringLiteral("\u009b2Jboom")
                                                    << QStringLiteral("\\x9b2Jboom");
    QTest::addRow("right-to-left override") << QStringLiteral("abc\u202exe.txt") << QStringLiteral("abc\u202exe.txt")
                                            << QStringLiteral("abc\\u202exe.txt");
    QTest::addRow("isolate and mark") << QStringLiteral("\u2067a\u2069\u200f") << QStringLiteral("\u2067a\u2069\u200f")
                                      << QStringLiteral("\\u2067a\\u2069\\u200f");
    // The two invalid bytes are already replaced when the QString is made, one U+FFFD for each,
    // and the writer must leave those characters alone.
    QTest::addRow("replaced invalid UTF-8") << QString::fromUtf8("bad\xff\xfe!") << QStringLiteral("bad\uFFFD\uFFFD!")
                                            << QStringLiteral("bad\uFFFD\uFFFD!");
    QTest::addRow("non-Latin letters") << QStringLiteral("Grüße 東京 Ω") << QStringLiteral("Grüße 東京 Ω") << QStringLiteral("Grüße 東京 Ω");
    QTest::addRow("empty") << QString() << QString() << QString();
}

void TestRecordWriter::awkwardTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QFETCH(QString, csvCell);
    // The same text in every field a device controls.
    const BaseDeviceInfo info = record(DeviceType::OldProtocol, text, QStringLiteral("10.232.0.1"), text, text, text);

    // The line ends in a line feed, which the JSON parser accepts as white space after the object.
    const QJsonDocument json = QJsonDocument::fromJson(RecordWriter::jsonLine(info));
    QVERIFY(json.isObject());
    const QJsonObject object = json.object();
    // Nine members: the seven texts of the header list and the two marks, which are booleans and
    // so are not part of the loop below.
    QCOMPARE(object.keys().size(), 9);
    for (const QString &member : header)
        QVERIFY2(object.value(member).isString(), qPrintable(member));
    QCOMPARE(object.value(QStringLiteral("family")).toString(), QStringLiteral("old"));
    QCOMPARE(object.value(QStringLiteral("ip")).toString(), QStringLiteral("10.232.0.1"));
    QCOMPARE(object.value(QStringLiteral("name")).toString(), expected);
    QCOMPARE(object.value(QStringLiteral("serial")).toString(), expected);
    QCOMPARE(object.value(QStringLiteral("firmware")).toString(), expected);
    QCOMPARE(object.value(QStringLiteral("mac")).toString(), expected);
    QCOMPARE(object.value(QStringLiteral("local")).toString(), QStringLiteral("10.231.0.1"));
    QCOMPARE(RecordWriter::toJson(info), object);
    // One line per record: no raw line break inside the object.
    QCOMPARE(RecordWriter::jsonLine(info).count('\n'), 1);
    // Nothing in the line acts on a terminal or reorders it.
    const QString jsonText = QString::fromUtf8(RecordWriter::jsonLine(info)).chopped(1);
    // The closing line feed is cut off first, as visibleText() would turn it into \x0a. A text
    // that comes back unchanged holds nothing that needs escaping.
    QCOMPARE(jsonText, RecordWriter::visibleText(jsonText));

    QList<QStringList> rows;
    QVERIFY(Csv::read(RecordWriter::document({info, info}, RecordWriter::Format::Csv), &rows));
    // The header and two records. With the same record written twice, a cell that is not closed
    // properly in the first row would disturb the second.
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0), csvHeader);
    for (int i = 1; i < 3; ++i) {
        QCOMPARE(rows.at(i).size(), 9);
        QCOMPARE(rows.at(i).at(2), csvCell);
        QCOMPARE(rows.at(i).at(3), csvCell);
    }
    // As the table shows it: the file holds no character the table escapes.
    const QString csvText = QString::fromUtf8(RecordWriter::csvLine(info)).chopped(2);
    // Two characters are cut here, since a CSV line ends in CR LF.
    QCOMPARE(csvText, RecordWriter::visibleText(csvText));
}

// The same records through CSV and through JSON read back alike, whatever
// the texts hold: what compare sees of one scan saved both ways.
void TestRecordWriter::csvReadsBackAsJson_data()
{
    QTest::addColumn<QString>("text");

    QTest::addRow("plain") << QStringLiteral("OLD-DEV-1");
    // The literal is split because a \x escape takes every hex digit that follows: "\x01b" would
    // be the single character U+001B, not U+0001 and a b.
    QTest::addRow("start of heading") << QStringLiteral("a\x01" "b");
    // Starts at 1, as the NUL has a row of its own below. The 31 characters include tab, line feed
    // and carriage return.
    QTest::addRow("every C0 control") << [] {
        QString all;
        for (char16_t c = 1; c < 0x20; ++c)
            all += QChar(c);
        return all;
    }();
    QTest::addRow("inner NUL and padding") << QStringLiteral("A") + nuls(1) + QStringLiteral("B") + nuls(3);
    QTest::addRow("delete and C1") << QStringLiteral("\x7f\u0080\u009b\u009f");
    QTest::addRow("bidirectional controls") << QStringLiteral("\u061c\u200e\u200f\u202a\u202e\u2066\u2069");
    QTest::addRow("CR LF, CR alone, LF alone") << QStringLiteral("a\r\nb\rc\nd");
    QTest::addRow("commas and quotes") << QStringLiteral("\"Hall 3\", bay \"2\",");
    // Four plain characters that look like an escape. They must come back as those four and not as
    // U+0001, which is why the writer doubles the backslash.
    QTest::addRow("escape written as text") << QStringLiteral("\\x01");
    QTest::addRow("upper-case escape written as text") << QStringLiteral("\\X1B\\U202E");
    QTest::addRow("bidirectional escape written as text") << QStringLiteral("\\u202e");
    QTest::addRow("backslash before a control character") << QStringLiteral("\\\x01");
    QTest::addRow("backslashes before an escape written as text") << QStringLiteral("\\\\\\x01");
    QTest::addRow("backslash before a bidirectional control") << QStringLiteral("\\\u202e");
    QTest::addRow("lone and trailing backslashes") << QStringLiteral("\\ a\\b \\\\");
    QTest::addRow("only a backslash") << QStringLiteral("\\");
    // There are no digits after the x, so this is no escape, and the reader must cope with the
    // text ending there.
    QTest::addRow("backslash before x at the end") << QStringLiteral("\\x");
    // Two rules meet in one cell: the quote and the comma need CSV quoting, while the backslashes
    // belong to the escapes and must neither shield the quote nor be eaten.
    QTest::addRow("backslash, quote and comma") << QStringLiteral("\\\",\\");
    QTest::addRow("formula") << QStringLiteral("=1+1");
    // The writer puts its own apostrophe in front, giving ''=1+1, and the reader takes away just
    // that one.
    QTest::addRow("apostrophe before a formula") << QStringLiteral("'=1+1");
    QTest::addRow("apostrophes before a formula") << QStringLiteral("'''@SUM(A1)");
    // A lone sign gets no apostrophe from the writer, so the one here is the device's own and the
    // reader must not remove it.
    QTest::addRow("apostrophe before a lone sign") << QStringLiteral("'-");
    QTest::addRow("apostrophe alone") << QStringLiteral("'");
    // The tab is written as \x09, so the cell no longer starts with a sign and needs no
    // apostrophe.
    QTest::addRow("control character before a formula") << QStringLiteral("\t=1");
    QTest::addRow("backslash before a formula") << QStringLiteral("\\=1");
    QTest::addRow("non-ASCII") << QStringLiteral("Grüße 東京 Ω \U0001F600");
    QTest::addRow("replacement characters") << QString::fromUtf8("bad\xff\xfe!");
    QTest::addRow("empty") << QString();
}

void TestRecordWriter::csvReadsBackAsJson()
{
    QFETCH(QString, text);
    // The first record holds the text alone in five fields, the local address among them. The
    // second puts x before it in the name and y after it in the serial: a formula sign no longer
    // leads, and NULs that were padding become inner ones that have to be kept.
    const QList<BaseDeviceInfo> records = {
        record(DeviceType::OldProtocol, text, QStringLiteral("10.232.0.1"), text, text, text, text),
        record(DeviceType::OrvelDevs, QStringLiteral("x") + text, QStringLiteral("10.232.0.4"), text + QStringLiteral("y")),
    };
    QList<RecordReader::Row> fromCsv;
    QList<RecordReader::Row> fromJson;
    QList<RecordReader::Row> fromArray;
    int line = 0;
    QString error;
    QVERIFY2(RecordReader::read(RecordWriter::document(records, RecordWriter::Format::Csv), &fromCsv, &line, &error),
             qPrintable(QString::number(line) + u' ' + error));
    QVERIFY2(RecordReader::read(RecordWriter::document(records, RecordWriter::Format::JsonLines), &fromJson, &line, &error),
             qPrintable(error));
    QVERIFY2(RecordReader::read(RecordWriter::document(records, RecordWriter::Format::JsonArray), &fromArray, &line, &error),
             qPrintable(error));
    // The counts are compared first, as the loop below reads all three lists by the same index.
    QCOMPARE(fromCsv.size(), records.size());
    QCOMPARE(fromJson.size(), records.size());
    QCOMPARE(fromArray.size(), records.size());
    for (qsizetype i = 0; i < records.size(); ++i) {
        const BaseDeviceInfo &written = records.at(i);
        for (const BaseDeviceInfo &read : {fromCsv.at(i).record, fromJson.at(i).record, fromArray.at(i).record}) {
            QCOMPARE(read.deviceType, written.deviceType);
            // The padding is the one loss allowed: A, NUL, B and three more NULs must read back as
            // A, NUL, B from each format.
            QCOMPARE(read.ipAddress, RecordWriter::withoutPadding(written.ipAddress));
            QCOMPARE(read.name, RecordWriter::withoutPadding(written.name));
            QCOMPARE(read.serialNumber, RecordWriter::withoutPadding(written.serialNumber));
            QCOMPARE(read.firmwareVersion, RecordWriter::withoutPadding(written.firmwareVersion));
            QCOMPARE(read.macAddress, RecordWriter::withoutPadding(written.macAddress));
            QCOMPARE(read.localAddress, RecordWriter::withoutPadding(written.localAddress));
        }
    }
}

void TestRecordWriter::spreadsheetFormulas_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("csvCell");  // the cell a CSV reader gives back

    // A spreadsheet runs a cell that starts with =, +, - or @. The apostrophe in front makes it
    // plain text.
    QTest::addRow("equals") << QStringLiteral("=HYPERLINK(\"x\")") << QStringLiteral("'=HYPERLINK(\"x\")");
    QTest::addRow("plus") << QStringLiteral("+1+1") << QStringLiteral("'+1+1");
    QTest::addRow("minus") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
    QTest::addRow("at") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
    // A leading tab or line end is written as its escape, which no
    // spreadsheet runs.
    QTest::addRow("tab") << QStringLiteral("\t=1") << QStringLiteral("\\x09=1");
    QTest::addRow("carriage return") << QStringLiteral("\r=1") << QStringLiteral("\\x0d=1");
    // The padding is taken off before the cell is judged, so =1 is what remains, and it gets its
    // apostrophe.
    QTest::addRow("formula behind NUL padding") << QStringLiteral("=1") + nuls(3) << QStringLiteral("'=1");
    // A sign with nothing behind it computes nothing, so it stays as it is and a field that holds
    // only a dash is not altered.
    QTest::addRow("lone minus is a value") << QStringLiteral("-") << QStringLiteral("-");
    QTest::addRow("lone equals is a value") << QStringLiteral("=") << QStringLiteral("=");
    QTest::addRow("sign later in the text") << QStringLiteral("A=1") << QStringLiteral("A=1");
    // Else it would read back without its own apostrophe.
    QTest::addRow("apostrophe before a formula") << QStringLiteral("'=1") << QStringLiteral("''=1");
    // Behind this apostrophe stands only a lone sign, which the writer would not have marked, so
    // there is nothing to confuse and no second one is added.
    QTest::addRow("apostrophe before a lone sign") << QStringLiteral("'=") << QStringLiteral("'=");
}

void TestRecordWriter::spreadsheetFormulas()
{
    QFETCH(QString, text);
    QFETCH(QString, csvCell);
    const BaseDeviceInfo info = record(DeviceType::Tavik, text, QStringLiteral("10.232.0.3"));

    QList<QStringList> rows;
    // The header and one line joined by hand make a complete CSV file, so the record is row 1 and
    // its name cell 2.
    QVERIFY(Csv::read(RecordWriter::csvHeader() + RecordWriter::csvLine(info), &rows));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(1).at(2), csvCell);

    // JSON is never altered.
    const QJsonObject object = QJsonDocument::fromJson(RecordWriter::jsonLine(info)).object();
    QCOMPARE(object.value(QStringLiteral("name")).toString(), RecordWriter::withoutPadding(text));
}

void TestRecordWriter::jsonLinesAndArray()
{
    // The records hold a comma, quotes, an empty MAC address and a serial with leading zeros, each
    // of which a careless writer would break or drop.
    const QList<BaseDeviceInfo> records = {
        record(DeviceType::Tavik, QStringLiteral("Tavik ,1"), QStringLiteral("10.232.0.3"), QStringLiteral("TV000003"),
               QStringLiteral("1.07"), QString()),
        record(DeviceType::OrvelDevs, QStringLiteral("Orvel\"1\""), QStringLiteral("10.232.0.4"), QStringLiteral("00000004")),
    };

    const QByteArray lines = RecordWriter::document(records, RecordWriter::Format::JsonLines);
    const QList<QByteArray> split = lines.split('\n');
    // Each line ends in a line feed, the last one too, so splitting two lines gives a third, empty
    // part.
    QCOMPARE(split.size(), 3);
    QVERIFY(split.last().isEmpty());
    QCOMPARE(QJsonDocument::fromJson(split.at(0)).object().value(QStringLiteral("mac")).toString(), QString());
    // The serial has to be a JSON string: as a number it would lose its zeros, and toString()
    // would give an empty text for it.
    QCOMPARE(QJsonDocument::fromJson(split.at(1)).object().value(QStringLiteral("serial")).toString(),
             QStringLiteral("00000004"));
    // Members in the order of the CSV header, for a person reading the line.
    QVERIFY(split.at(0).startsWith(R"({"family":"tavik","ip":"10.232.0.3","name":"Tavik ,1","serial":"TV000003",)"));

    QJsonParseError error;
    const QJsonDocument array = QJsonDocument::fromJson(RecordWriter::document(records, RecordWriter::Format::JsonArray), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(array.isArray());
    QCOMPARE(array.array().size(), 2);
    QCOMPARE(array.array().at(1).toObject(), RecordWriter::toJson(records.at(1)));

    // Without records the output is still a valid document: an empty array in JSON and the bare
    // header in CSV.
    QVERIFY(QJsonDocument::fromJson(RecordWriter::document({}, RecordWriter::Format::JsonArray)).isArray());
    QCOMPARE(RecordWriter::document({}, RecordWriter::Format::Csv), RecordWriter::csvHeader());
    // Compared byte by byte, so the column names, their order and the CR LF at the end are all
    // fixed here.
    QCOMPARE(RecordWriter::csvHeader(), QByteArray("family,ip,name,serial,firmware,mac,local,conflict,outside\r\n"));
}

void TestRecordWriter::marks_data()
{
    // The ends are compared as raw bytes, which also fixes the place of the marks behind the local
    // address. Parsed JSON could not show that, as QJsonObject keeps its members sorted by key.
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<bool>("outside");
    QTest::addColumn<QByteArray>("jsonEnd");
    QTest::addColumn<QByteArray>("csvEnd");

    // JSON spells out both marks as booleans even when they are false. CSV leaves the cells empty
    // but keeps their commas, so a row always has nine cells.
    QTest::addRow("none") << false << false << QByteArray(R"("local":"10.231.0.1","conflict":false,"outside":false})")
                          << QByteArray(",10.231.0.1,,\r\n");
    QTest::addRow("conflict") << true << false << QByteArray(R"("local":"10.231.0.1","conflict":true,"outside":false})")
                              << QByteArray(",10.231.0.1,yes,\r\n");
    QTest::addRow("outside") << false << true << QByteArray(R"("local":"10.231.0.1","conflict":false,"outside":true})")
                             << QByteArray(",10.231.0.1,,yes\r\n");
    QTest::addRow("both") << true << true << QByteArray(R"("local":"10.231.0.1","conflict":true,"outside":true})")
                          << QByteArray(",10.231.0.1,yes,yes\r\n");
}

void TestRecordWriter::marks()
{
    QFETCH(bool, conflict);
    QFETCH(bool, outside);
    QFETCH(QByteArray, jsonEnd);
    QFETCH(QByteArray, csvEnd);
    const BaseDeviceInfo info = record(DeviceType::OrvelDevs, QStringLiteral("Pump"), QStringLiteral("192.168.1.100"));
    // The members are filled by position, conflict first. Both are bool, so a change of their
    // order would still compile; the rows with a single mark set would catch it.
    const RecordWriter::Marks marks{conflict, outside};

    QVERIFY2(RecordWriter::jsonObject(info, marks).endsWith(jsonEnd), RecordWriter::jsonObject(info, marks).constData());
    QVERIFY(RecordWriter::csvLine(info, marks).endsWith(csvEnd));
    const QJsonObject object = RecordWriter::toJson(info, marks);
    // Compared as a QJsonValue, so neither a missing member nor a text such as "yes" can pass for
    // false.
    QCOMPARE(object.value(QStringLiteral("conflict")), QJsonValue(conflict));
    QCOMPARE(object.value(QStringLiteral("outside")), QJsonValue(outside));

    // In a document each record carries its own marks; one without any has none.
    const QByteArray lines = RecordWriter::document({info, info}, RecordWriter::Format::JsonLines, {marks});
    // The list of marks is shorter than the list of records. The second record must fall back to
    // having none instead of being looked up past the end.
    QCOMPARE(lines, RecordWriter::jsonLine(info, marks) + RecordWriter::jsonLine(info));
    const QJsonDocument array =
        QJsonDocument::fromJson(RecordWriter::document({info}, RecordWriter::Format::JsonArray, {marks}));
    QCOMPARE(array.array().at(0).toObject(), object);
    QCOMPARE(RecordWriter::document({info}, RecordWriter::Format::Csv, {marks}),
             RecordWriter::csvHeader() + RecordWriter::csvLine(info, marks));
}

void TestRecordWriter::visibleText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");

    QTest::addRow("plain") << QStringLiteral("NEW-001") << QStringLiteral("NEW-001");
    // Padding at the end is dropped, while the NUL between two letters in a row below is shown as
    // \x00.
    QTest::addRow("padding not drawn") << QStringLiteral("OLD-DEV-1") + nuls(5) << QStringLiteral("OLD-DEV-1");
    QTest::addRow("terminal escape") << QStringLiteral("\x1b[31mred") << QStringLiteral("\\x1b[31mred");
    QTest::addRow("start of heading") << QStringLiteral("a\x01") << QStringLiteral("a\\x01");
    QTest::addRow("inner NUL") << QStringLiteral("a") + nuls(1) + QStringLiteral("b") << QStringLiteral("a\\x00b");
    QTest::addRow("line break and tab") << QStringLiteral("a\nb\tc") << QStringLiteral("a\\x0ab\\x09c");
    QTest::addRow("delete") << QStringLiteral("a\x7f") << QStringLiteral("a\\x7f");
    QTest::addRow("C1 control") << QStringLiteral("a\u009b2J") << QStringLiteral("a\\x9b2J");
    // U+009F is the last character to be escaped in this range; the no-break space right after it,
    // U+00A0, is kept by a later row.
    QTest::addRow("last C1 control") << QStringLiteral("a\u009f") << QStringLiteral("a\\x9f");
    QTest::addRow("left-to-right and right-to-left marks") << QStringLiteral("a\u200eb\u200fc")
                                                           << QStringLiteral("a\\u200eb\\u200fc");
    QTest::addRow("embeddings, overrides and their end") << QStringLiteral("\u202a\u202b\u202c\u202d\u202e")
                                                          << QStringLiteral("\\u202a\\u202b\\u202c\\u202d\\u202e");
    QTest::addRow("isolates and their end") << QStringLiteral("\u2066\u2067\u2068\u2069")
                                            << QStringLiteral("\\u2066\\u2067\\u2068\\u2069");
    QTest::addRow("Arabic letter mark") << QStringLiteral("a\u061cb") << QStringLiteral("a\\u061cb");
    // The padding goes first and the rest is escaped after that, so the override is shown although
    // NULs follow it.
    QTest::addRow("right-to-left override behind padding") << QStringLiteral("x\u202e") + nuls(3) << QStringLiteral("x\\u202e");
    // These are close neighbours of escaped characters: U+200D comes just before U+200E, and
    // U+2028 two before U+202A. A range drawn too wide would catch them.
    QTest::addRow("no-break space, joiners and line separator kept") << QStringLiteral("\u00a0\u200d\u2060\u2028")
                                                         << QStringLiteral("\u00a0\u200d\u2060\u2028");
    QTest::addRow("letters kept") << QStringLiteral("Grüße 東京") << QStringLiteral("Grüße 東京");
}

void TestRecordWriter::visibleText()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(RecordWriter::visibleText(text), shown);
}

void TestRecordWriter::distinctDevices()
{
    const BaseDeviceInfo device = record(DeviceType::OldProtocol, QStringLiteral("OLD") + nuls(11), QStringLiteral("10.232.0.1"));
    BaseDeviceInfo throughOtherAddress = device;
    throughOtherAddress.localAddress = QStringLiteral("10.231.0.3");
    BaseDeviceInfo newFirmware = device;
    newFirmware.firmwareVersion = QStringLiteral("9.99");
    // The same device heard through two addresses of the computer counts once, so the local
    // address has no part in the key.
    QCOMPARE(RecordWriter::deviceKey(throughOtherAddress), RecordWriter::deviceKey(device));
    // The firmware is not part of a device's identity.
    QCOMPARE(RecordWriter::deviceKey(newFirmware), RecordWriter::deviceKey(device));

    // Each record differs from `device` in one part only: family, address, serial, MAC address and
    // name. The last one has the same visible name without its 11 NULs, so the key takes the name
    // as received and not as shown.
    const QList<BaseDeviceInfo> others = {
        record(DeviceType::NewProtocol, device.name, device.ipAddress),
        record(DeviceType::OldProtocol, device.name, QStringLiteral("10.232.0.2")),
        record(DeviceType::OldProtocol, device.name, device.ipAddress, QStringLiteral("SN2")),
        record(DeviceType::OldProtocol, device.name, device.ipAddress, device.serialNumber, device.firmwareVersion,
               QStringLiteral("02-00-00-00-00-02")),
        record(DeviceType::OldProtocol, QStringLiteral("OLD"), device.ipAddress),
    };
    for (const BaseDeviceInfo &other : others)
        QVERIFY(RecordWriter::deviceKey(other) != RecordWriter::deviceKey(device));

    // Texts that a plain separator would run together stay apart.
    const BaseDeviceInfo a = record(DeviceType::Tavik, QStringLiteral("x|1:y"), QStringLiteral("10.232.0.3"), QStringLiteral("s"));
    // Joined as serial, |1: and name, both records would give s|1:x|1:y. The key has to keep the
    // border between the fields clear whatever characters they hold.
    const BaseDeviceInfo b = record(DeviceType::Tavik, QStringLiteral("y"), QStringLiteral("10.232.0.3"), QStringLiteral("s|1:x"));
    QVERIFY(RecordWriter::deviceKey(a) != RecordWriter::deviceKey(b));
}

void TestRecordWriter::listingOrder()
{
    QList<BaseDeviceInfo> records = {
        record(DeviceType::OrvelDevs, QStringLiteral("o"), QStringLiteral("10.232.0.4")),
        record(DeviceType::OldProtocol, QStringLiteral("b"), QStringLiteral("10.232.0.10")),
        record(DeviceType::Tavik, QStringLiteral("t"), QStringLiteral("10.0.0.1")),
        record(DeviceType::OldProtocol, QStringLiteral("a"), QStringLiteral("10.232.0.9")),
        record(DeviceType::NewProtocol, QStringLiteral("n"), QStringLiteral("192.168.1.1")),
        record(DeviceType::OldProtocol, QStringLiteral("c"), QStringLiteral("9.255.255.255")),
    };
    // Sorts the list in place, so the names are collected only afterwards.
    RecordWriter::sortForListing(records);
    QStringList names;
    for (const BaseDeviceInfo &info : records)
        names.append(info.name);
    // Family in search order, then the address as a number, not as text.
    QCOMPARE(names, QStringList({QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("n"),
                                 QStringLiteral("t"), QStringLiteral("o")}));
}

void TestRecordWriter::familyNames()
{
    // Each family's name must lead back to the same type, since a saved file holds the name and
    // not the number.
    for (qint32 type : {DeviceType::OldProtocol, DeviceType::NewProtocol, DeviceType::Tavik, DeviceType::OrvelDevs})
        QCOMPARE(RecordWriter::familyType(RecordWriter::familyName(type)), type);
    QCOMPARE(RecordWriter::familyName(DeviceType::OrvelDevs), QStringLiteral("orveldevs"));
    // Names are matched whole and with their case: neither a part of orveldevs nor OLD in capitals
    // is taken for a family.
    QCOMPARE(RecordWriter::familyType(QStringLiteral("orvel")), DeviceType::None);
    QCOMPARE(RecordWriter::familyType(QStringLiteral("OLD")), DeviceType::None);
    QCOMPARE(RecordWriter::familyName(DeviceType::None), QString());
}

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRecordWriter)
#include "tst_recordwriter.moc"
