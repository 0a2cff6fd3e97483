/*
 * Runs the compare command of the program named by SKELVO_CLI on two files in a temporary folder
 * and checks stdout, stderr and the exit code: 0 for equal lists, 1 for differences, 2 for a list
 * it cannot read. compare() writes both files byte for byte from its rows, which allows malformed
 * input, while oneScanAsCsvAndJson() lets RecordWriter produce them, so that writing and reading
 * are tested against each other. The two share one folder: compare() empties it before each row,
 * and the other test overwrites its own three files.
 */
#include "recordwriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Seven columns, the 7 in the expected "where the header has 7" messages. Used by itself it is a
// valid list without devices.
const QByteArray csvHeader = "family,ip,name,serial,firmware,mac,local\r\n";

// Adds the line end the lists use. The text is passed on unescaped, so rows can hold raw control
// characters and invalid UTF-8, but it ends at the first NUL.
QByteArray csvRow(const char *row)
{
    return QByteArray(row) + "\r\n";
}

// Puts the same text into name, serial number, firmware and MAC address, so one row tries it in
// four columns, with text before it in the serial and after it in the firmware. The serial changes
// with the text, so two texts make two different devices.
BaseDeviceInfo device(qint32 type, const QString &ip, const QString &text)
{
    BaseDeviceInfo info;
    info.deviceType = type;
    info.ipAddress = ip;
    info.name = text;
    info.serialNumber = QStringLiteral("SN-") + text;
    info.firmwareVersion = text + QStringLiteral("1.0");
    info.macAddress = text;
    info.localAddress = QStringLiteral("10.231.0.1");
    return info;
}

} // namespace

// skelvo-cli compare as a script runs it, on files as scan and the window's
// Save list write them. It reads two files and opens no socket.
class tst_Compare : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests; a failed check here keeps them from running.
    void initTestCase();
    void compare_data();
    void compare();
    void oneScanAsCsvAndJson_data();
    void oneScanAsCsvAndJson();

private:
    QTemporaryDir folder;
};

void tst_Compare::initTestCase()
{
    QVERIFY(folder.isValid());
    // Without this a wrong or unset variable would show up as a failure to start in each row.
    QVERIFY2(QFile::exists(qEnvironmentVariable("SKELVO_CLI")), "SKELVO_CLI names no program");
}

