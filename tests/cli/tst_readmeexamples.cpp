#include "addressplan.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The skelvo-cli page's apply examples (docs/cli.md, linked from the README),
// run by the shell as a reader copies them,
// with skelvo-cli replaced by a function that writes down its arguments, and
// its plan read as apply reads it.
namespace {

// The indented code block that follows the paragraph beginning with lead.
QString exampleAfter(const QString &page, const QString &lead)
{
    const qsizetype paragraph = page.indexOf(lead);
    if (paragraph < 0)
        return QString();
    const qsizetype blockStart = page.indexOf(QLatin1String("\n\n    "), paragraph);
    if (blockStart < 0)
        return QString();
    QStringList lines;
    for (const QString &line : page.mid(blockStart + 2).split(u'\n')) {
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
    void spreadsheetPlan_data();
    void spreadsheetPlan();
    void applyCommands();

private:
    static QString cliPage();
};

QString TestReadmeExamples::cliPage()
{
    QFile file(qEnvironmentVariable("SKELVO_CLI_PAGE"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestReadmeExamples::spreadsheetPlan_data()
{
    QTest::addColumn<QByteArray>("lineEnd");
    QTest::addColumn<QByteArray>("bom");
    QTest::addRow("saved with CR LF and a BOM, as spreadsheets do") << QByteArray("\r\n") << QByteArray("\xEF\xBB\xBF");
    QTest::addRow("saved with LF") << QByteArray("\n") << QByteArray();
}

// The example plan, saved as a spreadsheet would save it, is a plan apply
// reads: the rows and values a reader expects.
void TestReadmeExamples::spreadsheetPlan()
{
    QFETCH(QByteArray, lineEnd);
    QFETCH(QByteArray, bom);
    const QString plan = exampleAfter(cliPage(), QStringLiteral("Giving forty boxes"));
    QVERIFY2(plan.startsWith(QLatin1String("family,serial,ip,mask,gateway")), qPrintable(plan));

    QList<AddressPlan::Row> rows;
    int line = 0;
    QString error;
    QVERIFY2(AddressPlan::read(bom + plan.toUtf8().replace("\n", lineEnd) + lineEnd, &rows, &line, &error),
             qPrintable(QStringLiteral("%1: %2").arg(line).arg(error)));
    QStringList read;
    for (const AddressPlan::Row &row : std::as_const(rows)) {
        read.append(QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(row.line)
                        .arg(row.family)
                        .arg(row.serial, row.automatic ? QStringLiteral("automatic") : row.ip, row.mask, row.gateway));
    }
    QCOMPARE(read, (QStringList{QStringLiteral("2 2 TV000031 10.20.30.41 255.255.255.0 10.20.30.1"),
                                QStringLiteral("3 2 TV000032 10.20.30.42 255.255.255.0 10.20.30.1"),
                                QStringLiteral("4 3 2A 10.20.30.43 255.255.255.0 10.20.30.1"),
                                QStringLiteral("5 3 2B automatic  ")}));
}

// The commands run as the shell runs them: a dry run, then the apply.
void TestReadmeExamples::applyCommands()
{
    const QString commands = exampleAfter(cliPage(), QStringLiteral("A dry run first"));
    QProcess shell;
    shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), QStringLiteral("skelvo-cli() { printf '<%s>' \"$@\"; echo; }\n") + commands});
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.exitCode(), 0);
    QCOMPARE(shell.readAllStandardError(), QByteArray());
    QCOMPARE(shell.readAllStandardOutput(), QByteArray("<apply><plan.csv><--dry-run>\n<apply><plan.csv><--verify><60>\n"));
    // And the same words in a Windows console.
    const QString windows = exampleAfter(cliPage(), QStringLiteral("The same in a Windows console"));
    QCOMPARE(QString(windows).replace(QLatin1String("skelvo-cli.exe"), QLatin1String("skelvo-cli")), commands);
}

QTEST_GUILESS_MAIN(TestReadmeExamples)
#include "tst_readmeexamples.moc"
