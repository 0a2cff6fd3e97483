#include "orveldevs/orveldevsworker.h"

#include "addressrules.h"
#include "orveldevs/orveldevsoutcome.h"
#include "replyfields.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <QStringBuilder>

namespace {

constexpr quint16 discoveryPort = 23;
// ff: first byte, 04: length, 02: command, fb: checksum (the four add up to 0).
constexpr char probeHex[] = "ff0402fb";

namespace Reply {
constexpr qsizetype length = 84;
constexpr qsizetype lengthField = 1;  // N: signed for the checks, unsigned for the flag
constexpr qsizetype commandOffset = 2;
constexpr quint8 discoveryCommand = 0x02;
constexpr qint8 commandCheckedBelow = 4;  // a shorter N must carry the command code
constexpr qsizetype formatFlagOffset = 3;
constexpr quint8 formatFlagPresentAbove = 4;  // unsigned N beyond this carries the flag
constexpr quint8 hexFirmwareFlag = 1;
constexpr qsizetype serialOffset = 4;
constexpr qsizetype macOffset = 9;
constexpr qsizetype macLength = 6;
constexpr qsizetype firmwareOffset = 15;  // 32-bit little-endian
// The name takes the rest of the datagram, up to its first zero byte.
constexpr qsizetype nameOffset = 19;
}

// The settings service: one JSON-RPC 2.0 text per request, answers found by
// their id marker alone (no space after the colon).
namespace Rpc {
constexpr quint16 port = 2353;
// The wait for a connection blocks the worker's thread for up to this long; the answer times below
// start only after it.
constexpr int connectTimeoutMs = 1000;
// Precise timers: a coarse one may fire up to 5 % early and cut off an answer
// that came in time.
constexpr int configGetTimeoutMs = 3000;
constexpr int configSetTimeoutMs = 5000;
const QByteArray configGetRequest = QByteArrayLiteral(
    R"({"jsonrpc": "2.0", "method": "config.get", "params": ["inet_ipmode", "inet_address", "inet_netmask", "inet_gateway"], "id": 4858})");
// %1 stands without quotes because the mode is sent as a JSON number; the other three are JSON
// strings.
constexpr char configSetRequest[] =
    R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":%1, "inet_address":"%2", "inet_netmask":"%3", "inet_gateway":"%4"}, "id": 8796})";
// No marker exists for this id, so an answer to the reboot would be ignored.
const QByteArray rebootRequest = QByteArrayLiteral(R"({"jsonrpc": "2.0", "method": "reboot", "params": null, "id": 1257})");
// The two markers repeat the ids in the request texts above, so an id has to be changed in both
// places.
const QByteArray configGetMarker = QByteArrayLiteral(R"("id":4858)");
const QByteArray configSetMarker = QByteArrayLiteral(R"("id":8796)");
}

QString firmwareText(quint32 firmware, quint8 formatFlag)
{
    // The halves are printed in hexadecimal without padding: 0x00010023 gives "1.23" with the flag
    // and the plain decimal 65571 without it.
    if (formatFlag == Reply::hexFirmwareFlag)
        return QString::number(firmware >> 16, 16) % u'.' % QString::number(firmware & 0xFFFF, 16);
    return QString::number(firmware);
}

} // namespace

void OrvelDevsWorker::Start()
{
    openSockets();
    sendBroadcast(QByteArray::fromHex(probeHex), discoveryPort);
}

// Re-declared only so the family's slots all appear in its own meta-object.
void OrvelDevsWorker::Stop()
{
    BaseDeviceWorker::Stop();
}

