/*
 * Takes a shell loop out of the README named by SKELVO_README, runs it in bash on a CSV file of
 * two devices and checks the arguments each call would pass. The loop is found by the opening
 * words of its paragraph, so rewording these in the README makes the test fail.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The README's skelvo-cli examples, run by the shell as a reader copies them,
// with skelvo-cli replaced by a function that writes down its arguments.
namespace {

// The indented code block that follows the paragraph beginning with lead.
QString exampleAfter(const QString &readme, const QString &lead)
{
    // Text that is not found gives an empty string, which the caller's check for the expected
    // commands turns into a failure.
    const qsizetype paragraph = readme.indexOf(lead);
    if (paragraph < 0)
        return QString();
    const qsizetype blockStart = readme.indexOf(QLatin1String("\n\n    "), paragraph);
    if (blockStart < 0)
        return QString();
    QStringList lines;
    // Skipping the two line feeds makes the first line begin with its indentation. The block ends
    // at the first line without four blanks, an empty one included.
    for (const QString &line : readme.mid(blockStart + 2).split(u'\n')) {
        if (!line.startsWith(QLatin1String("    ")))
            break;
        lines.append(line.mid(4));
    }
    return lines.join(u'\n');
}

} // namespace

class TestReadmeExamples : public QObject
{
    Q_OBJECT

private slots:
    void spreadsheetLoop_data();
    void spreadsheetLoop();
};

// Both line ends must give the same arguments; a CR left on the line would show up inside the
// brackets of the address.
void TestReadmeExamples::spreadsheetLoop_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addRow("saved with CR LF, as spreadsheets do") << QByteArray("\r\n");
    QTest::addRow("saved with LF") << QByteArray("\n");
}

void TestReadmeExamples::spreadsheetLoop()
{
    QFETCH(QByteArray, lineEnd);
    QFile file(qEnvironmentVariable("SKELVO_README"));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const QString loop = exampleAfter(QString::fromUtf8(file.readAll()), QStringLiteral("Giving forty Tavik units"));
    QVERIFY2(loop.contains(QLatin1String("tavik-addresses.csv")) && loop.contains(QLatin1String("skelvo-cli set tavik")),
             qPrintable(loop));

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile csv(folder.filePath(QStringLiteral("tavik-addresses.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("TV000031,10.20.30.41" + lineEnd + "TV000032,10.20.30.42" + lineEnd);
    csv.close();

    QProcess shell;
    shell.setWorkingDirectory(folder.path());
    // Brackets around each argument make a wrongly split or empty one visible, and each call ends
    // its own line.
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("skelvo-cli() { printf '<%s>' \"$@\"; echo; }\n") + loop});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.readAllStandardOutput(),
             QByteArray("<set><tavik><TV000031><--ip><10.20.30.41><--mask><255.255.255.0><--gateway><10.20.30.1>\n"
                        "<set><tavik><TV000032><--ip><10.20.30.42><--mask><255.255.255.0><--gateway><10.20.30.1>\n"));
}

QTEST_GUILESS_MAIN(TestReadmeExamples)
#include "tst_readmeexamples.moc"
