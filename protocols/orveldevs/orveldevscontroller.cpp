#include "orveldevs/orveldevscontroller.h"

#include "addressrules.h"
#include "jsondata.h"
#include "orveldevssetupdlg.h"
#include "orveldevs/orveldevsoutcome.h"
#include "orveldevs/orveldevsworker.h"

#include <memory>

OrvelDevsController::OrvelDevsController()
{
    qRegisterMetaType<JsonData>("JsonData");
    worker = new OrvelDevsWorker;
    // Queued once startWorkerThread has moved the worker to its thread.
    connect(this, &OrvelDevsController::jsonSendGet, static_cast<OrvelDevsWorker *>(worker), &OrvelDevsWorker::JsonSendGet);
    connect(this, &OrvelDevsController::sendConfigGet, static_cast<OrvelDevsWorker *>(worker),
            &OrvelDevsWorker::sendConfigGet);
    auto *orvelWorker = static_cast<OrvelDevsWorker *>(worker);
    connect(this, &OrvelDevsController::sendConfigSet, orvelWorker, &OrvelDevsWorker::sendConfigSet);
    // The user learns the outcome from settingsApplied or errorOccurred;
    // these only say that the write has ended.
    const auto writeEnded = [this](quint64 request) {
        if (request == pendingWrite)
            pendingWrite = 0;
    };
    connect(orvelWorker, &OrvelDevsWorker::configSetAnswered, this, writeEnded);
    connect(orvelWorker, &OrvelDevsWorker::configSetFailed, this, writeEnded);

    // A quiet write: read the settings where the device was found, then
    // write them to the address it reports, as the setup dialog does.
    const auto lost = [] { return tr("The connection was lost before the device answered."); };
    connect(orvelWorker, &OrvelDevsWorker::configGetAnswered, this, [this](quint64 answered, const JsonData &data) {
        if (!quietRequest || answered != quietGet)
            return;
        quietGet = 0;
        const QString refusal = writeCheck ? writeCheck(quietDevice, data.address) : QString();
        if (!refusal.isEmpty()) {
            endQuietWrite(false, refusal);
            return;
        }
        auto config = QSharedPointer<OrvelDevsConfig>::create(*quietConfig);
        config->deviceAddress = data.address;
        // Automatic addressing keeps the settings the device reported, as
        // the setup dialog sends them when they are left as shown.
        if (config->ipMode != 0 && config->ipAddress.isEmpty()) {
            config->ipAddress = AddressRules::editorText(data.address);
            config->subnetMask = AddressRules::editorText(data.netmask);
            config->gateway = AddressRules::editorText(data.gateway);
        }
        quietSet = pendingWrite = ++lastConfigSet;
        emit sendConfigSet(config, quietSet);
    });
    connect(orvelWorker, &OrvelDevsWorker::configGetFailed, this,
            [this, lost](quint64 failed, OrvelDevsWorker::Failure, const QString &message) {
                if (quietRequest && failed == quietGet)
                    endQuietWrite(false, message.isEmpty() ? lost() : message);
            });
    connect(orvelWorker, &OrvelDevsWorker::configSetAnswered, this, [this](quint64 answered, const QString &status) {
        if (!quietRequest || answered != quietSet)
            return;
        if (status == QLatin1String(OrvelDevsOutcome::success))
            endQuietWrite(true, QString());
        else
            endQuietWrite(false, tr(OrvelDevsOutcome::failed));
    });
    connect(orvelWorker, &OrvelDevsWorker::configSetFailed, this,
            [this, lost](quint64 failed, OrvelDevsWorker::Failure, const QString &message) {
                if (quietRequest && failed == quietSet)
                    endQuietWrite(false, message.isEmpty() ? lost() : message);
            });
}

void OrvelDevsController::writeQuietly(const BaseDeviceInfo &device, const ConfigPtr &config, quint64 request)
{
    const auto settings = qSharedPointerDynamicCast<OrvelDevsConfig>(config);
    auto *orvelWorker = static_cast<OrvelDevsWorker *>(worker);
    if (!settings || quietRequest) {
        BaseDeviceController::writeQuietly(device, config, request);
        return;
    }
    // One request at a time: a new one would take the connection of the
    // one that waits and end it unseen.
    if (orvelWorker->isAwaitingReply() || waitingDialog || pendingWrite) {
        refuseQuietly(request, tr("Another setup of this family is still waiting for its device."));
        return;
    }
    quietRequest = request;
    quietDevice = device;
    quietConfig = settings;
    quietSet = 0;
    quietGet = ++lastConfigGet;
    emit sendConfigGet(device.ipAddress, quietGet);
}

int OrvelDevsController::typeId() const
{
    return DeviceType::OrvelDevs;
}

void OrvelDevsController::openSetupDialog(QWidget *parent, BaseDeviceInfo info)
{
    auto *orvelWorker = static_cast<OrvelDevsWorker *>(worker);
    // The worker only knows it waits once it has connected, up to a second
    // after the request: until then the controller's own state says so.
    if (orvelWorker->isAwaitingReply() || waitingDialog || pendingWrite)
        return;

    auto *dialog = new OrvelDevsSetupDlg(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    waitingDialog = dialog;
    const quint64 request = ++lastConfigGet;

    // The dialog reacts to exactly one outcome, of its own "config.get":
    // whichever comes first removes both handlers.
    auto handles = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
    handles->first = connect(orvelWorker, &OrvelDevsWorker::configGetAnswered, dialog,
                             [this, dialog, handles, request](quint64 answered, JsonData data) {
                                 if (answered != request)
                                     return;
                                 QObject::disconnect(handles->first);
                                 QObject::disconnect(handles->second);
                                 waitingDialog.clear();
                                 dialog->setData(data);
                                 dialog->open();
                             });
    handles->second = connect(orvelWorker, &OrvelDevsWorker::configGetFailed, dialog,
                              [this, dialog, handles, request](quint64 failed) {
                                  if (failed != request)
                                      return;
                                  QObject::disconnect(handles->first);
                                  QObject::disconnect(handles->second);
                                  waitingDialog.clear();
                                  dialog->deleteLater();
                              });
    connect(dialog, &QDialog::accepted, this, [this, dialog, info] {
        const ConfigPtr config = dialog->config();
        // The write goes to the address the device reported, which is
        // checked as the device's own address was before the dialog opened.
        const auto settings = qSharedPointerDynamicCast<OrvelDevsConfig>(config);
        if (writeGuard && settings && !writeGuard(dialog->parentWidget(), info, settings->deviceAddress))
            return;
        pendingWrite = ++lastConfigSet;
        emit sendConfigSet(config, pendingWrite);
    });

    emit sendConfigGet(info.ipAddress, request);
}

void OrvelDevsController::SettingsApplied(QString msg)
{
    // A quiet write's outcome comes by its request's own signal.
    if (quietRequest)
        return;
    const QString status = msg == QLatin1String(OrvelDevsOutcome::success) ? tr(OrvelDevsOutcome::success)
                           : msg == QLatin1String(OrvelDevsOutcome::failed) ? tr(OrvelDevsOutcome::failed)
                                                                            : msg;
    showInformation(tr("Settings Applied"), tr("<b>Device parameters updated, status: %1.</b>").arg(status),
                    tr("Please wait for the device to reboot and for the new parameters to take effect."));
}
