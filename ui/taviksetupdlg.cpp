#include "taviksetupdlg.h"
#include "ui_taviksetupdlg.h"

#include "addressrules.h"
#include "basedeviceinfo.h"

TavikSetupDlg::TavikSetupDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TavikSetupDlg)
{
    ui->setupUi(this);
    // Sets the field to hold a mask before the user can type in it.
    ui->lineEdit_mask->setMode(IpAddressEdit::SubnetMask);

    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &TavikSetupDlg::acceptIfValid);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TavikSetupDlg::~TavikSetupDlg()
{
    delete ui;
}

void TavikSetupDlg::setDeviceInfo(const BaseDeviceInfo &info)
{
    ui->lineSerialNumber->setText(info.serialNumber);
}

ConfigPtr TavikSetupDlg::config() const
{
    auto config = QSharedPointer<TavikConfig>::create();
    config->automatic = ui->radioAuto->isChecked();
    config->serialNumber = ui->lineSerialNumber->text();
    // Typed leading zeros are dropped: a device may read 010 as octal.
    config->ipAddress = AddressRules::editorText(ui->lineEdit_ip->text());
    config->subnetMask = AddressRules::editorText(ui->lineEdit_mask->text());
    config->gateway = AddressRules::editorText(ui->lineEdit_gateway->text());
    return config;
}

void TavikSetupDlg::acceptIfValid()
{
    // Automatic addressing needs no check; a fixed address needs all three.
    if (ui->radioAuto->isChecked() || IpAddressEdit::validateAll({ui->lineEdit_ip, ui->lineEdit_mask, ui->lineEdit_gateway}))
        accept();
}
