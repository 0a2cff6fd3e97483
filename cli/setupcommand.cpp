#include "setupcommand.h"

#include "addressconflicts.h"
#include "addressplan.h"
#include "addressrules.h"
#include "console.h"
#include "exitstatus.h"
#include "linkconfig.h"
#include "orveldevs/orveldevsoutcome.h"
#include "recordwriter.h"
#include "replyfields.h"
#include "tavik/tavikworker.h"

#include <QTimer>

namespace {
// How long a Tavik device has to confirm a set command.
constexpr int tavikConfirmationMs = 5000;
// How long set orveldevs listens for the devices at its address: OrvelDevs
// devices answer a probe within milliseconds, and a script waits for this
// on every device it sets.
constexpr int addressCheckMs = 2000;

// Serial numbers as a person copies them from a listing or a label: in either
// case, with or without the listing's leading zeros.
QString comparableSerial(const QString &serialNumber)
{
    QString text = RecordWriter::withoutPadding(serialNumber).trimmed().toUpper();
    while (text.size() > 1 && text.startsWith(u'0'))
        text.remove(0, 1);
    return text;
}

// What an address editor hands on: its four numbers, or "..." when it holds
// nothing (automatic addressing with empty editors).
QString typedAddress(const QString &text)
{
    return AddressRules::editorText(text);
}

} // namespace

SetupCommand::SetupCommand(const CliRequest &request, QObject *parent)
    : QObject(parent)
    , request(request)
{
}

void SetupCommand::start()
{
    if (request.command == CliRequest::Command::SetTavik)
        startTavik();
    else
        startOrvelDevs();
}

void SetupCommand::interrupt()
{
    if (done)
        return;
    if (tavik)
        tavik->Stop();
    if (orvelDevs)
        static_cast<BaseDeviceWorker *>(orvelDevs)->Stop();
    fail(ExitStatus::interrupted, tr("interrupted"));
}

void SetupCommand::startTavik()
{
    if (BaseDeviceWorker::usableAddresses().isEmpty()) {
        fail(ExitStatus::noInterface, tr("no usable network interface (an IPv4 address on an interface that is up)"));
        return;
    }
    tavik = new TavikWorker;
    tavik->setParent(this);
    tavik->setInterfaceChoice(request.interfaceChoice);
    connect(tavik, &BaseDeviceWorker::settingsApplied, this, [this](const QString &serialNumber) {
        // Another device's confirmation is not ours.
        if (ReplyFields::withoutTrailingBlanks(serialNumber) == ReplyFields::withoutTrailingBlanks(request.serialNumber))
            succeed(tr("Tavik %1: settings applied; reboot the device for them to take effect.")
                        .arg(request.serialNumber));
    });

    auto config = QSharedPointer<TavikConfig>::create();
    config->automatic = request.automatic;
    config->serialNumber = request.serialNumber;
    config->ipAddress = typedAddress(request.ipAddress);
    config->subnetMask = typedAddress(request.subnetMask);
    config->gateway = typedAddress(request.gateway);

    confirmationTimer = new QTimer(this);
    confirmationTimer->setSingleShot(true);
    confirmationTimer->setTimerType(Qt::PreciseTimer);
    connect(confirmationTimer, &QTimer::timeout, this, [this] {
        tavik->Stop();
        fail(ExitStatus::nothing, tr("Tavik %1: no confirmation within %2 s")
                                      .arg(request.serialNumber)
                                      .arg(tavikConfirmationMs / 1000));
    });
    confirmationTimer->start(tavikConfirmationMs);
    static_cast<BaseDeviceWorker *>(tavik)->SetNewParams(config);
}

void SetupCommand::startOrvelDevs()
{
    orvelDevs = new OrvelDevsWorker;
    orvelDevs->setParent(this);
    // Queued: the next request is never sent from inside the worker's own
    // reading of an answer.
    connect(orvelDevs, &OrvelDevsWorker::configGetAnswered, this, &SetupCommand::onSettingsArrived, Qt::QueuedConnection);
    connect(orvelDevs, &OrvelDevsWorker::configSetAnswered, this, &SetupCommand::onOrvelDevsApplied, Qt::QueuedConnection);
    connect(orvelDevs, &OrvelDevsWorker::configGetFailed, this, &SetupCommand::onOrvelDevsFailed, Qt::QueuedConnection);
    connect(orvelDevs, &OrvelDevsWorker::configSetFailed, this, &SetupCommand::onOrvelDevsFailed, Qt::QueuedConnection);
    if (request.command == CliRequest::Command::SetOrvelDevs && request.checkAddress)
        checkAddress();
    else
        orvelDevs->sendConfigGet(request.address, ++orvelRequest);
}