// Rows come in three groups: lists that are equal, lists that differ, and lists that must be
// refused. The expected stdout is complete, while the expected stderr is the beginning of the
// message after the program's name.
void tst_Compare::compare_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QByteArray>("oldList");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QByteArray>("newList");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    QTest::addColumn<QByteArray>("err");

    const QByteArray pump = csvRow("orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1");
    const QByteArray tavik = csvRow("tavik,10.232.0.31,Tavik-1,TV000001,1.07,,10.231.0.1");
    // The same two devices as the CSV rows above, so a CSV list and a JSON list can be expected to
    // be equal.
    const QByteArray pumpJson = R"({"family":"orveldevs","ip":"10.232.0.41","name":"Pump","serial":"0000002A","firmware":"1.a","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1"})";
    const QByteArray tavikJson = R"({"family":"tavik","ip":"10.232.0.31","name":"Tavik-1","serial":"TV000001","firmware":"1.07","mac":"","local":"10.231.0.1"})";

    // The order differs as well: Pump first in the CSV, Tavik-1 first in the array. Equal lists
    // print nothing in JSON format; the next row shows the sentence the table prints instead.
    QTest::addRow("the same list, CSV and the window's JSON array")
        << "old.csv" << csvHeader + pump + tavik << "new.json" << "[\n  " + tavikJson + ",\n  " + pumpJson + "\n]\n"
        << "json" << 0 << QByteArray() << QByteArray();
    QTest::addRow("the same list as a table says so")
        << "old.csv" << csvHeader + pump << "new.csv" << csvHeader + pump << "table" << 0
        << QByteArray("No differences.\n") << QByteArray();
    // The serial and MAC address stay, the ip moves. The record shows the new values, with old and
    // new of each differing field under "changed". The line feed is a literal of its own, because
    // \n inside a raw string would be two characters.
    QTest::addRow("moved address is one change, not removed and added")
        << "old.csv" << csvHeader + pump + tavik << "new.csv"
        << csvHeader + csvRow("orveldevs,10.232.0.77,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1") + tavik << "json" << 1
        << QByteArray(R"({"change":"changed","family":"orveldevs","ip":"10.232.0.77","name":"Pump","serial":"0000002A","firmware":"1.a","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1","changed":{"ip":{"old":"10.232.0.41","new":"10.232.0.77"}}})" "\n")
        << QByteArray();
    // The Tavik device has no MAC address, so its place after the last comma stays empty and two
    // blanks precede the bracket.
    QTest::addRow("new firmware, as a table")
        << "old.csv" << csvHeader + tavik << "new.csv"
        << csvHeader + csvRow("tavik,10.232.0.31,Tavik-1,TV000001,1.08,,10.231.0.1") << "table" << 1
        << QByteArray("CHANGE   FAMILY    IP ADDRESS      NAME, SERIAL, FIRMWARE, MAC ADDRESS\n"
                      "changed  tavik     10.232.0.31     Tavik-1, TV000001, 1.08,  (firmware 1.07 -> 1.08)\n"
                      "0 added, 0 removed, 1 changed.\n")
        << QByteArray();
    // Three Pump rows in the old list against one in the new: repeated rows count neither as
    // removed nor as changed.
    QTest::addRow("duplicate rows of one device are one device")
        << "old.csv" << csvHeader + pump + pump + tavik + pump << "new.json" << pumpJson + "\n" + tavikJson + "\n"
        << "json" << 0 << QByteArray() << QByteArray();
    // As scan writes them today: the search's marks are no field of the
    // device and do not make a change.
    QTest::addRow("lists with conflict and outside marks")
        << "old.csv"
        << QByteArray("family,ip,name,serial,firmware,mac,local,conflict,outside\r\n"
                      "orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1,yes,yes\r\n")
        << "new.json"
        << QByteArray(R"({"family":"orveldevs","ip":"10.232.0.41","name":"Pump","serial":"0000002A","firmware":"1.b","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1","conflict":false,"outside":false})" "\n")
        << "json" << 1
        << QByteArray(R"({"change":"changed","family":"orveldevs","ip":"10.232.0.41","name":"Pump","serial":"0000002A","firmware":"1.b","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1","changed":{"firmware":{"old":"1.a","new":"1.b"}}})" "\n")
        << QByteArray();
    // The two files need not have the same format. In the expected output the removed device
    // stands before the added one.
    QTest::addRow("added and removed, JSON lines against CSV")
        << "old.json" << tavikJson + "\n" << "new.csv" << csvHeader + pump << "json" << 1
        << QByteArray(R"({"change":"removed","family":"tavik","ip":"10.232.0.31","name":"Tavik-1","serial":"TV000001","firmware":"1.07","mac":"","local":"10.231.0.1"})" "\n"
                      R"({"change":"added","family":"orveldevs","ip":"10.232.0.41","name":"Pump","serial":"0000002A","firmware":"1.a","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1"})" "\n")
        << QByteArray();
    // The CSV holds an apostrophe before the equals sign so that a spreadsheet takes the cell as
    // text. Reading has to take it off again, or the device would count as renamed.
    QTest::addRow("a formula kept harmless in CSV is the same name as in JSON")
        << "old.csv" << csvHeader + csvRow("old,10.232.0.12,'=cmd|x,OLDSN1,4.20,00-1a-2b-3c-4d-5e,10.231.0.1")
        << "new.json" << QByteArray(R"({"family":"old","ip":"10.232.0.12","name":"=cmd|x","serial":"OLDSN1","firmware":"4.20","mac":"00-1a-2b-3c-4d-5e","local":"10.231.0.1"})" "\n")
        << "json" << 0 << QByteArray() << QByteArray();
    // The last column is the address of the searching computer, here .1 and .3. It takes no part
    // in the comparison.
    QTest::addRow("another workstation address is no difference")
        << "old.csv" << csvHeader + pump << "new.csv"
        << csvHeader + csvRow("orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.3") << "json" << 0
        << QByteArray() << QByteArray();
    // A JSON file of zero bytes is a list of no devices and not an error.
    QTest::addRow("an empty scan against a later list: all added")
        << "old.json" << QByteArray() << "new.csv" << csvHeader + tavik << "json" << 1
        << QByteArray(R"({"change":"added","family":"tavik","ip":"10.232.0.31","name":"Tavik-1","serial":"TV000001","firmware":"1.07","mac":"","local":"10.231.0.1"})" "\n")
        << QByteArray();
    QTest::addRow("malformed CSV row names file and line")
        << "old.csv" << csvHeader + pump + csvRow("tavik,10.232.0.31,Tavik-1") << "new.csv" << csvHeader << "json" << 2
        << QByteArray() << QByteArray("old.csv:3: 3 fields where the header has 7");
    QTest::addRow("malformed JSON line names file and line")
        << "old.csv" << csvHeader << "new.json" << pumpJson + "\n" + "{\"family\":\"tavik\",\n" << "json" << 2
        << QByteArray() << QByteArray("new.json:2: not valid JSON");
    QTest::addRow("an object in the array without a member")
        << "old.json" << "[\n  " + pumpJson + ",\n  {\"family\":\"tavik\",\"ip\":\"10.232.0.31\"}\n]\n" << "new.csv"
        << csvHeader << "json" << 2 << QByteArray() << QByteArray("old.json:3: no \"name\" field");
    QTest::addRow("a list of something else")
        << "old.csv" << QByteArray("name,address\r\nx,y\r\n") << "new.csv" << csvHeader << "table" << 2
        << QByteArray() << QByteArray("old.csv:1: not a device list");
    QTest::addRow("an unknown family")
        << "old.csv" << csvHeader + csvRow("toaster,10.232.0.9,T,1,1,,") << "new.csv" << csvHeader << "json" << 2
        << QByteArray() << QByteArray("old.csv:2: unknown family \"toaster\"");
    // What the writer cannot have written: the file and the line, exit 2.
    QTest::addRow("CR-only line ends")
        << "old.csv" << QByteArray("family,ip,name,serial,firmware,mac,local\r"
                                   "orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1\r")
        << "new.csv" << csvHeader << "table" << 2 << QByteArray()
        << QByteArray("old.csv:1: a carriage return without a line feed");
    QTest::addRow("CR-only line ends after a CR LF header")
        << "old.csv" << csvHeader + "orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1\r" + tavik
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:2: a carriage return without a line feed");
    QTest::addRow("a CR in an unquoted field")
        << "old.csv" << csvHeader + tavik + csvRow("orveldevs,10.232.0.41,Pu\rmp,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:3: a carriage return without a line feed");
    // Quoting does not make a line break acceptable. The line named is the one where the row
    // begins.
    QTest::addRow("a line break in a quoted field")
        << "old.csv" << csvHeader + tavik + csvRow("orveldevs,10.232.0.41,\"Pu\r\nmp\",0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:3: a line break inside a quoted field");
    // The hex escape in the C++ text ends before the m, so the file holds the single byte 1. The
    // message must show it as \x01 and not print it raw.
    QTest::addRow("a raw control character")
        << "old.csv" << csvHeader + csvRow("orveldevs,10.232.0.41,Pu\x01mp,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:2: a control character (\\x01) written as itself rather than as an escape");
    // The comma at the end opens an eighth, empty field.
    QTest::addRow("a row with too many fields")
        << "old.csv" << csvHeader + tavik + csvRow("orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1,")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:3: 8 fields where the header has 7");
    // The doubled backslash puts the four characters \x41 into the file. They would stand for a
    // plain letter A, which needs no escape, so the reader refuses the sequence instead of
    // decoding it.
    QTest::addRow("an escape the writer does not write")
        << "old.csv" << csvHeader + csvRow("orveldevs,10.232.0.41,Pump\\x41,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:2: \"\\x41\" is not an escape the list writes");
    QTest::addRow("an escape cut short")
        << "old.csv" << csvHeader + tavik + csvRow("orveldevs,10.232.0.41,Pump\\u20,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:3: \"\\u20\" is not an escape the list writes");
    QTest::addRow("a mark that is not yes")
        << "old.csv"
        << QByteArray("family,ip,name,serial,firmware,mac,local,conflict,outside\r\n"
                      "orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1,yes,no\r\n")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:2: \"no\" where the \"outside\" column holds \"yes\" or nothing");
    QTest::addRow("a blank line between rows")
        << "old.csv" << csvHeader + tavik + "\r\n" + pump << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("old.csv:3: a blank line");
    // The byte 0xFF occurs nowhere in valid UTF-8. The JSON row below uses 0xC3 instead, which
    // opens a two-byte sequence that the following m does not complete.
    QTest::addRow("bytes that are not UTF-8")
        << "old.csv" << csvHeader + tavik + csvRow("orveldevs,10.232.0.41,Pu\xffmp,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1")
        << "new.csv" << csvHeader << "json" << 2 << QByteArray() << QByteArray("old.csv:3: bytes that are not UTF-8");
    QTest::addRow("bytes that are not UTF-8 in JSON")
        << "old.csv" << csvHeader << "new.json" << pumpJson + "\n" + QByteArray(pumpJson).replace("Pump", "Pu\xc3mp") + "\n"
        << "json" << 2 << QByteArray() << QByteArray("new.json:2: bytes that are not UTF-8");
    QTest::addRow("a column named twice")
        << "old.csv" << QByteArray("family,ip,name,serial,firmware,mac,local,name\r\n") << "new.csv" << csvHeader << "json"
        << 2 << QByteArray() << QByteArray("old.csv:1: the header names the column \"name\" twice");
    // A line feed alone is accepted as a line end, in contrast to the carriage return alone above.
    // The replacement works on copies because the originals are const.
    QTest::addRow("lines that a tool ended with LF alone are still read")
        << "old.csv" << QByteArray(csvHeader).replace("\r\n", "\n") + QByteArray(pump).replace("\r\n", "\n")
        << "new.json" << pumpJson + "\n" << "json" << 0 << QByteArray() << QByteArray();
    // The name must begin with "missing": that is how the write step in compare() knows to leave
    // the file out.
    QTest::addRow("a file that is not there")
        << "missing.csv" << QByteArray() << "new.csv" << csvHeader << "json" << 2 << QByteArray()
        << QByteArray("missing.csv: cannot read");
}

