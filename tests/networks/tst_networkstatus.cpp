#include "networkchoice.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTest>

// The status line's tool tip after a search: on Windows a search that found
// nothing names the firewall as a possible cause; elsewhere, or with devices
// found, the tool tip is the line itself.
class tst_NetworkStatus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void toolTipAfterSearch_data();
    void toolTipAfterSearch();
};

void tst_NetworkStatus::initTestCase()
{
    // settings.ini in a folder of the test's own, not the program's.
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_networkstatus"));
}

void tst_NetworkStatus::toolTipAfterSearch_data()
{
    QTest::addColumn<int>("found");
    QTest::addColumn<bool>("firewallNamed");
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    QTest::newRow("nothing found") << 0 << windows;
    QTest::newRow("one found") << 1 << false;
    QTest::newRow("many found") << 28 << false;
}

void tst_NetworkStatus::toolTipAfterSearch()
{
    QFETCH(int, found);
    QFETCH(bool, firewallNamed);

    QMainWindow window;
    auto *buttons = new QHBoxLayout;
    NetworkChoice choice(buttons, window.statusBar());
    choice.searchStarted();
    const auto *status = window.findChild<QLabel *>(QStringLiteral("labelNetworks"));
    QVERIFY(status);
    if (status->text().startsWith(QLatin1String("No network")))
        QSKIP("this computer has no network to search");
    choice.searchEnded(found);

    QVERIFY2(status->text().startsWith(QLatin1String("Searched ")), qPrintable(status->text()));
    const QString tip = status->toolTip();
    QVERIFY2(tip.startsWith(status->text()), qPrintable(tip));
    QCOMPARE(tip.contains(QLatin1String("Windows Defender Firewall")), firewallNamed);
    if (!firewallNamed)
        QCOMPARE(tip, status->text());
    delete buttons;
}

QTEST_MAIN(tst_NetworkStatus)
#include "tst_networkstatus.moc"
