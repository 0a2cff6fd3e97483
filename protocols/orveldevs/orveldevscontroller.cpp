#include "orveldevscontroller.h"

#include "jsondata.h"
#include "orveldevssetupdlg.h"
#include "orveldevsworker.h"


#include <memory>

OrvelDevsController::OrvelDevsController()
{
    qRegisterMetaType<JsonData>("JsonData");
    worker = new OrvelDevsWorker;
    // Queued once startWorkerThread has moved the worker to its thread.
    connect(this, &OrvelDevsController::jsonSendGet, static_cast<OrvelDevsWorker *>(worker), &OrvelDevsWorker::JsonSendGet);
}

int OrvelDevsController::typeId() const
{
    return DeviceType::OrvelDevs;
}

void OrvelDevsController::openSetupDialog(QWidget *parent, BaseDeviceInfo info)
{
    auto *orvelWorker = static_cast<OrvelDevsWorker *>(worker);
    if (orvelWorker->isAwaitingReply())
        return;

    auto *dialog = new OrvelDevsSetupDlg(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);

    // The dialog reacts to exactly one outcome of its "config.get": whichever
    // comes first removes both handlers.
    auto handles = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
    handles->first = connect(orvelWorker, &OrvelDevsWorker::jsonArrived, dialog, [dialog, handles](JsonData data) {
        QObject::disconnect(handles->first);
        QObject::disconnect(handles->second);
        dialog->setData(data);
        dialog->open();
    });
    handles->second = connect(orvelWorker, &OrvelDevsWorker::tcpError, dialog, [dialog, handles] {
        QObject::disconnect(handles->first);
        QObject::disconnect(handles->second);
        dialog->deleteLater();
    });
    connect(dialog, &QDialog::accepted, this, [this, dialog] { emit sendConfigToWorker(dialog->config()); });

    emit jsonSendGet(info.ipAddress);
}

void OrvelDevsController::SettingsApplied(QString msg)
{
    // msg is the worker's own "Success" or "Failed", never device text; the
    // worker keeps those words for every reader, the box shows them translated.
    const QString status = msg == QLatin1String("Success") ? tr("Success")
                           : msg == QLatin1String("Failed") ? tr("Failed")
                                                            : msg;
    showInformation(tr("Settings Applied"), tr("<b>Device parameters updated, status: %1.</b>").arg(status),
                    tr("Please wait for the device to reboot and for the new parameters to take effect."));
}
