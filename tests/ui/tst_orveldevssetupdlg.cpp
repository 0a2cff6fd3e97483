/*
 * Runs a real OrvelDevsSetupDlg under Qt Test, checking its form, what it shows for a device's
 * answer, and the record it yields on OK. init() builds a new dialog before every test row.
 * Behaviour tests then fill and open it through openWith(), drive it with simulated input and
 * compare the outcome; form tests inspect it unopened. Checks shared with other setup dialogs come
 * from SetupDlgChecks, which receives this form's widget names. The dialog may delete itself on
 * closing, so it is held through a QPointer.
 */
#include "ipaddressedit.h"
#include "jsondata.h"
#include "linkconfig.h"
#include "orveldevssetupdlg.h"
#include "setupdlgchecks.h"

#include <QPointer>
#include <QTest>

namespace {

// Order matters: address, mask, gateway. Tests index this list in step with their lists of
// expected texts, so entry 0 is the editor that config() overwrites with a new address.
const QStringList editorNames{QStringLiteral("lineIP"), QStringLiteral("lineMask"), QStringLiteral("lineGateway")};
const QStringList labelNames{QStringLiteral("label"), QStringLiteral("label_2"), QStringLiteral("label_3")};

// Takes ipMode as a raw number so that rows can feed values other than 0 and 1. Members of
// JsonData not set here keep their defaults.
JsonData reported(const QString &address, const QString &netmask, const QString &gateway, qint32 ipMode)
{
    JsonData data;
    data.address = address;
    data.netmask = netmask;
    data.gateway = gateway;
    data.ipMode = ipMode;
    return data;
}

} // namespace

using namespace SetupDlgChecks;

class tst_OrvelDevsSetupDlg : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    // Qt Test pairs a test with its table by name: formProperties_data() feeds formProperties().
    // Renaming one without the other leaves the test without its rows.
    void formProperties_data();
    void formProperties();
    void formLayoutRows_data();
    void formLayoutRows();
    void windowIcon();
    void setData_data();
    void setData();

    void accept_data();
    void accept();
    void config_data();
    void config();
    void radiosSwitchEditors_data();
    void radiosSwitchEditors();
    void closing_data();
    void closing();

private:
    void openWith(const JsonData &data);

    // Becomes null by itself once the dialog is destroyed, which WA_DeleteOnClose can bring about
    // in the middle of a test.
    QPointer<OrvelDevsSetupDlg> dialog;
};

// Runs before each data row, not just each function, so no row sees radios or texts left by the
// previous one. The dialog has to be on the heap because WA_DeleteOnClose makes Qt delete it.
void tst_OrvelDevsSetupDlg::init()
{
    dialog = new OrvelDevsSetupDlg;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
}

void tst_OrvelDevsSetupDlg::cleanup()
{
    // Handles both endings: a dialog still open is destroyed here, while one that already deleted
    // itself has left the QPointer null, and deleting null does nothing.
    delete dialog;
}

// As the controller does: fill from the device's answer, then open
// window-modal without blocking.
void tst_OrvelDevsSetupDlg::openWith(const JsonData &data)
{
    dialog->setData(data);
    dialog->open();
    // By default a failed QVERIFY returns from this helper only, so the calling test carries on
    // with its own checks after the failure is recorded.
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void tst_OrvelDevsSetupDlg::formProperties_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("property");
    // A QVariant column lets one test compare strings, sizes, policies and booleans. Every value
    // is wrapped explicitly, since the type streamed into a row must match the column's type.
    QTest::addColumn<QVariant>("expected");

    const QString self = QStringLiteral("OrvelDevsSetupDlg");
    QTest::addRow("window title") << self << QByteArray("windowTitle")
                                  << QVariant(QStringLiteral("Local area connection properties"));
    QTest::addRow("dialog size") << self << QByteArray("size") << QVariant(QSize(320, 190));
    QTest::addRow("dialog minimum size") << self << QByteArray("minimumSize") << QVariant(QSize(320, 0));
    QTest::addRow("dialog keeps the default size policy")
        << self << QByteArray("sizePolicy") << QVariant(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    QTest::addRow("automatic enabled") << QStringLiteral("radioAuto") << QByteArray("enabled") << QVariant(true);
    QTest::addRow("manual enabled") << QStringLiteral("radioManual") << QByteArray("enabled") << QVariant(true);
    // Has to follow the addColumn calls, because rows can only be added to a table whose columns
    // exist.
    addSharedFormRows(labelNames, editorNames);
}

void tst_OrvelDevsSetupDlg::formProperties()
{
    QFETCH(QString, objectName);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    // The dialog is never shown in this test, so the size read is the one set at construction,
    // before a layout pass or window manager could alter it.
    checkProperty(dialog, QStringLiteral("OrvelDevsSetupDlg"), objectName, property, expected);
}

void tst_OrvelDevsSetupDlg::formLayoutRows_data()
{
    // No columns are declared here: the helper supplies row, label and field, which
    // formLayoutRows() fetches by those exact names.
    addFormLayoutRows(labelNames, editorNames);
}

void tst_OrvelDevsSetupDlg::formLayoutRows()
{
    QFETCH(int, row);
    QFETCH(QString, label);
    QFETCH(QString, field);

    checkFormRow(dialog, row, label, field);
}

void tst_OrvelDevsSetupDlg::windowIcon()
{
    const QIcon icon = dialog->windowIcon();
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.availableSizes().isEmpty());
    // The same picture as the program logo in the resource bundle.
    const QIcon logo(QStringLiteral(":/branding/res/Logo.ico"));
    QVERIFY(!logo.isNull());
    QCOMPARE(icon.availableSizes(), logo.availableSizes());
    // Taking the first entry needs a non-empty list. That holds because the icon's list was found
    // non-empty and then equal to the logo's.
    const QSize size = logo.availableSizes().constFirst();
    // Compared as QImage, since QIcon and QPixmap have no equality operator. Pixels are checked at
    // this first size only; for the others just the sizes have to agree.
    QCOMPARE(icon.pixmap(size).toImage(), logo.pixmap(size).toImage());
}

