#include "tavik/tavikcontroller.h"

#include "taviksetupdlg.h"
#include "tavik/tavikworker.h"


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
    // The serial number comes from the network: escaped, so markup in it is
    // shown as typed instead of being interpreted.
    showInformation(tr("Settings applied"),
                    tr("<b>Tavik parameters (S/N %1) updated successfully.</b>").arg(msg.toHtmlEscaped()),
                    tr("The device must be rebooted for the changes to take effect."));
}