void tst_Compare::compare()
{
    QFETCH(QString, oldName);
    QFETCH(QByteArray, oldList);
    QFETCH(QString, newName);
    QFETCH(QByteArray, newList);
    QFETCH(QString, format);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QByteArray, err);

    // Rows reuse the names old.csv, new.csv and so on. Without the clean-up a file of an earlier
    // row could stand in for one that should be absent.
    QDir dir(folder.path());
    for (const QString &name : dir.entryList(QDir::Files))
        QVERIFY(dir.remove(name));
    const auto write = [&dir](const QString &name, const QByteArray &content) {
        if (name.startsWith(QLatin1String("missing")))
            return true;
        // The file is closed when the lambda returns, so its content is complete before the
        // program starts. A short write counts as a failure.
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QVERIFY(write(oldName, oldList));
    QVERIFY(write(newName, newList));

    QProcess process;
    // The files are passed by bare name, so messages begin with "old.csv:3:" and contain no
    // temporary path.
    process.setWorkingDirectory(folder.path());
    process.start(qEnvironmentVariable("SKELVO_CLI"), {QStringLiteral("compare"), oldName, newName,
                                                        QStringLiteral("--format"), format});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray stdOut = process.readAllStandardOutput();
    const QByteArray stdErr = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(stdOut, out);
    // An empty expectation is strict: nothing at all may be on stderr. Otherwise the message has
    // to start with the expected text, and what follows it is free.
    if (err.isEmpty())
        QCOMPARE(stdErr, QByteArray());
    else
        QVERIFY2(stdErr.startsWith("skelvo-cli: " + err), stdErr.constData());
    QCOMPARE(process.exitCode(), exitCode);
}

