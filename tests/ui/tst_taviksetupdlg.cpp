/*
 * Exercises the Tavik settings dialog with Qt Test: the form as designed, the state it opens in,
 * what OK accepts, the record it returns and the ways it closes. QTest calls init() before and
 * cleanup() after each data row, so every row gets a dialog of its own, reached through the one
 * shared member. Tests of behaviour first call openForDevice() to fill and show it; the two form
 * tests work on the dialog just as constructed.
 */
#include "basedeviceinfo.h"
#include "ipaddressedit.h"
#include "linkconfig.h"
#include "setupdlgchecks.h"
#include "taviksetupdlg.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

// The order is a rule: config() pairs these names by index with the texts of a row, and compares
// expected values 0, 1 and 2 with address, mask and gateway.
const QStringList editorNames{QStringLiteral("lineEdit_ip"), QStringLiteral("lineEdit_mask"),
                              QStringLiteral("lineEdit_gateway")};
const QStringList labelNames{QStringLiteral("label_2"), QStringLiteral("label_3"), QStringLiteral("label_4")};

} // namespace

using namespace SetupDlgChecks;

class tst_TavikSetupDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void formProperties_data();
    void formProperties();
    void formLayoutRows_data();
    void formLayoutRows();
    void opensForDevice();

    void accept_data();
    void accept();
    void config_data();
    void config();
    void radiosSwitchEditors_data();
    void radiosSwitchEditors();
    void closing_data();
    void closing();

private:
    void openForDevice(const QString &serialNumber);

    // A closed dialog deletes itself, and QPointer then turns null, so cleanup() cannot delete it
    // a second time.
    QPointer<TavikSetupDlg> dialog;
};

void tst_TavikSetupDlg::init()
{
    dialog = new TavikSetupDlg;
    // Closing leads to a deferred delete, so anything needed from the dialog has to be read before
    // control returns to the event loop.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
}

void tst_TavikSetupDlg::cleanup()
{
    // Does nothing when the dialog has already deleted itself; otherwise, as after a form test
    // that did not close it, the dialog goes here.
    delete dialog;
}