void OrvelDevsWorker::processIncomingDatagram(const QNetworkDatagram &data)
{
    const QByteArray payload = data.data();
    if (payload.size() != Reply::length)
        return;

    // Read as signed, a byte of 0x80 or more is negative: such a reply must carry the command
    // code, and the sum below is not taken. With exactly 4 the command is not compared, but the
    // sum is.
    const qint8 declaredLength = qint8(payload.at(Reply::lengthField));
    if (declaredLength < Reply::commandCheckedBelow
        && quint8(payload.at(Reply::commandOffset)) != Reply::discoveryCommand)
        return;
    // A length beyond the datagram means the reply was cut short, so its
    // checksum cannot be tested at all: drop it rather than trust it.
    if (declaredLength > Reply::length)
        return;
    if (declaredLength > 0) {
        // The sum wraps at 256 and includes the checksum byte itself: ff + 04 + 02 + fb = 0x200,
        // which leaves 0. The earlier length test keeps the index within the 84 bytes.
        quint8 sum = 0;
        for (qsizetype i = 0; i < declaredLength; ++i)
            sum = quint8(sum + quint8(payload.at(i)));
        if (sum != 0)
            return;
    }

    // The same byte is read as unsigned here, so 0x90 counts as 144 and the flag is used, while 4
    // gives flag 0 and a decimal firmware number.
    const quint8 formatFlag = quint8(payload.at(Reply::lengthField)) > Reply::formatFlagPresentAbove
                                  ? quint8(payload.at(Reply::formatFlagOffset))
                                  : 0;

    BaseDeviceInfo info;
    info.deviceType = DeviceType::OrvelDevs;
    info.name = ReplyFields::zeroTerminatedText(payload, Reply::nameOffset);
    info.ipAddress = ReplyFields::senderIPv4(data.senderAddress());
    // One byte supplies the text, padded to eight digits: 0x2a becomes "0000002A".
    info.serialNumber =
        QString::number(quint8(payload.at(Reply::serialOffset)), 16).rightJustified(8, u'0').toUpper();
    info.firmwareVersion =
        firmwareText(qFromLittleEndian<quint32>(payload.constData() + Reply::firmwareOffset), formatFlag);
    info.macAddress =
        QString::fromLatin1(payload.mid(Reply::macOffset, Reply::macLength).toHex('-').toUpper());
    info.localAddress = ReplyFields::receivingIPv4(data);

    ReplyFields::logFound(info);
    emit dataReady(info);
}

OrvelDevsWorker::OrvelDevsWorker()
{
    // The window's signals follow from the outcomes; connected first, they
    // come before any caller's slot.
    connect(this, &OrvelDevsWorker::configGetAnswered, this,
            [this](quint64, const JsonData &data) { emit jsonArrived(data); }, Qt::DirectConnection);
    // Direct connections make the window's signals go out inside the emission of the outcome
    // itself. An empty message marks an outcome the user is not told of, so nothing follows from
    // it here.
    connect(this, &OrvelDevsWorker::configGetFailed, this,
            [this](quint64, Failure, const QString &message) {
                // Every config.get failure that the user is told of also ends
                // the waiting dialog; a lost connection ends it from the
                // socket-error handler.
                if (message.isEmpty())
                    return;
                emit errorOccurred(message);
                emit tcpError();
            },
            Qt::DirectConnection);
    connect(this, &OrvelDevsWorker::configSetAnswered, this,
            [this](quint64, const QString &status) { emit settingsApplied(status); }, Qt::DirectConnection);
    connect(this, &OrvelDevsWorker::configSetFailed, this,
            [this](quint64, Failure, const QString &message) {
                if (!message.isEmpty())
                    emit errorOccurred(message);
            },
            Qt::DirectConnection);
}

void OrvelDevsWorker::SetNewParams(ConfigPtr config)
{
    sendConfigSet(config, 0);
}

void OrvelDevsWorker::sendConfigSet(ConfigPtr config, quint64 request)
{
    // The cast gives null for an empty handle as well as for another family's settings.
    const QSharedPointer<OrvelDevsConfig> settings = qSharedPointerDynamicCast<OrvelDevsConfig>(config);
    if (!settings)
        return;

    // The three texts come from the address editors: digits and dots only.
    const QString text = QString::fromLatin1(Rpc::configSetRequest)
                             .arg(QString::number(settings->ipMode), settings->ipAddress,
                                  settings->subnetMask, settings->gateway);
    // The id is 0 when no connection came; sendRequest has then already reported the failure, so
    // no timer is started.
    const quint64 id =
        sendRequest(Kind::Set, request, settings->deviceAddress, text.toUtf8(), QT_TR_NOOP("Connection error : "));
    if (!id)
        return;
    // The timer is never cancelled. It carries the id, so when it fires after its request has
    // ended, onAnswerTimeout finds another id or none and does nothing.
    QTimer::singleShot(Rpc::configSetTimeoutMs, Qt::PreciseTimer, this, [this, id] { onAnswerTimeout(id); });
    qDebug() << "Configuration update request sent to" << settings->deviceAddress;
}

