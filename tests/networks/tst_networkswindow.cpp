#include "lab.h"
#include "logger.h"
#include "mainwindow.h"
#include "networksdialog.h"
#include "settings.h"
#include "shownwindow.h"
#include "simulator.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>
#include <memory>

// The window's choice of networks and its status line, in the lab with a
// second link whose own simulator shows whether a probe went through it.
namespace {

const QString nearTavik = QStringLiteral("family=tavik,ip=10.232.0.31,name1=Near,name2=A,serial=TVNEAR31,fw=1.07");
const QString farTavik = QStringLiteral("family=tavik,ip=10.236.0.254,name1=Other,name2=B,serial=TVOTHER1,fw=1.07");
const QString uncheckedKey = QStringLiteral("Networks/unchecked");

QString settingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini");
}

QString statusOf(const MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("labelNetworks"))->text();
}

QStringList probes(Simulator &simulator, int from)
{
    return simulator.linesStartingWith(QStringLiteral("probe "), from);
}

// Child mode: the program's window in a process of its own (another
// namespace, or a restart), printing its status line once the near device
// is listed or, with no network, at once.
int statusChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    ShownWindow shown;
    if (!statusOf(shown.window).startsWith(QLatin1String("No network"))
        && !QTest::qWaitFor([&] { return shown.tree()->topLevelItemCount() > 0; }, 10000))
        return 1;
    const QString report = statusOf(shown.window) + u'|' + shown.count() + u'|'
                           + QString::number(shown.tree()->topLevelItemCount());
    std::printf("%s\n", report.toUtf8().constData());
    return 0;
}

QString runStatusChild(const QString &netns)
{
    QProcess child;
    Lab::startInNamespace(child, netns, QCoreApplication::applicationFilePath(), {QStringLiteral("--status-child")});
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        return QStringLiteral("failed");
    return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
}

} // namespace

class tst_NetworksWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void chosenNetworkAloneIsSearched();
    void choiceKeptAcrossRestart();
    void newInterfaceIsSearched();
    void noNetworkSaysWhatToCheck();

private:
    // Opens the Networks… dialog from the keyboard, as a user would.
    NetworksDialog *openNetworks(ShownWindow &shown);
    static QCheckBox *boxFor(NetworksDialog *dialog, const QString &interfaceName);
    // The second link and its simulator, until cleanup().
    bool bringUpSecondLink();

    std::unique_ptr<Lab::SecondLink> second;
    Simulator near;
    std::unique_ptr<Simulator> far;
};

void tst_NetworksWindow::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QFile::remove(settingsPath());
    Logger::init();
    QVERIFY2(near.start({QStringLiteral("--device"), nearTavik}), qPrintable(near.errors()));
}

void tst_NetworksWindow::init()
{
    SKELVO_REQUIRE_LAB();
    Settings::instance()->remove(uncheckedKey);
    Settings::instance()->sync();
}

void tst_NetworksWindow::cleanup()
{
    closeDialogs();
    far.reset();
    second.reset();
}

bool tst_NetworksWindow::bringUpSecondLink()
{
    second = std::make_unique<Lab::SecondLink>();
    if (!second->ok()) {
        qWarning() << second->error();
        return false;
    }
    // A simulator of its own each time: one restarted keeps its earlier lines.
    far = std::make_unique<Simulator>();
    far->setNamespace(second->deviceNamespace());
    return far->start({QStringLiteral("--device"), farTavik});
}

NetworksDialog *tst_NetworksWindow::openNetworks(ShownWindow &shown)
{
    auto *button = shown.child<QPushButton>("pushNetworks");
    if (!button || !button->isVisible())
        return nullptr;
    // A mnemonic works in the active window only.
    QApplication::setActiveWindow(&shown.window);
    if (!QTest::qWaitForWindowActive(&shown.window))
        return nullptr;
    QTest::keyClick(&shown.window, Qt::Key_N, Qt::AltModifier);
    NetworksDialog *dialog = nullptr;
    return QTest::qWaitFor([&] { return (dialog = visibleTopLevel<NetworksDialog>()) != nullptr; }, 5000) ? dialog : nullptr;
}

QCheckBox *tst_NetworksWindow::boxFor(NetworksDialog *dialog, const QString &interfaceName)
{
    for (QCheckBox *box : dialog->findChildren<QCheckBox *>()) {
        // Linux's readable name is the system's name.
        if (box->text().startsWith(interfaceName + QStringLiteral(" (")))
            return box;
    }
    return nullptr;
}