// As the controller does: fill, then open window-modal without blocking.
void tst_TavikSetupDlg::openForDevice(const QString &serialNumber)
{
    BaseDeviceInfo info;
    info.deviceType = DeviceType::Tavik;
    info.serialNumber = serialNumber;
    // opensForDevice() expects the editors to read "..." in spite of this, so the device's present
    // address is not filled in as a new one.
    info.ipAddress = QStringLiteral("192.168.1.77");
    dialog->setDeviceInfo(info);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void tst_TavikSetupDlg::formProperties_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("property");
    // QVariant lets one column hold strings, sizes, a size policy and a bool.
    QTest::addColumn<QVariant>("expected");

    const QString self = QStringLiteral("TavikSetupDlg");
    QTest::addRow("window title") << self << QByteArray("windowTitle") << QVariant(QStringLiteral("Tavik connection settings"));
    QTest::addRow("dialog size") << self << QByteArray("size") << QVariant(QSize(320, 242));
    QTest::addRow("dialog minimum size") << self << QByteArray("minimumSize") << QVariant(QSize(320, 0));
    QTest::addRow("dialog size policy") << self << QByteArray("sizePolicy")
                                        << QVariant(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    QTest::addRow("caption") << QStringLiteral("label") << QByteArray("text")
                             << QVariant(QStringLiteral("Target device serial number"));
    QTest::addRow("serial number read-only") << QStringLiteral("lineSerialNumber") << QByteArray("enabled") << QVariant(false);
    // The shared rows join the table begun above, so its three columns must be declared before
    // this call.
    addSharedFormRows(labelNames, editorNames);
}

void tst_TavikSetupDlg::formProperties()
{
    QFETCH(QString, objectName);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    checkProperty(dialog, QStringLiteral("TavikSetupDlg"), objectName, property, expected);
}

void tst_TavikSetupDlg::formLayoutRows_data()
{
    // The columns come from the helper as well; formLayoutRows() fetches them as row, label and
    // field, and the names and types have to match.
    addFormLayoutRows(labelNames, editorNames);
}

void tst_TavikSetupDlg::formLayoutRows()
{
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(QString, field);

    checkFormRow(dialog, row, label, field);
}

void tst_TavikSetupDlg::opensForDevice()
{
    openForDevice(QStringLiteral("1234"));

    auto *serial = dialog->findChild<QLineEdit *>(QStringLiteral("lineSerialNumber"));
    QVERIFY(serial);
    QCOMPARE(serial->text(), QStringLiteral("1234"));
    QVERIFY(!serial->isEnabled());
    QVERIFY(radio(dialog, "radioAuto")->isChecked());
    QVERIFY(!radio(dialog, "radioManual")->isChecked());
    // The dialog opens in automatic mode, where the editors are disabled. An editor with four
    // empty fields reads as its three dots.
    for (const QString &name : editorNames) {
        QCOMPARE(editor(dialog, name)->text(), QStringLiteral("..."));
        QVERIFY(!editor(dialog, name)->isEnabled());
    }
    QVERIFY(dialog->isModal());
}

void tst_TavikSetupDlg::accept_data()
{
    addAcceptRows();
}

void tst_TavikSetupDlg::accept()
{
    QFETCH(bool, manual);
    QFETCH(QStringList, texts);
    QFETCH(bool, accepted);
    QFETCH(QList<bool>, red);

    openForDevice(QStringLiteral("1234"));
    checkAccept(dialog.data(), editorNames, manual, texts, accepted, red);
}

void tst_TavikSetupDlg::config_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("serialNumber");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("expected");

    QTest::addRow("automatic with empty editors gives dots")
        << false << QStringLiteral("1234") << QStringList{QString(), QString(), QString()}
        << QStringList{QStringLiteral("..."), QStringLiteral("..."), QStringLiteral("...")};
    // Automatic mode lets OK through with a mask that lacks its last octet and an empty gateway,
    // and the record carries the texts unchanged. The serial number is text too, so its leading
    // zeros must survive.
    QTest::addRow("automatic keeps what the editors hold")
        << false << QStringLiteral("00A1B2") << QStringList{QStringLiteral("10.1.2.3"), QStringLiteral("255.255.255."), QString()}
        << QStringList{QStringLiteral("10.1.2.3"), QStringLiteral("255.255.255."), QStringLiteral("...")};
    // The editors keep typed zeros; the device gets the address a person
    // reads, which a device reading 010 as octal cannot turn into another.
    QTest::addRow("typed leading zeros are dropped")
        << true << QStringLiteral("1234")
        << QStringList{QStringLiteral("010.232.000.050"), QStringLiteral("255.255.224.000"), QStringLiteral("010.232.031.254")}
        << QStringList{QStringLiteral("10.232.0.50"), QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254")};
    QTest::addRow("fixed address")
        << true << QStringLiteral("1234")
        << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")}
        << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")};
}

void tst_TavikSetupDlg::config()
{
    QFETCH(bool, manual);
    QFETCH(QString, serialNumber);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, expected);

    openForDevice(serialNumber);
    for (int i = 0; i < 3; ++i) {
        // Field by field, as typed: setText would drop the zeros itself.
        const QStringList parts = texts.at(i).split(QLatin1Char('.'));
        // findChildren() lists the fields in the order they were made, which is taken here as the
        // octets from left to right. The count check below guards the at() calls.
        const QList<QLineEdit *> fields = editor(dialog, editorNames.at(i))->findChildren<QLineEdit *>();
        QCOMPARE(fields.size(), 4);
        // value() gives an empty string past the end: an empty text splits into one part, so
        // fields 1 to 3 are cleared, where at() would assert.
        for (int part = 0; part < 4; ++part)
            fields.at(part)->setText(parts.value(part));
    }
    // The texts went in while the editors were still disabled, which setText() permits; switching
    // to manual must then leave them as they are.
    if (manual)
        QTest::mouseClick(radio(dialog, "radioManual"), Qt::LeftButton);

    // As the controller does: take the record while the dialog still exists.
    ConfigPtr config;
    // Connected before the click because accepted() is emitted while OK is handled; afterwards the
    // dialog may be gone.
    connect(dialog.data(), &QDialog::accepted, this, [&] { config = dialog->config(); });
    clickOk(dialog);

    // Stays null if OK was refused, as accepted() then never ran the lambda.
    QVERIFY(config);
    // The cast yields null for a record of another family, so the next check also proves the type.
    const auto tavik = qSharedPointerDynamicCast<TavikConfig>(config);
    QVERIFY(tavik);
    QCOMPARE(tavik->automatic, !manual);
    QCOMPARE(tavik->serialNumber, serialNumber);
    QCOMPARE(tavik->ipAddress, expected.at(0));
    QCOMPARE(tavik->subnetMask, expected.at(1));
    QCOMPARE(tavik->gateway, expected.at(2));
    QVERIFY(!qSharedPointerDynamicCast<OrvelDevsConfig>(config));
}

void tst_TavikSetupDlg::radiosSwitchEditors_data()
{
    // The buttons are clicked in list order, and enabled is the state expected after the last one.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("enabled");

    QTest::addRow("manual enables") << QStringList{QStringLiteral("radioManual")} << true;
    QTest::addRow("manual then automatic disables")
        << QStringList{QStringLiteral("radioManual"), QStringLiteral("radioAuto")} << false;
    QTest::addRow("manual, automatic, manual enables")
        << QStringList{QStringLiteral("radioManual"), QStringLiteral("radioAuto"), QStringLiteral("radioManual")} << true;
}

void tst_TavikSetupDlg::radiosSwitchEditors()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, enabled);

    openForDevice(QStringLiteral("1234"));
    checkRadiosSwitchEditors(dialog, editorNames, clicks, enabled);
}

void tst_TavikSetupDlg::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");

    // Nothing is typed, so this also shows that automatic mode needs no address to be accepted.
    QTest::addRow("OK in automatic mode") << QStringLiteral("ok") << true;
    QTest::addRow("Cancel") << QStringLiteral("cancel") << false;
    QTest::addRow("Escape") << QStringLiteral("escape") << false;
    QTest::addRow("window closed") << QStringLiteral("close") << false;
}

void tst_TavikSetupDlg::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, accepted);

    openForDevice(QStringLiteral("1234"));
    checkClosing(dialog.data(), how, accepted);
}

// Supplies main() with the QApplication that widgets need. The moc include below is required
// because a class with Q_OBJECT is declared in a .cpp.
QTEST_MAIN(tst_TavikSetupDlg)
#include "tst_taviksetupdlg.moc"