void SetupCommand::checkAddress()
{
    // Only a device on a network of the computer can answer the broadcast;
    // without one, the connection below fails on its own.
    if (BaseDeviceWorker::usableAddresses().isEmpty() && request.expectedSerial.isEmpty()) {
        orvelDevs->sendConfigGet(request.address, ++orvelRequest);
        return;
    }
    listenAt(request.address, &SetupCommand::onAddressChecked);
}

void SetupCommand::listenAt(const QString &address, void (SetupCommand::*checked)())
{
    listenedAt = address;
    answeredAtAddress.clear();
    heardInCheck.clear();
    // The probe to the address itself reaches a device behind a router,
    // which the broadcast does not.
    const QHostAddress host(address);
    orvelDevs->setExtraTargets({host});
    connect(orvelDevs, &BaseDeviceWorker::dataReady, this, [this, host](const BaseDeviceInfo &info) {
        heardInCheck.append(info);
        if (QHostAddress(RecordWriter::withoutPadding(info.ipAddress)) == host)
            answeredAtAddress.append(info);
    });
    QTimer::singleShot(addressCheckMs, Qt::PreciseTimer, this, [this, checked] {
        if (done)
            return;
        static_cast<BaseDeviceWorker *>(orvelDevs)->Stop();
        disconnect(orvelDevs, &BaseDeviceWorker::dataReady, this, nullptr);
        emit listened(heardInCheck);
        (this->*checked)();
    });
    static_cast<BaseDeviceWorker *>(orvelDevs)->Start();
}

namespace {
QList<BaseDeviceInfo> devicesIn(const QList<BaseDeviceInfo> &replies, const QString &address)
{
    AddressConflicts conflicts;
    for (const BaseDeviceInfo &info : replies)
        conflicts.add(info);
    return conflicts.devicesAt(address);
}

QString described(const QList<BaseDeviceInfo> &devices)
{
    QStringList texts;
    for (const BaseDeviceInfo &device : devices)
        texts.append(AddressConflicts::describe(device));
    return texts.join(QLatin1String("; "));
}
} // namespace

void SetupCommand::onAddressChecked()
{
    const QList<BaseDeviceInfo> devices = devicesIn(answeredAtAddress, request.address);
    if (devices.size() > 1) {
        fail(ExitStatus::notThatDevice,
             tr("%1: %2 devices answer from this address: %3. Give the others new addresses first; nothing was sent.")
                 .arg(request.address)
                 .arg(devices.size())
                 .arg(described(devices)));
        return;
    }
    if (!request.expectedSerial.isEmpty()) {
        if (devices.isEmpty()) {
            fail(ExitStatus::nothing, tr("%1: no OrvelDevs device answered from this address within %2 s; nothing was sent.")
                                          .arg(request.address)
                                          .arg(addressCheckMs / 1000));
            return;
        }
        if (comparableSerial(devices.first().serialNumber) != comparableSerial(request.expectedSerial)) {
            fail(ExitStatus::notThatDevice,
                 tr("%1: the device answering from this address is %2, not serial number %3; nothing was sent.")
                     .arg(request.address, described(devices), RecordWriter::visibleText(request.expectedSerial)));
            return;
        }
        if (!request.expectedMac.isEmpty() && AddressPlan::comparableMac(devices.first().macAddress) != request.expectedMac) {
            fail(ExitStatus::notThatDevice,
                 tr("%1: the device answering from this address is %2, not the one the search found there; nothing was sent.")
                     .arg(request.address, described(devices)));
            return;
        }
    }
    if (!devices.isEmpty())
        checkedDevice = devices.first();
    orvelDevs->sendConfigGet(request.address, ++orvelRequest);
}

