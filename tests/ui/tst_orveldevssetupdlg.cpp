#include "ipaddressedit.h"
#include "jsondata.h"
#include "linkconfig.h"
#include "orveldevssetupdlg.h"
#include "setupdlgchecks.h"

#include <QPointer>
#include <QTest>

namespace {

const QStringList editorNames{QStringLiteral("lineIP"), QStringLiteral("lineMask"), QStringLiteral("lineGateway")};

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

    QPointer<OrvelDevsSetupDlg> dialog;
};

void tst_OrvelDevsSetupDlg::init()
{
    dialog = new OrvelDevsSetupDlg;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
}

void tst_OrvelDevsSetupDlg::cleanup()
{
    delete dialog;
}

// As the controller does: fill from the device's answer, then open
// window-modal without blocking.
void tst_OrvelDevsSetupDlg::openWith(const JsonData &data)
{
    dialog->setData(data);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void tst_OrvelDevsSetupDlg::formProperties_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("expected");

    const QString self = QStringLiteral("OrvelDevsSetupDlg");
    QTest::addRow("window title") << self << QByteArray("windowTitle")
                                  << QVariant(QStringLiteral("Local area connection properties"));
    QTest::addRow("dialog size") << self << QByteArray("size") << QVariant(QSize(320, 190));
    QTest::addRow("dialog minimum size") << self << QByteArray("minimumSize") << QVariant(QSize(320, 0));
    QTest::addRow("dialog keeps the default size policy")
        << self << QByteArray("sizePolicy") << QVariant(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred));
    QTest::addRow("automatic text") << QStringLiteral("radioAuto") << QByteArray("text")
                                    << QVariant(QStringLiteral("Obtain an IP address automatically"));
    QTest::addRow("automatic checked") << QStringLiteral("radioAuto") << QByteArray("checked") << QVariant(true);
    QTest::addRow("automatic enabled") << QStringLiteral("radioAuto") << QByteArray("enabled") << QVariant(true);
    QTest::addRow("manual text") << QStringLiteral("radioManual") << QByteArray("text")
                                 << QVariant(QStringLiteral("Use the following IP address"));
    QTest::addRow("manual unchecked") << QStringLiteral("radioManual") << QByteArray("checked") << QVariant(false);
    QTest::addRow("manual enabled") << QStringLiteral("radioManual") << QByteArray("enabled") << QVariant(true);
    QTest::addRow("address label") << QStringLiteral("label") << QByteArray("text") << QVariant(QStringLiteral("IP address"));
    QTest::addRow("mask label") << QStringLiteral("label_2") << QByteArray("text") << QVariant(QStringLiteral("Subnet mask"));
    QTest::addRow("gateway label") << QStringLiteral("label_3") << QByteArray("text")
                                   << QVariant(QStringLiteral("Default gateway"));
    QTest::addRow("address editor mode") << QStringLiteral("lineIP") << QByteArray("mode")
                                         << QVariant::fromValue(IpAddressEdit::IPv4);
    QTest::addRow("mask editor mode") << QStringLiteral("lineMask") << QByteArray("mode")
                                      << QVariant::fromValue(IpAddressEdit::SubnetMask);
    QTest::addRow("gateway editor mode") << QStringLiteral("lineGateway") << QByteArray("mode")
                                         << QVariant::fromValue(IpAddressEdit::IPv4);
    for (const QString &name : editorNames) {
        QTest::addRow("%s disabled", qPrintable(name)) << name << QByteArray("enabled") << QVariant(false);
        QTest::addRow("%s minimum size", qPrintable(name)) << name << QByteArray("minimumSize") << QVariant(QSize(0, 24));
        QTest::addRow("%s size policy", qPrintable(name))
            << name << QByteArray("sizePolicy") << QVariant(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    }
}

void tst_OrvelDevsSetupDlg::formProperties()
{
    QFETCH(QString, objectName);
    QFETCH(QByteArray, property);
    QFETCH(QVariant, expected);

    checkProperty(dialog, QStringLiteral("OrvelDevsSetupDlg"), objectName, property, expected);
}

void tst_OrvelDevsSetupDlg::formLayoutRows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");

    QTest::addRow("row 0 address") << 0 << QStringLiteral("label") << QStringLiteral("lineIP");
    QTest::addRow("row 1 mask") << 1 << QStringLiteral("label_2") << QStringLiteral("lineMask");
    QTest::addRow("row 2 gateway") << 2 << QStringLiteral("label_3") << QStringLiteral("lineGateway");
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
    const QSize size = logo.availableSizes().constFirst();
    QCOMPARE(icon.pixmap(size).toImage(), logo.pixmap(size).toImage());
}

