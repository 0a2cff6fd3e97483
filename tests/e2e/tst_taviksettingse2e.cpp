/*
 * Runs one data-driven test that follows a single settings command out to a simulated device and
 * back to the message box. initTestCase() starts one simulator with three devices and the rows
 * share it, so what a device stored in one row is still there in the next. settingsApplied()
 * builds a fresh controller, brings it to the row's moment in the search, then takes a log capture
 * and a simulator mark before it sends. It compares the log, the bytes the device saw, what the
 * device stored and the box on screen.
 */
#include "e2esupport.h"
#include "lab.h"
#include "logcapture.h"
#include "simulator.h"
#include "tavik/tavikcontroller.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>

// A Tavik settings change end to end: the real controller hands a settings
// record to its worker thread, the worker broadcasts the set command, the
// simulated device checks it and confirms, and the controller tells the user.
using namespace E2e;

namespace {

// The addresses and serial numbers are the ones the rows expect. The second serial is
// percent-encoded and stands for the tagged serial that the markup row sends, so both places have
// to change together. The number of devices is also the count of answers settingsApplied() waits
// for.
const QStringList simulatorArguments = {
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.51,f0=TA,name1=Tavik,name2=A,serial=abc"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.52,f0=TM,name1=Tavik,name2=M,serial=%3Ci%3Ex%3C%2Fi%3E"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.53,f0=TO,name1=Tavik,name2=O,serial=other"),
};

enum class Moment { BeforeAnySearch, DuringSearch, AfterSearch };

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// The three address fields are filled even in automatic mode. The automatic rows expect a command
// without address numbers, so they also show that these values are left out.
ConfigPtr tavikConfig(bool automatic, const QString &serialNumber)
{
    auto config = QSharedPointer<TavikConfig>::create();
    config->automatic = automatic;
    config->serialNumber = serialNumber;
    config->ipAddress = QStringLiteral("192.168.1.50");
    config->subnetMask = QStringLiteral("255.255.255.0");
    config->gateway = QStringLiteral("192.168.1.1");
    return config;
}

} // namespace

Q_DECLARE_METATYPE(Moment)

class tst_TavikSettingsE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void settingsApplied_data();
    void settingsApplied();

private:
    Simulator simulator;
};

void tst_TavikSettingsE2e::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    if (Lab::simulatorPath().isEmpty())
        QSKIP("SKELVO_DEVSIM is not set: the simulator was not built");
    startProgramLog();
    QVERIFY2(simulator.start(simulatorArguments), qPrintable(simulator.errors()));
}

void tst_TavikSettingsE2e::cleanupTestCase()
{
    simulator.stop();
}

void tst_TavikSettingsE2e::cleanup()
{
    // A failed row must not leave its box to the next one.
    for (QMessageBox *box : openBoxes())
        box->close();
}

void tst_TavikSettingsE2e::settingsApplied_data()
{
    // Each row has to stream its values in this order and with these types. The sentLine texts
    // still hold a %1, which settingsApplied() passes through viaLab() before comparing.
    QTest::addColumn<Moment>("moment");
    QTest::addColumn<ConfigPtr>("config");
    QTest::addColumn<QString>("sentLine");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("settings");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("shownText");
    QTest::addColumn<QString>("logLine");

    const QString abcText = QStringLiteral("<b>Tavik parameters (S/N abc) updated successfully.</b>");
    const QString abcShown = QStringLiteral("Tavik parameters (S/N abc) updated successfully.");
    const QString abcLog = QStringLiteral(R"(Settings applied successfully for device SN: "abc")");
    const QString automaticSent = QStringLiteral(R"(Sent "INTS:abc,53910,1,10001" to 255.255.255.255 from "10.231.0.1" via "%1")");
    const QString fixedSent = QStringLiteral(
        R"(Sent "INTS:abc,53910,0,10001,3232235826,4294967040,3232235777" to 255.255.255.255 from "10.231.0.1" via "%1")");
    const QByteArray automaticCommand = QByteArrayLiteral("INTS:abc,53910,1,10001");
    const QByteArray fixedCommand = QByteArrayLiteral("INTS:abc,53910,0,10001,3232235826,4294967040,3232235777");
    // Automatic mode keeps whatever address the device held before.
    const QString automaticSettings = QStringLiteral("settings 10.232.0.51 ipmode=1 ");
    const QString fixedSettings =
        QStringLiteral("settings 10.232.0.51 ipmode=0 address=192.168.1.50 netmask=255.255.255.0 gateway=192.168.1.1");

    QTest::addRow("automatic, while the search runs")
        << Moment::DuringSearch << tavikConfig(true, QStringLiteral("abc")) << automaticSent << QStringLiteral("10.232.0.51")
        << automaticCommand << automaticSettings << abcText << abcShown << abcLog;
    QTest::addRow("fixed address, while the search runs")
        << Moment::DuringSearch << tavikConfig(false, QStringLiteral("abc")) << fixedSent << QStringLiteral("10.232.0.51")
        << fixedCommand << fixedSettings << abcText << abcShown << abcLog;
    QTest::addRow("automatic, after the search ended: sockets open again")
        << Moment::AfterSearch << tavikConfig(true, QStringLiteral("abc")) << automaticSent << QStringLiteral("10.232.0.51")
        << automaticCommand << automaticSettings << abcText << abcShown << abcLog;
    QTest::addRow("fixed address, after the search ended: sockets open again")
        << Moment::AfterSearch << tavikConfig(false, QStringLiteral("abc")) << fixedSent << QStringLiteral("10.232.0.51")
        << fixedCommand << fixedSettings << abcText << abcShown << abcLog;
    QTest::addRow("automatic, before any search")
        << Moment::BeforeAnySearch << tavikConfig(true, QStringLiteral("abc")) << automaticSent << QStringLiteral("10.232.0.51")
        << automaticCommand << automaticSettings << abcText << abcShown << abcLog;
    // The box text carries the serial escaped, while the command, the log line and the rendered
    // text carry it raw. Unescaped, its tags would be taken for formatting and vanish from the
    // rendered text.
    QTest::addRow("markup in the serial number is shown as typed")
        << Moment::AfterSearch << tavikConfig(true, QStringLiteral("<i>x</i>"))
        << QStringLiteral(R"(Sent "INTS:<i>x</i>,21898,1,10001" to 255.255.255.255 from "10.231.0.1" via "%1")")
        << QStringLiteral("10.232.0.52") << QByteArrayLiteral("INTS:<i>x</i>,21898,1,10001")
        << QStringLiteral("settings 10.232.0.52 ipmode=1 ")
        << QStringLiteral("<b>Tavik parameters (S/N &lt;i&gt;x&lt;/i&gt;) updated successfully.</b>")
        << QStringLiteral("Tavik parameters (S/N <i>x</i>) updated successfully.")
        << QStringLiteral(R"(Settings applied successfully for device SN: "<i>x</i>")");
}