void SetupCommand::onSettingsArrived(quint64 answered, const JsonData &data)
{
    if (done || answered != orvelRequest)
        return;
    if (request.command == CliRequest::Command::Get) {
        // In the order a person reads them; the device's texts escaped as JSON needs.
        const QByteArray settings = "{\"ipMode\":" + QByteArray::number(data.ipMode)
            + ",\"address\":" + RecordWriter::jsonString(data.address)
            + ",\"netmask\":" + RecordWriter::jsonString(data.netmask)
            + ",\"gateway\":" + RecordWriter::jsonString(data.gateway) + '}';
        succeed(QString::fromUtf8(settings));
        return;
    }

    reported = data;
    // The settings go to the address the device reports, read as the
    // address rules read it: the connection must not take 010 for octal.
    const QString canonical = AddressRules::canonical(data.address);
    writeAddress = canonical.isNull() ? data.address : canonical;
    // A device that reports no address cannot be written; the connection
    // says so itself.
    if (!request.checkAddress || writeAddress == request.address || data.address.isEmpty()) {
        writeSettings();
        return;
    }
    // Another address than the one checked: whoever answers there gets the
    // write, so it is checked the same way before a byte goes out.
    if (canonical.isNull()) {
        fail(ExitStatus::notThatDevice,
             tr("%1: the device reports \"%2\" as its address, which is not an IPv4 address; nothing was written.")
                 .arg(request.address, RecordWriter::visibleText(data.address)));
        return;
    }
    listenAt(writeAddress, &SetupCommand::onReportedAddressChecked);
}

void SetupCommand::onReportedAddressChecked()
{
    const QList<BaseDeviceInfo> devices = devicesIn(answeredAtAddress, writeAddress);
    if (devices.size() > 1) {
        fail(ExitStatus::notThatDevice,
             tr("%1: the device reports %2 as its address, and %3 devices answer from there: %4. Give the others new "
                "addresses first; nothing was written.")
                 .arg(request.address, writeAddress)
                 .arg(devices.size())
                 .arg(described(devices)));
        return;
    }
    if (devices.size() == 1 && checkedDevice && AddressConflicts::distinct(*checkedDevice, devices.first())) {
        fail(ExitStatus::notThatDevice,
             tr("%1: the device reports %2 as its address, where another device answers: %3; nothing was written.")
                 .arg(request.address, writeAddress, described(devices)));
        return;
    }
    writeSettings();
}

void SetupCommand::writeSettings()
{
    // Built as the settings dialog builds it from the same answer: the
    // editors hold what the device reported, the new values replace them.
    auto config = QSharedPointer<OrvelDevsConfig>::create();
    config->deviceAddress = writeAddress;
    if (request.automatic) {
        config->ipMode = 1;
        config->ipAddress = AddressRules::editorText(reported.address);
        config->subnetMask = AddressRules::editorText(reported.netmask);
        config->gateway = AddressRules::editorText(reported.gateway);
    } else {
        config->ipMode = 0;
        config->ipAddress = typedAddress(request.ipAddress);
        config->subnetMask = typedAddress(request.subnetMask);
        config->gateway = typedAddress(request.gateway);
    }
    orvelDevs->sendConfigSet(config, ++orvelRequest);
}

void SetupCommand::onOrvelDevsApplied(quint64 answered, const QString &status)
{
    if (done || answered != orvelRequest)
        return;
    if (status == QLatin1String(OrvelDevsOutcome::success) && writeAddress != request.address)
        // Said where the settings went: the device answered there too.
        succeed(tr("%1: settings applied at %2, the address the device reports, status: %3; the device reboots.")
                    .arg(request.address, writeAddress, status));
    else if (status == QLatin1String(OrvelDevsOutcome::success))
        succeed(tr("%1: settings applied, status: %2; the device reboots.").arg(request.address, status));
    else
        fail(ExitStatus::deviceError, tr("%1: settings not applied, status: %2").arg(request.address, status));
}

void SetupCommand::onOrvelDevsFailed(quint64 failed, OrvelDevsWorker::Failure reason, const QString &message)
{
    if (done || failed != orvelRequest)
        return;
    using Failure = OrvelDevsWorker::Failure;
    const bool deviceAnswered = reason == Failure::BadAnswer || reason == Failure::Refused;
    // Shown as it came, but no control character of a device's text reaches
    // the terminal.
    QString line = RecordWriter::visibleText(message);
    if (line.isEmpty()) {
        line = reason == Failure::BadAnswer ? tr("%1: the device answered another request").arg(request.address)
                                            : tr("%1: the connection closed before the device answered").arg(request.address);
    }
    fail(deviceAnswered ? ExitStatus::deviceError : ExitStatus::nothing, line);
}

void SetupCommand::succeed(const QString &line)
{
    done = true;
    if (confirmationTimer)
        confirmationTimer->stop();
    if (!reportsOnly)
        Console::outLine(line);
    emit ended(ExitStatus::success, line);
    emit finished(ExitStatus::success);
}

void SetupCommand::fail(int exitStatus, const QString &line)
{
    done = true;
    if (confirmationTimer)
        confirmationTimer->stop();
    if (!reportsOnly)
        Console::errLine(line);
    emit ended(exitStatus, line);
    emit finished(exitStatus);
}
