/*
 * Writes pairs of device lists into a temporary folder, runs the compare command on them and
 * checks exit code, output and error text. compare_data() holds the cases and compare() carries
 * out one of them, so a new case needs only a new row. Across the rows, exit code 0 stands for no
 * differences, 1 for differences and 2 for a list that cannot be used. The folder is shared by all
 * rows and emptied before each.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The malformed row case depends on these seven columns, as its message states the number.
const QByteArray csvHeader = "family,ip,name,serial,firmware,mac,local\r\n";

// Adds the line end but no quoting, so a cell given here must not contain a comma.
QByteArray csvRow(const char *row)
{
    return QByteArray(row) + "\r\n";
}

} // namespace

// skelvo-cli compare as a script runs it, on files as scan and the window's
// Save list write them. It reads two files and opens no socket.
class tst_Compare : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void compare_data();
    void compare();

private:
    QTemporaryDir folder;
};

void tst_Compare::initTestCase()
{
    QVERIFY(folder.isValid());
    // An unset variable gives an empty name, for which no file exists, so that case stops the
    // tests here as well.
    QVERIFY2(QFile::exists(qEnvironmentVariable("SKELVO_CLI")), "SKELVO_CLI names no program");
}

void tst_Compare::compare_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::addColumn<QByteArray>("oldList");
    QTest::addColumn<QString>("newName");
    QTest::addColumn<QByteArray>("newList");
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");
    // out is compared in full, err only as the beginning of the message after "skelvo-cli: ". An
    // empty err demands that nothing was written to standard error.
    QTest::addColumn<QByteArray>("err");

    // The CSV rows and the JSON objects below describe the same two devices and have to be changed
    // together, or the cases that expect no difference will report one.
    const QByteArray pump = csvRow("orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1");
    const QByteArray tavik = csvRow("tavik,10.232.0.31,Tavik-1,TV000001,1.07,,10.231.0.1");
    const QByteArray pumpJson = R"({"family":"orveldevs","ip":"10.232.0.41","name":"Pump","serial":"0000002A","firmware":"1.a","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1"})";
    const QByteArray tavikJson = R"({"family":"tavik","ip":"10.232.0.31","name":"Tavik-1","serial":"TV000001","firmware":"1.07","mac":"","local":"10.231.0.1"})";

    // The new list has the devices in reverse order, so matching by position would fail here. With
    // no difference, the json format prints nothing.
    QTest::addRow("the same list, CSV and the window's JSON array")
        << "old.csv" << csvHeader + pump + tavik << "new.json" << "[\n  " + tavikJson + ",\n  " + pumpJson + "\n]\n"
        << "json" << 0 << QByteArray() << QByteArray();
    QTest::addRow("the same list as a table says so")
        << "old.csv" << csvHeader + pump << "new.csv" << csvHeader + pump << "table" << 0
        << QByteArray("No differences.\n") << QByteArray();
    // The serial number stays and only the address goes from .41 to .77. The printed object
    // carries the new values, and its changed member holds old and new of the one field that
    // differs.
    QTest::addRow("moved address is one change, not removed and added")
        << "old.csv" << csvHeader + pump + tavik << "new.csv"
        << csvHeader + csvRow("orveldevs,10.232.0.77,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.1") + tavik << "json" << 1
        << QByteArray(R"({"change":"changed","family":"orveldevs","ip":"10.232.0.77","name":"Pump","serial":"0000002A","firmware":"1.a","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1","changed":{"ip":{"old":"10.232.0.41","new":"10.232.0.77"}}})" "\n")
        << QByteArray();
    // The device has no MAC address, which leaves the two blanks between the comma and the bracket
    // in the expected row.
    QTest::addRow("new firmware, as a table")
        << "old.csv" << csvHeader + tavik << "new.csv"
        << csvHeader + csvRow("tavik,10.232.0.31,Tavik-1,TV000001,1.08,,10.231.0.1") << "table" << 1
        << QByteArray("CHANGE   FAMILY    IP ADDRESS      NAME, SERIAL, FIRMWARE, MAC ADDRESS\n"
                      "changed  tavik     10.232.0.31     Tavik-1, TV000001, 1.08,  (firmware 1.07 -> 1.08)\n"
                      "0 added, 0 removed, 1 changed.\n")
        << QByteArray();
    // The pump is listed three times in the old list and once in the new one; neither the surplus
    // rows nor the different order may count as a change.
    QTest::addRow("duplicate rows of one device are one device")
        << "old.csv" << csvHeader + pump + pump + tavik + pump << "new.json" << pumpJson + "\n" + tavikJson + "\n"
        << "json" << 0 << QByteArray() << QByteArray();
    // The removed device is expected before the added one, although its family sorts later.
    QTest::addRow("added and removed, JSON lines against CSV")
        << "old.json" << tavikJson + "\n" << "new.csv" << csvHeader + pump << "json" << 1
        << QByteArray(R"({"change":"removed","family":"tavik","ip":"10.232.0.31","name":"Tavik-1","serial":"TV000001","firmware":"1.07","mac":"","local":"10.231.0.1"})" "\n"
                      R"({"change":"added","family":"orveldevs","ip":"10.232.0.41","name":"Pump","serial":"0000002A","firmware":"1.a","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1"})" "\n")
        << QByteArray();
    // The apostrophe before the equals sign belongs to the CSV form only. Were it taken as part of
    // the name, the device would be reported as changed and the exit code would be 1.
    QTest::addRow("a formula kept harmless in CSV is the same name as in JSON")
        << "old.csv" << csvHeader + csvRow("old,10.232.0.12,'=cmd|x,OLDSN1,4.20,00-1a-2b-3c-4d-5e,10.231.0.1")
        << "new.json" << QByteArray(R"({"family":"old","ip":"10.232.0.12","name":"=cmd|x","serial":"OLDSN1","firmware":"4.20","mac":"00-1a-2b-3c-4d-5e","local":"10.231.0.1"})" "\n")
        << "json" << 0 << QByteArray() << QByteArray();
    QTest::addRow("another workstation address is no difference")
        << "old.csv" << csvHeader + pump << "new.csv"
        << csvHeader + csvRow("orveldevs,10.232.0.41,Pump,0000002A,1.a,00-1A-2B-3C-4D-5E,10.231.0.3") << "json" << 0
        << QByteArray() << QByteArray();
    // A file of no bytes is a valid list of no devices under a .json name.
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
    // The row has all seven cells, two of them empty, so that it passes the field count and fails
    // on the family alone.
    QTest::addRow("an unknown family")
        << "old.csv" << csvHeader + csvRow("toaster,10.232.0.9,T,1,1,,") << "new.csv" << csvHeader << "json" << 2
        << QByteArray() << QByteArray("old.csv:2: unknown family \"toaster\"");
    // compare() writes no file whose name begins with "missing". The message has no line number,
    // since no line was read.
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

    // Files of the previous row are removed, so that each case sees only what it wrote itself.
    QDir dir(folder.path());
    for (const QString &name : dir.entryList(QDir::Files))
        QVERIFY(dir.remove(name));
    const auto write = [&dir](const QString &name, const QByteArray &content) {
        if (name.startsWith(QLatin1String("missing")))
            return true;
        // The file is closed when the lambda returns, which puts its content on disk before the
        // program is started. Comparing the size catches a short write.
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    QVERIFY(write(oldName, oldList));
    QVERIFY(write(newName, newList));

    QProcess process;
    // Running inside the folder lets the lists be given by bare name, so that messages such as
    // "old.csv:3:" can be expected without the temporary path.
    process.setWorkingDirectory(folder.path());
    process.start(qEnvironmentVariable("SKELVO_CLI"), {QStringLiteral("compare"), oldName, newName,
                                                        QStringLiteral("--format"), format});
    QVERIFY(process.waitForFinished(30000));
    const QByteArray stdOut = process.readAllStandardOutput();
    const QByteArray stdErr = process.readAllStandardError();
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    // The output is compared before the exit code, so that a failing case shows its text first.
    QCOMPARE(stdOut, out);
    if (err.isEmpty())
        QCOMPARE(stdErr, QByteArray());
    else
        QVERIFY2(stdErr.startsWith("skelvo-cli: " + err), stdErr.constData());
    QCOMPARE(process.exitCode(), exitCode);
}

QTEST_GUILESS_MAIN(tst_Compare)

#include "tst_compare.moc"
