#include "tavikcontroller.h"

#include "taviksetupdlg.h"
#include "tavikworker.h"

#include <QApplication>
#include <QMessageBox>

TavikController::TavikController()
{
    worker = new TavikWorker;
}

int TavikController::typeId() const
{
    return DeviceType::Tavik;
}

void TavikController::openSetupDialog(QWidget *parent, BaseDeviceInfo info)
{
    auto *dialog = new TavikSetupDlg(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setDeviceInfo(info);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { emit sendConfigToWorker(dialog->config()); });
    dialog->open();
}

void TavikController::SettingsApplied(QString msg)
{
    auto *box = new QMessageBox(QApplication::activeWindow());
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(tr("Settings applied"));
    // The serial number comes from the network: escaped, so markup in it is
    // shown as typed instead of being interpreted.
    box->setText(tr("<b>Tavik parameters (S/N %1) updated successfully.</b>").arg(msg.toHtmlEscaped()));
    box->setInformativeText(tr("The device must be rebooted for the changes to take effect."));
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