void tst_TavikSettingsE2e::settingsApplied()
{
    QFETCH(Moment, moment);
    QFETCH(ConfigPtr, config);
    QFETCH(QString, sentLine);
    QFETCH(QString, device);
    QFETCH(QByteArray, command);
    QFETCH(QString, settings);
    QFETCH(QString, boxText);
    QFETCH(QString, shownText);
    QFETCH(QString, logLine);

    TavikController controller;
    controller.startWorkerThread();
    QSignalSpy found(&controller, &BaseDeviceController::dataReady);
    const LogCapture log;

    if (moment != Moment::BeforeAnySearch) {
        emit controller.start();
        // Three answers, one per simulated device, show that the search has reached them all
        // before the row goes on.
        QTRY_COMPARE_WITH_TIMEOUT(found.size(), 3, answerTimeoutMs);
    }
    if (moment == Moment::AfterSearch) {
        emit controller.stop();
        QTRY_VERIFY_WITH_TIMEOUT(log.messages(debugLevel).contains(socketsClosed), answerTimeoutMs);
    }

    // Taken only now, so that lines from the search or from closing the sockets do not disturb the
    // exact two-line comparison below. The mark does the same for the simulator's output.
    const LogCapture settingsLog;
    const int since = simulator.mark();
    emit controller.sendConfigToWorker(config);

    QTRY_COMPARE_WITH_TIMEOUT(openBoxes().size(), 1, answerTimeoutMs);
    // Leaves time for a second box, a repeated command or another log line to turn up; without it
    // the exact counts below could pass too early.
    QTest::qWait(settleMs);

    // The worker sent the command once, from its (re)opened socket, and heard the confirmation.
    QCOMPARE(settingsLog.messages(debugLevel), QStringList({viaLab(sentLine), logLine}));

    // The device received exactly these bytes from that socket, applied them and confirmed to it.
    const QStringList received = simulator.linesStartingWith(QStringLiteral("tavik-set "), since);
    QCOMPARE(received.size(), 1);
    const QString receivedPrefix = QStringLiteral("tavik-set applied %1 from 10.231.0.1:").arg(device);
    QVERIFY2(received.first().startsWith(receivedPrefix), qPrintable(received.first()));
    const qsizetype bytesAt = received.first().indexOf(QStringLiteral(": "), receivedPrefix.size());
    QVERIFY(bytesAt > 0);
    const QString port = received.first().mid(receivedPrefix.size(), bytesAt - receivedPrefix.size());
    QCOMPARE(received.first().mid(bytesAt + 2).toLatin1(), command);
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("reply tavik confirmation "), since),
             QStringList{QStringLiteral("reply tavik confirmation %1 -> 10.231.0.1:%2").arg(device, port)});
    const QStringList stored = simulator.linesStartingWith(QStringLiteral("settings "), since);
    QCOMPARE(stored.size(), 1);
    QVERIFY2(stored.first().startsWith(settings), qPrintable(stored.first()));

    const QList<QMessageBox *> boxes = openBoxes();
    QCOMPARE(boxes.size(), 1);
    // A guarded pointer, because the box is expected to delete itself after the click and a plain
    // pointer could not show that.
    const QPointer<QMessageBox> box = boxes.first();
    QCOMPARE(box->windowTitle(), QStringLiteral("Settings applied"));
    QCOMPARE(box->icon(), QMessageBox::Information);
    QCOMPARE(box->text(), boxText);
    QTextDocument shown;
    // Renders the text as rich text, so the bold tags go and the escaped characters of the serial
    // come back as typed.
    shown.setHtml(box->text());
    QCOMPARE(shown.toPlainText(), shownText);
    QCOMPARE(box->informativeText(), QStringLiteral("The device must be rebooted for the changes to take effect."));
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    // Opened window-modal without blocking: this test only got here because it did not block.
    QCOMPARE(box->windowModality(), Qt::WindowModal);

    box->button(QMessageBox::Ok)->click();
    // The box deletes itself when closed.
    QTRY_VERIFY_WITH_TIMEOUT(box.isNull(), answerTimeoutMs);
}

QTEST_MAIN(tst_TavikSettingsE2e)
#include "tst_taviksettingse2e.moc"
