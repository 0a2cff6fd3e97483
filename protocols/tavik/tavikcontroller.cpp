#include "tavik/tavikcontroller.h"

#include "taviksetupdlg.h"
#include "tavik/tavikworker.h"
#include "replyfields.h"

#include <QTimer>

TavikController::TavikController()
{
    worker = new TavikWorker;
    confirmation = new QTimer(this);
    confirmation->setSingleShot(true);
    confirmation->setTimerType(Qt::PreciseTimer);
    connect(confirmation, &QTimer::timeout, this, [this] {
        overdue.insert(quietSerial);
        endQuietWrite(false, tr("No confirmation within %1 s").arg(confirmationMs / 1000));
    });
}

void TavikController::writeQuietly(const BaseDeviceInfo &device, const ConfigPtr &config, quint64 request)
{
    const auto settings = qSharedPointerDynamicCast<TavikConfig>(config);
    if (!settings || quietRequest) {
        BaseDeviceController::writeQuietly(device, config, request);
        return;
    }
    quietRequest = request;
    quietSerial = ReplyFields::withoutTrailingBlanks(settings->serialNumber);
    overdue.remove(quietSerial);
    confirmation->start(confirmationMs);
    emit sendConfigToWorker(config);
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
    const QString serial = ReplyFields::withoutTrailingBlanks(msg);
    if (quietRequest) {
        // Another device's confirmation is not this write's.
        if (serial == quietSerial) {
            confirmation->stop();
            endQuietWrite(true, QString());
        }
        return;
    }
    if (overdue.remove(serial))
        return;
    // The serial number comes from the network: escaped, so markup in it is
    // shown as typed instead of being interpreted.
    showInformation(tr("Settings applied"),
                    tr("<b>Tavik parameters (S/N %1) updated successfully.</b>").arg(msg.toHtmlEscaped()),
                    tr("The device must be rebooted for the changes to take effect."));
}