void OrvelDevsWorker::JsonSendGet(QString ip)
{
    sendConfigGet(ip, 0);
}

void OrvelDevsWorker::sendConfigGet(QString ip, quint64 request)
{
    const quint64 id = sendRequest(Kind::Get, request, ip, Rpc::configGetRequest, QT_TR_NOOP("Connection error:"));
    if (!id)
        return;
    QTimer::singleShot(Rpc::configGetTimeoutMs, Qt::PreciseTimer, this, [this, id] { onAnswerTimeout(id); });
    qInfo() << "Config.get request sent to" << ip << ". Waiting for response in readyRead...";
}

quint64 OrvelDevsWorker::sendRequest(Kind kind, quint64 caller, const QString &host, const QByteArray &request,
                                     const char *connectionError)
{
    // Created at the first request, so it belongs to the thread that request runs in; the worker
    // owns it and later requests reuse it. System proxy settings are bypassed.
    if (!tcpSocket) {
        tcpSocket = new QTcpSocket(this);
        tcpSocket->setProxy(QNetworkProxy::NoProxy);
        connect(tcpSocket, &QTcpSocket::readyRead, this, &OrvelDevsWorker::onReadyReadTcp);
        connect(tcpSocket, &QTcpSocket::errorOccurred, this, &OrvelDevsWorker::onTcpSocketError);
    }
    if (tcpSocket->state() != QAbstractSocket::UnconnectedState)
        tcpSocket->abort();
    // The old request ends before the new one is stored; the other way round, this call would end
    // the new one.
    endRequest(Failure::Replaced);

    const quint64 id = ++lastId;
    pending = Pending{kind, caller, id};
    // While this is set, onTcpSocketError leaves pending alone, so a failed attempt ends once,
    // below, as NoConnection with a message rather than silently as ConnectionLost.
    connecting = true;
    const bool connected = connectTo(host);
    connecting = false;
    if (!connected) {
        awaitingReply = false;
        // The log reads the same in every language; the box speaks the user's.
        const QString reason = tcpSocket->errorString();
        // The untranslated text goes to the log, its translation to the user.
        qWarning() << QString(QLatin1String(connectionError) + reason);
        endRequest(Failure::NoConnection, tr(connectionError) + reason);
        return 0;
    }
    tcpSocket->write(request);
    tcpSocket->flush();
    // Unless a write error during the flush has ended it already.
    awaitingReply = pending && pending->id == id;
    return id;
}

