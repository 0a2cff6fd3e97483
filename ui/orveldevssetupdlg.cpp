#include "orveldevssetupdlg.h"
#include "ui_orveldevssetupdlg.h"

#include "addressrules.h"
#include "jsondata.h"

OrvelDevsSetupDlg::OrvelDevsSetupDlg(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::OrvelDevsSetupDlg)
{
    ui->setupUi(this);
    ui->lineMask->setMode(IpAddressEdit::SubnetMask);

    // Goes through the check instead of straight to accept(), so a form that fails it stays open.
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &OrvelDevsSetupDlg::acceptIfValid);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

OrvelDevsSetupDlg::~OrvelDevsSetupDlg()
{
    delete ui;
}

void OrvelDevsSetupDlg::setData(const JsonData &data)
{
    currentAddress = data.address;

    ui->lineIP->setText(data.address);
    ui->lineMask->setText(data.netmask);
    ui->lineGateway->setText(data.gateway);

    // The device may report any non-zero number for automatic addressing.
    const bool automatic = data.ipMode != 0;
    ui->radioAuto->setChecked(automatic);
    ui->radioManual->setChecked(!automatic);
}

ConfigPtr OrvelDevsSetupDlg::config() const
{
    auto config = QSharedPointer<OrvelDevsConfig>::create();
    config->deviceAddress = currentAddress;
    config->ipMode = ui->radioAuto->isChecked() ? 1 : 0;
    // Typed leading zeros are dropped: a device may read 010 as octal.
    config->ipAddress = AddressRules::editorText(ui->lineIP->text());
    config->subnetMask = AddressRules::editorText(ui->lineMask->text());
    config->gateway = AddressRules::editorText(ui->lineGateway->text());
    return config;
}

void OrvelDevsSetupDlg::acceptIfValid()
{
    // Automatic addressing needs no check; a fixed address needs all three.
    if (ui->radioAuto->isChecked() || IpAddressEdit::validateAll({ui->lineIP, ui->lineMask, ui->lineGateway}))
        accept();
}