void tst_OrvelDevsSetupDlg::setData_data()
{
    QTest::addColumn<qint32>("ipMode");
    QTest::addColumn<bool>("automatic");

    // The rule under test is "zero means fixed, anything else automatic". The rows for 2 and -1
    // would catch a comparison narrowed to == 1 or > 0.
    QTest::addRow("ipMode 1 is automatic") << 1 << true;
    QTest::addRow("ipMode 2 is automatic") << 2 << true;
    QTest::addRow("negative ipMode is automatic") << -1 << true;
    QTest::addRow("ipMode 0 is fixed") << 0 << false;
}

void tst_OrvelDevsSetupDlg::setData()
{
    QFETCH(qint32, ipMode);
    QFETCH(bool, automatic);

    openWith(reported(QStringLiteral("10.20.30.40"), QStringLiteral("255.255.252.0"), QStringLiteral("10.20.30.1"), ipMode));

    QCOMPARE(radio(dialog, "radioAuto")->isChecked(), automatic);
    QCOMPARE(radio(dialog, "radioManual")->isChecked(), !automatic);
    const QStringList shown{QStringLiteral("10.20.30.40"), QStringLiteral("255.255.252.0"), QStringLiteral("10.20.30.1")};
    for (int i = 0; i < 3; ++i) {
        IpAddressEdit *each = editor(dialog, editorNames.at(i));
        QCOMPARE(each->text(), shown.at(i));
        QCOMPARE(each->isEnabled(), !automatic);
        QVERIFY(!each->isInvalid());
    }
}

void tst_OrvelDevsSetupDlg::accept_data()
{
    addAcceptRows();
}

void tst_OrvelDevsSetupDlg::accept()
{
    QFETCH(bool, manual);
    QFETCH(QStringList, texts);
    QFETCH(bool, accepted);
    QFETCH(QList<bool>, red);

    // Starts from empty addresses in automatic mode, so the radio choice and the texts under test
    // come from the row and not from the device's answer.
    openWith(reported(QString(), QString(), QString(), 1));
    checkAccept(dialog.data(), editorNames, manual, texts, accepted, red);
}