// One scan saved as CSV and as JSON, by the writer that scan and the
// window's Save list share: compare finds no difference, in either order and
// against either JSON form. A text that only looks like an escape is another
// text.
void tst_Compare::oneScanAsCsvAndJson_data()
{
    // This text goes into both devices of the CSV, and into those of the JSON files too unless
    // otherText replaces it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("otherText");  // what the JSON holds instead; none: the same
    QTest::addColumn<int>("exitCode");

    // A QString keeps its length separately, so a NUL built this way survives concatenation,
    // inside the text as well as at its end.
    const QString nul(1, QChar(u'\0'));
    QTest::addRow("control character") << QStringLiteral("Pump\x01") << QString() << 0;
    QTest::addRow("terminal escape and C1") << QStringLiteral("\x1b[2J\u009b1m") << QString() << 0;
    QTest::addRow("CR LF, CR and LF") << QStringLiteral("a\r\nb\rc\n") << QString() << 0;
    QTest::addRow("inner NUL and NUL padding") << QStringLiteral("A") + nul + QStringLiteral("B") + nul + nul << QString() << 0;
    QTest::addRow("bidirectional override") << QStringLiteral("abc\u202exe.txt") << QString() << 0;
    QTest::addRow("quotes and commas") << QStringLiteral("\"Hall 3\", bay 2") << QString() << 0;
    // Here the text itself holds backslashes followed by x01 and u202e as plain letters and
    // digits. Reading the CSV must give them back unchanged and not turn them into the characters
    // they resemble.
    QTest::addRow("literal backslashes") << QStringLiteral("C:\\dev\\x01 \\u202e \\\\ end\\") << QString() << 0;
    // A backslash, the character 1, two backslashes, an escape character: the reader has to tell a
    // written backslash from the start of an escape, whichever stands next to the other.
    QTest::addRow("backslash before a control character") << QStringLiteral("\\\x01\\\\\x1b") << QString() << 0;
    // The name already begins with an apostrophe, which must not be mistaken for one added by the
    // writer and dropped.
    QTest::addRow("formula and apostrophes") << QStringLiteral("'=1") << QString() << 0;
    QTest::addRow("non-ASCII") << QStringLiteral("Grüße 東京 \U0001F600") << QString() << 0;
    // The CSV is written from the control character, the JSON from a backslash and x01. If both
    // were read as the same text, the exit code would be 0 instead of 1. The next row swaps the
    // two.
    QTest::addRow("an escape as text is not the control character")
        << QStringLiteral("Pump\x01") << QStringLiteral("Pump\\x01") << 1;
    QTest::addRow("the control character is not its escape as text")
        << QStringLiteral("Pump\\x01") << QStringLiteral("Pump\x01") << 1;
}