void tst_NetworksWindow::chosenNetworkAloneIsSearched()
{
    QVERIFY(bringUpSecondLink());
    const QString firstIf = Lab::workstationInterface();
    const QString secondIf = Lab::SecondLink::workstationInterface();

    int nearMark = near.mark();
    int farMark = far->mark();
    ShownWindow shown;
    // Everything at first: both networks named, both reached.
    const QString both = statusOf(shown.window);
    QVERIFY2(both.startsWith(QLatin1String("Searching ")), qPrintable(both));
    QVERIFY2(both.contains(firstIf + QStringLiteral(" (10.231.0.1)")), qPrintable(both));
    QVERIFY2(both.contains(secondIf + QStringLiteral(" (10.236.0.1)")), qPrintable(both));
    QTRY_VERIFY_WITH_TIMEOUT(!probes(*far, farMark).isEmpty() && !probes(near, nearMark).isEmpty(), 5000);

    NetworksDialog *dialog = openNetworks(shown);
    QVERIFY(dialog);
    QCOMPARE(dialog->findChildren<QCheckBox *>().size(), 2);
    QCheckBox *secondBox = boxFor(dialog, secondIf);
    QVERIFY(secondBox);
    QVERIFY(boxFor(dialog, firstIf)->isChecked());
    QVERIFY(secondBox->isChecked());
    QTest::mouseClick(secondBox, Qt::LeftButton);
    QVERIFY(!secondBox->isChecked());

    nearMark = near.mark();
    farMark = far->mark();
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    // Choosing starts a search through what was chosen.
    QTRY_VERIFY_WITH_TIMEOUT(!probes(near, nearMark).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shown.rowOf(QStringLiteral("10.232.0.31")), 5000);
    QCOMPARE(statusOf(shown.window), QStringLiteral("Searching %1 (10.231.0.1)").arg(firstIf));
    shown.stop()->click();
    QCOMPARE(statusOf(shown.window), QStringLiteral("Searched %1 (10.231.0.1)").arg(firstIf));
    // The search has ended: all it sent has arrived, and none of it at the other side.
    QCOMPARE(probes(*far, farMark), QStringList());
    QVERIFY(!shown.rowOf(QStringLiteral("10.236.0.254")));

    Settings::instance()->sync();
    QSettings ini(settingsPath(), QSettings::IniFormat);
    QCOMPARE(ini.value(uncheckedKey).toStringList(), QStringList{secondIf});
}

void tst_NetworksWindow::choiceKeptAcrossRestart()
{
    QVERIFY(bringUpSecondLink());
    const QString secondIf = Lab::SecondLink::workstationInterface();
    Settings::instance()->setValue(uncheckedKey, QStringList{secondIf});
    Settings::instance()->sync();

    // A new process of the window reads the file.
    const int farMark = far->mark();
    const QString report = runStatusChild(Lab::workstationNamespace());
    QCOMPARE(report.section(u'|', 0, 0), QStringLiteral("Searching %1 (10.231.0.1)").arg(Lab::workstationInterface()));
    QCOMPARE(report.section(u'|', 2), QStringLiteral("1"));
    QCOMPARE(probes(*far, farMark), QStringList());

    // Checking it again searches it again, and forgets the choice.
    ShownWindow shown;
    NetworksDialog *dialog = openNetworks(shown);
    QVERIFY(dialog);
    QCheckBox *secondBox = boxFor(dialog, secondIf);
    QVERIFY(secondBox);
    QVERIFY(!secondBox->isChecked());
    secondBox->setFocus();
    QTest::keyClick(secondBox, Qt::Key_Space);
    QVERIFY(secondBox->isChecked());
    const int farMarkAgain = far->mark();
    dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!probes(*far, farMarkAgain).isEmpty(), 5000);
    Settings::instance()->sync();
    QVERIFY(!QSettings(settingsPath(), QSettings::IniFormat).contains(uncheckedKey));
}

// An adapter that appears while the window runs is searched by the next
// search; an adapter left out earlier and absent now changes nothing.
void tst_NetworksWindow::newInterfaceIsSearched()
{
    Settings::instance()->setValue(uncheckedKey, QStringList{QStringLiteral("gone0")});
    ShownWindow shown;
    QCOMPARE(statusOf(shown.window), QStringLiteral("Searching %1 (10.231.0.1)").arg(Lab::workstationInterface()));
    shown.stop()->click();

    QVERIFY(bringUpSecondLink());
    const int farMark = far->mark();
    shown.search()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!probes(*far, farMark).isEmpty(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(shown.rowOf(QStringLiteral("10.236.0.254")), 5000);
    QVERIFY2(statusOf(shown.window).contains(Lab::SecondLink::workstationInterface() + QStringLiteral(" (10.236.0.1)")),
             qPrintable(statusOf(shown.window)));

    NetworksDialog *dialog = openNetworks(shown);
    QVERIFY(dialog);
    QVERIFY(boxFor(dialog, Lab::SecondLink::workstationInterface())->isChecked());
    // Cancel keeps what was chosen, the absent adapter's name too.
    dialog->reject();
    QCOMPARE(Settings::instance()->value(uncheckedKey).toStringList(), QStringList{QStringLiteral("gone0")});
}

void tst_NetworksWindow::noNetworkSaysWhatToCheck()
{
    const QString report = runStatusChild(Lab::emptyNamespace());
    QVERIFY2(report.startsWith(QLatin1String("No network to search: ")), qPrintable(report));
    QVERIFY2(report.contains(QLatin1String("cable")) && report.contains(QLatin1String("IPv4 address")), qPrintable(report));
    QVERIFY2(report.endsWith(QLatin1String("|0 devices|0")), qPrintable(report));
}

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--status-child")
        return statusChild(argc, argv);
    QApplication app(argc, argv);
    tst_NetworksWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_networkswindow.moc"