void tst_OrvelDevsSetupDlg::config_data()
{
    QTest::addColumn<JsonData>("data");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("newAddress");
    QTest::addColumn<qint32>("ipMode");
    QTest::addColumn<QString>("deviceAddress");
    QTest::addColumn<QStringList>("expected");

    // An editor without any numbers still returns its three separators, so the record carries
    // "..." and not an empty string.
    QTest::addRow("automatic with empty editors gives dots")
        << reported(QString(), QString(), QString(), 1) << false << QString() << 1 << QString()
        << QStringList{QStringLiteral("..."), QStringLiteral("..."), QStringLiteral("...")};
    // The mode is normalised on the way out: 5 comes in, counts as automatic, and leaves as 1.
    QTest::addRow("automatic sends the reported values back")
        << reported(QStringLiteral("10.20.30.40"), QStringLiteral("255.255.252.0"), QStringLiteral("10.20.30.1"), 5)
        << false << QString() << 1 << QStringLiteral("10.20.30.40")
        << QStringList{QStringLiteral("10.20.30.40"), QStringLiteral("255.255.252.0"), QStringLiteral("10.20.30.1")};
    QTest::addRow("fixed keeps the reported values")
        << reported(QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"), 0)
        << true << QString() << 0 << QStringLiteral("192.168.1.50")
        << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")};
    QTest::addRow("a new address is sent to the reported one")
        << reported(QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"), 0)
        << true << QStringLiteral("192.168.1.99") << 0 << QStringLiteral("192.168.1.50")
        << QStringList{QStringLiteral("192.168.1.99"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")};
    QTest::addRow("switching to automatic keeps the new address")
        << reported(QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1"), 0)
        << false << QStringLiteral("10.9.8.7") << 1 << QStringLiteral("192.168.1.50")
        << QStringList{QStringLiteral("10.9.8.7"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")};
}

void tst_OrvelDevsSetupDlg::config()
{
    QFETCH(JsonData, data);
    QFETCH(bool, manual);
    QFETCH(QString, newAddress);
    QFETCH(qint32, ipMode);
    QFETCH(QString, deviceAddress);
    QFETCH(QStringList, expected);

    openWith(data);
    // An empty newAddress means "leave the reported address alone", so a row cannot use it to ask
    // for a cleared editor.
    if (!newAddress.isEmpty())
        editor(dialog, editorNames.at(0))->setText(newAddress);
    // Clicked even when the wanted radio is already on, as in the first row. A checked radio
    // button stays checked when clicked, so the mode does not flip.
    QTest::mouseClick(radio(dialog, manual ? "radioManual" : "radioAuto"), Qt::LeftButton);
    QCOMPARE(radio(dialog, "radioManual")->isChecked(), manual);

    // As the controller does: take the record while the dialog still exists.
    ConfigPtr config;
    // The lambda writes to the local through a reference and runs directly inside the emission, so
    // config is filled by the time clickOk() has delivered the accepting click.
    connect(dialog.data(), &QDialog::accepted, this, [&] { config = dialog->config(); });
    clickOk(dialog);

    // Still null if the dialog was not accepted, so this stops the test before the record is
    // dereferenced.
    QVERIFY(config);
    const auto orvelDevs = qSharedPointerDynamicCast<OrvelDevsConfig>(config);
    QVERIFY(orvelDevs);
    QCOMPARE(orvelDevs->ipMode, ipMode);
    QCOMPARE(orvelDevs->deviceAddress, deviceAddress);
    QCOMPARE(orvelDevs->ipAddress, expected.at(0));
    QCOMPARE(orvelDevs->subnetMask, expected.at(1));
    QCOMPARE(orvelDevs->gateway, expected.at(2));
    // Along with the cast above, this shows the record matches exactly one of the two types, which
    // matters to code that picks its handling by dynamic cast.
    QVERIFY(!qSharedPointerDynamicCast<TavikConfig>(config));
}

void tst_OrvelDevsSetupDlg::radiosSwitchEditors_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("enabled");

    // Each row starts in automatic mode, so the clicks alternate the state: one click ends
    // enabled, two end disabled, three end enabled again.
    QTest::addRow("manual enables") << QStringList{QStringLiteral("radioManual")} << true;
    QTest::addRow("manual then automatic disables")
        << QStringList{QStringLiteral("radioManual"), QStringLiteral("radioAuto")} << false;
    QTest::addRow("manual, automatic, manual enables")
        << QStringList{QStringLiteral("radioManual"), QStringLiteral("radioAuto"), QStringLiteral("radioManual")} << true;
}

void tst_OrvelDevsSetupDlg::radiosSwitchEditors()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, enabled);

    openWith(reported(QString(), QString(), QString(), 1));
    checkRadiosSwitchEditors(dialog, editorNames, clicks, enabled);
}

void tst_OrvelDevsSetupDlg::closing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("accepted");

    // Of the four ways to close, OK is the one expected to accept; the other three must leave the
    // dialog rejected.
    QTest::addRow("OK in automatic mode") << QStringLiteral("ok") << true;
    QTest::addRow("Cancel") << QStringLiteral("cancel") << false;
    QTest::addRow("Escape") << QStringLiteral("escape") << false;
    QTest::addRow("window closed") << QStringLiteral("close") << false;
}

void tst_OrvelDevsSetupDlg::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, accepted);

    // Complete addresses in automatic mode, so the OK row is not held up by the contents of the
    // editors.
    openWith(reported(QStringLiteral("10.0.0.5"), QStringLiteral("255.0.0.0"), QStringLiteral("10.0.0.1"), 1));
    checkClosing(dialog.data(), how, accepted);
}

// Supplies main() with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(tst_OrvelDevsSetupDlg)
#include "tst_orveldevssetupdlg.moc"
