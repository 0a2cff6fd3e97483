#include "basedeviceinfo.h"
#include "ipaddressedit.h"
#include "linkconfig.h"
#include "setupdlgchecks.h"
#include "taviksetupdlg.h"

#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace {

const QStringList editorNames{QStringLiteral("lineEdit_ip"), QStringLiteral("lineEdit_mask"),
                              QStringLiteral("lineEdit_gateway")};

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

    QPointer<TavikSetupDlg> dialog;
};

void tst_TavikSetupDlg::init()
{
    dialog = new TavikSetupDlg;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
}

void tst_TavikSetupDlg::cleanup()
{
    delete dialog;
}

// As the controller does: fill, then open window-modal without blocking.
void tst_TavikSetupDlg::openForDevice(const QString &serialNumber)
{
    BaseDeviceInfo info;
    info.deviceType = DeviceType::Tavik;
    info.serialNumber = serialNumber;
    info.ipAddress = QStringLiteral("192.168.1.77");
    dialog->setDeviceInfo(info);
    dialog->open();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
}

void tst_TavikSetupDlg::formProperties_data()
{
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QByteArray>("property");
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
    QTest::addRow("automatic text") << QStringLiteral("radioAuto") << QByteArray("text")
                                    << QVariant(QStringLiteral("Obtain an IP address automatically"));
    QTest::addRow("automatic checked") << QStringLiteral("radioAuto") << QByteArray("checked") << QVariant(true);
    QTest::addRow("manual text") << QStringLiteral("radioManual") << QByteArray("text")
                                 << QVariant(QStringLiteral("Use the following IP address"));
    QTest::addRow("manual unchecked") << QStringLiteral("radioManual") << QByteArray("checked") << QVariant(false);
    QTest::addRow("address label") << QStringLiteral("label_2") << QByteArray("text") << QVariant(QStringLiteral("IP address"));
    QTest::addRow("mask label") << QStringLiteral("label_3") << QByteArray("text") << QVariant(QStringLiteral("Subnet mask"));
    QTest::addRow("gateway label") << QStringLiteral("label_4") << QByteArray("text")
                                   << QVariant(QStringLiteral("Default gateway"));
    QTest::addRow("address editor mode") << QStringLiteral("lineEdit_ip") << QByteArray("mode")
                                         << QVariant::fromValue(IpAddressEdit::IPv4);
    QTest::addRow("mask editor mode") << QStringLiteral("lineEdit_mask") << QByteArray("mode")
                                      << QVariant::fromValue(IpAddressEdit::SubnetMask);
    QTest::addRow("gateway editor mode") << QStringLiteral("lineEdit_gateway") << QByteArray("mode")
                                         << QVariant::fromValue(IpAddressEdit::IPv4);
    for (const QString &name : editorNames) {
        QTest::addRow("%s disabled", qPrintable(name)) << name << QByteArray("enabled") << QVariant(false);
        QTest::addRow("%s minimum size", qPrintable(name)) << name << QByteArray("minimumSize") << QVariant(QSize(0, 24));
        QTest::addRow("%s size policy", qPrintable(name))
            << name << QByteArray("sizePolicy") << QVariant(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed));
    }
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
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");

    QTest::addRow("row 0 address") << 0 << QStringLiteral("label_2") << QStringLiteral("lineEdit_ip");
    QTest::addRow("row 1 mask") << 1 << QStringLiteral("label_3") << QStringLiteral("lineEdit_mask");
    QTest::addRow("row 2 gateway") << 2 << QStringLiteral("label_4") << QStringLiteral("lineEdit_gateway");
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
    for (const QString &name : editorNames) {
        QCOMPARE(editor(dialog, name)->text(), QStringLiteral("..."));
        QVERIFY(!editor(dialog, name)->isEnabled());
    }
    QVERIFY(dialog->isModal());
}

void tst_TavikSetupDlg::accept_data()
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
    QTest::addRow("automatic keeps what the editors hold")
        << false << QStringLiteral("00A1B2") << QStringList{QStringLiteral("10.1.2.3"), QStringLiteral("255.255.255."), QString()}
        << QStringList{QStringLiteral("10.1.2.3"), QStringLiteral("255.255.255."), QStringLiteral("...")};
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
    for (int i = 0; i < 3; ++i)
        editor(dialog, editorNames.at(i))->setText(texts.at(i));
    if (manual)
        QTest::mouseClick(radio(dialog, "radioManual"), Qt::LeftButton);

    // As the controller does: take the record while the dialog still exists.
    ConfigPtr config;
    connect(dialog.data(), &QDialog::accepted, this, [&] { config = dialog->config(); });
    clickOk(dialog);

    QVERIFY(config);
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

QTEST_MAIN(tst_TavikSetupDlg)
#include "tst_taviksetupdlg.moc"
