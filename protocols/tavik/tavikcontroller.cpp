#include "tavik/tavikcontroller.h"

#include "taviksetupdlg.h"
#include "tavik/tavikworker.h"

#include <QTimer>

namespace {

// Devices end a confirmation with a line end, NUL padding or spaces.
QString withoutTrailingBlanks(const QString &text)
{
    static const QString blanks = QStringLiteral(" \t\r\n") + QChar(u'\0');
    qsizetype end = text.size();
    while (end > 0 && blanks.contains(text.at(end - 1)))
        --end;
    return text.left(end);
}

} // namespace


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
    quietSerial = withoutTrailingBlanks(settings->serialNumber);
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
    const QString serial = withoutTrailingBlanks(msg);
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