bool OrvelDevsWorker::connectTo(const QString &host)
{
    // An address is read as the address rules read it, in decimal: the
    // system's own reading takes 010 for octal and reaches another box.
    const QString address = AddressRules::canonical(host);
    tcpSocket->connectToHost(address.isNull() ? host : address, Rpc::port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return tcpSocket->waitForConnected(Rpc::connectTimeoutMs);
}

// Does nothing when no request waits, so callers need not check first. Without a message the
// outcome is silent for the user.
void OrvelDevsWorker::endRequest(Failure reason, const QString &message)
{
    if (!pending)
        return;
    // Copied and cleared before emitting: a directly connected slot may start a new request, which
    // must not be wiped out on return.
    const Pending ended = *pending;
    pending.reset();
    if (ended.kind == Kind::Get)
        emit configGetFailed(ended.caller, reason, message);
    else
        emit configSetFailed(ended.caller, reason, message);
}

quint64 OrvelDevsWorker::answeredRequest(Kind kind)
{
    // No request waits, for instance when the answer comes after its request has ended; the caller
    // then emits the outcome with number 0.
    if (!pending)
        return 0;
    if (pending->kind != kind) {
        // If a config.get answer arrives while a write waits, the write fails here first, and the
        // answer is then emitted with number 0.
        endRequest(Failure::BadAnswer);
        return 0;
    }
    const quint64 caller = pending->caller;
    pending.reset();
    return caller;
}

void OrvelDevsWorker::onReadyReadTcp()
{
    const QByteArray answer = tcpSocket->readAll();
    if (answer.isEmpty())
        return;

    if (answer.contains(Rpc::configGetMarker)) {
        const QJsonDocument document = QJsonDocument::fromJson(answer);
        // The marker is found in the raw bytes, so the text around it may still be invalid JSON.
        if (document.isNull() || !document.isObject()) {
            awaitingReply = false;
            emit configGetFailed(answeredRequest(Kind::Get), Failure::BadAnswer,
                                 tr("Invalid response from device (JSON parse error)."));
            tcpSocket->disconnectFromHost();
            return;
        }
        // A missing or mistyped result acts as an empty object, which gives mode 0 and empty texts
        // instead of a failure.
        const QJsonObject result = document.object().value(QLatin1String("result")).toObject();
        qInfo() << "Received config.get response.";
        JsonData data;
        data.ipMode = result.value(QLatin1String("inet_ipmode")).toInt(0);
        data.address = result.value(QLatin1String("inet_address")).toString();
        data.netmask = result.value(QLatin1String("inet_netmask")).toString();
        data.gateway = result.value(QLatin1String("inet_gateway")).toString();
        emit configGetAnswered(answeredRequest(Kind::Get), data);
        tcpSocket->disconnectFromHost();
        awaitingReply = false;
        return;
    }

    if (answer.contains(Rpc::configSetMarker)) {
        const QJsonObject reply = QJsonDocument::fromJson(answer).object();
        // The key alone decides, whatever its value. Without a code or message, 0 and an empty
        // text are reported.
        if (reply.contains(QLatin1String("error"))) {
            const QJsonObject error = reply.value(QLatin1String("error")).toObject();
            const int code = error.value(QLatin1String("code")).toInt(0);
            const QString message = error.value(QLatin1String("message")).toString();
            qWarning() << "Config.set error :" << code << message;
            emit configSetFailed(answeredRequest(Kind::Set), Failure::Refused,
                                 tr("Configuration error: %1").arg(message));
            awaitingReply = false;
            tcpSocket->disconnectFromHost();
            return;
        }
        // Only a JSON true counts as success; a missing result, a number or text that does not
        // parse gives the failed word.
        const QString status = QString::fromLatin1(
            reply.value(QLatin1String("result")) == QJsonValue(true) ? OrvelDevsOutcome::success : OrvelDevsOutcome::failed);
        qInfo() << "Settings accepted (config.set). Sending reboot command...";
        tcpSocket->write(Rpc::rebootRequest);
        tcpSocket->flush();
        // Unlike abort, this lets bytes still waiting to be written go out before closing, so the
        // reboot request is not lost.
        tcpSocket->disconnectFromHost();
        awaitingReply = false;
        // Emitted after the socket and flag are settled, so a slot that starts a new request at
        // once does not have it closed by the lines above.
        emit configSetAnswered(answeredRequest(Kind::Set), status);
    }
    // Anything else is not an answer we know; the request's time-out follows.
}

void OrvelDevsWorker::onTcpSocketError()
{
    qDebug() << "Socket Error:" << tcpSocket->errorString();
    // Cleared before the outcome is emitted, so the controller does not see a wait that is already
    // over.
    awaitingReply = false;
    // While connecting, the attempt itself reports the failure.
    if (!connecting)
        endRequest(Failure::ConnectionLost);
    // Sent for socket errors even when no request is waiting, as when the device closes the
    // connection after its answer.
    emit tcpError();
}

void OrvelDevsWorker::onAnswerTimeout(quint64 id)
{
    // Example: request 1 is answered and request 2 sent two seconds after it; when timer 1 fires
    // at three seconds, pending holds id 2 and is left alone.
    if (!pending || pending->id != id || !awaitingReply)
        return;
    // Read now because endRequest clears pending. The seconds in the log texts repeat the time-out
    // constants and have to follow them.
    const bool configGet = pending->kind == Kind::Get;
    if (configGet)
        qWarning() << "Timeout: device did not respond within 3 seconds.";
    else
        qWarning() << "Timeout: device did not respond within 5 seconds.";
    // Closes at once and discards unread data, so a late answer cannot be taken for that of a
    // later request.
    tcpSocket->abort();
    awaitingReply = false;
    endRequest(Failure::NoAnswer, configGet ? tr("Device did not respond to parameter request.")
                                            : tr("Device failed to respond to parameter changes."));
}