void tst_OrvelDevsSetupDlg::setData_data()
{
    QTest::addColumn<qint32>("ipMode");
    QTest::addColumn<bool>("automatic");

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
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QList<bool>>("red");

    const QList<bool> noneRed{false, false, false};
    // Empty strings leave an editor empty.
    QTest::addRow("automatic accepts with empty editors")
        << false << QStringList{QString(), QString(), QString()} << true << noneRed;
    QTest::addRow("automatic accepts without checking an improper mask")
        << false << QStringList{QStringLiteral("10.0.0.2"), QStringLiteral("255.0.255.0"), QString()} << true << noneRed;
    QTest::addRow("fixed with all three valid accepts")
        << true << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")}
        << true << noneRed;
    QTest::addRow("fixed address 0.0.0.0 passes")
        << true << QStringList{QStringLiteral("0.0.0.0"), QStringLiteral("255.255.0.0"), QStringLiteral("0.0.0.0")}
        << true << noneRed;
    QTest::addRow("fixed with empty gateway turns only the gateway red")
        << true << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.255.255.0"), QString()}
        << false << QList<bool>{false, false, true};
    QTest::addRow("fixed with mask 255.0.255.0 turns only the mask red")
        << true << QStringList{QStringLiteral("192.168.1.50"), QStringLiteral("255.0.255.0"), QStringLiteral("192.168.1.1")}
        << false << QList<bool>{false, true, false};
    QTest::addRow("fixed with incomplete address turns only the address red")
        << true << QStringList{QStringLiteral("192.168.1."), QStringLiteral("255.255.255.0"), QStringLiteral("192.168.1.1")}
        << false << QList<bool>{true, false, false};
    QTest::addRow("fixed with all empty turns all three red")
        << true << QStringList{QString(), QString(), QString()} << false << QList<bool>{true, true, true};
}

void tst_OrvelDevsSetupDlg::accept()
{
    QFETCH(bool, manual);
    QFETCH(QStringList, texts);
    QFETCH(bool, accepted);
    QFETCH(QList<bool>, red);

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

    QTest::addRow("automatic with empty editors gives dots")
        << reported(QString(), QString(), QString(), 1) << false << QString() << 1 << QString()
        << QStringList{QStringLiteral("..."), QStringLiteral("..."), QStringLiteral("...")};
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
    if (!newAddress.isEmpty())
        editor(dialog, editorNames.at(0))->setText(newAddress);
    QTest::mouseClick(radio(dialog, manual ? "radioManual" : "radioAuto"), Qt::LeftButton);
    QCOMPARE(radio(dialog, "radioManual")->isChecked(), manual);

    // As the controller does: take the record while the dialog still exists.
    ConfigPtr config;
    connect(dialog.data(), &QDialog::accepted, this, [&] { config = dialog->config(); });
    clickOk(dialog);

    QVERIFY(config);
    const auto orvelDevs = qSharedPointerDynamicCast<OrvelDevsConfig>(config);
    QVERIFY(orvelDevs);
    QCOMPARE(orvelDevs->ipMode, ipMode);
    QCOMPARE(orvelDevs->deviceAddress, deviceAddress);
    QCOMPARE(orvelDevs->ipAddress, expected.at(0));
    QCOMPARE(orvelDevs->subnetMask, expected.at(1));
    QCOMPARE(orvelDevs->gateway, expected.at(2));
    QVERIFY(!qSharedPointerDynamicCast<TavikConfig>(config));
}

void tst_OrvelDevsSetupDlg::radiosSwitchEditors_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("enabled");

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

    QTest::addRow("OK in automatic mode") << QStringLiteral("ok") << true;
    QTest::addRow("Cancel") << QStringLiteral("cancel") << false;
    QTest::addRow("Escape") << QStringLiteral("escape") << false;
    QTest::addRow("window closed") << QStringLiteral("close") << false;
}

void tst_OrvelDevsSetupDlg::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, accepted);

    openWith(reported(QStringLiteral("10.0.0.5"), QStringLiteral("255.0.0.0"), QStringLiteral("10.0.0.1"), 1));
    checkClosing(dialog.data(), how, accepted);
}

QTEST_MAIN(tst_OrvelDevsSetupDlg)
#include "tst_orveldevssetupdlg.moc"