void tst_Compare::oneScanAsCsvAndJson()
{
    QFETCH(QString, text);
    QFETCH(QString, otherText);
    QFETCH(int, exitCode);
    const auto scan = [](const QString &text) {
        return QList<BaseDeviceInfo>{device(DeviceType::OldProtocol, QStringLiteral("10.232.0.11"), text),
                                     device(DeviceType::OrvelDevs, QStringLiteral("10.232.0.41"), text)};
    };
    const QList<BaseDeviceInfo> csvScan = scan(text);
    // QString() is null, which is how a row says that both lists hold the same text.
    const QList<BaseDeviceInfo> jsonScan = scan(otherText.isNull() ? text : otherText);
    // One entry for each of the two devices, in the same order. The marks differ between the
    // devices but are the same in all three files.
    const QList<RecordWriter::Marks> marks = {{true, false}, {false, true}};
    QDir dir(folder.path());
    const auto write = [&dir](const QString &name, const QByteArray &content) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QVERIFY(write(QStringLiteral("scan.csv"), RecordWriter::document(csvScan, RecordWriter::Format::Csv, marks)));
    QVERIFY(write(QStringLiteral("scan.json"), RecordWriter::document(jsonScan, RecordWriter::Format::JsonArray, marks)));
    QVERIFY(write(QStringLiteral("scan.jsonl"), RecordWriter::document(jsonScan, RecordWriter::Format::JsonLines, marks)));

    // The CSV is the old list in the first pair and the new one in the second, so each direction
    // is covered, once with the JSON array and once with JSON lines.
    for (const QStringList &files : {QStringList{QStringLiteral("scan.csv"), QStringLiteral("scan.json")},
                                     QStringList{QStringLiteral("scan.jsonl"), QStringLiteral("scan.csv")}}) {
        QProcess process;
        process.setWorkingDirectory(folder.path());
        // No --format is given, so the expected texts below are those of the table.
        process.start(qEnvironmentVariable("SKELVO_CLI"), QStringList{QStringLiteral("compare")} + files);
        QVERIFY(process.waitForFinished(30000));
        const QByteArray stdOut = process.readAllStandardOutput();
        QCOMPARE(process.readAllStandardError(), QByteArray());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        // Each list holds two devices. When the texts differ none of them finds its counterpart,
        // so the sum is two added and two removed, with none changed.
        if (exitCode == 0)
            QCOMPARE(stdOut, QByteArray("No differences.\n"));
        else
            // The serial number and the MAC address differ too: other devices.
        QVERIFY2(stdOut.endsWith("2 added, 2 removed, 0 changed.\n"), stdOut.constData());
        QCOMPARE(process.exitCode(), exitCode);
    }
}

QTEST_GUILESS_MAIN(tst_Compare)

#include "tst_compare.moc"
