#include "taviksetupdlg.h"
#include "ui_taviksetupdlg.h"

#include "basedeviceinfo.h"

TavikSetupDlg::TavikSetupDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::TavikSetupDlg)
{
    ui->setupUi(this);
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
    config->ipAddress = ui->lineEdit_ip->text();
    config->subnetMask = ui->lineEdit_mask->text();
    config->gateway = ui->lineEdit_gateway->text();
    return config;
}

void TavikSetupDlg::acceptIfValid()
{
    if (ui->radioAuto->isChecked()) {
        accept();
        return;
    }

    // All three are checked even after a failure, so every faulty editor
    // turns red at once.
    const bool addressValid = ui->lineEdit_ip->validate();
    const bool maskValid = ui->lineEdit_mask->validate();
    const bool gatewayValid = ui->lineEdit_gateway->validate();
    if (addressValid && maskValid && gatewayValid)
        accept();
}
