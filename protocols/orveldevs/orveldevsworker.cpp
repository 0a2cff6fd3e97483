#include "orveldevs/orveldevsworker.h"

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
constexpr qsizetype nameOffset = 19;
}

// The settings service: one JSON-RPC 2.0 text per request, answers found by
// their id marker alone (no space after the colon).
namespace Rpc {
constexpr quint16 port = 2353;
constexpr int connectTimeoutMs = 1000;
// Precise timers: a coarse one may fire up to 5 % early and cut off an answer
// that came in time.
constexpr int configGetTimeoutMs = 3000;
constexpr int configSetTimeoutMs = 5000;
const QByteArray configGetRequest = QByteArrayLiteral(
    R"({"jsonrpc": "2.0", "method": "config.get", "params": ["inet_ipmode", "inet_address", "inet_netmask", "inet_gateway"], "id": 4858})");
constexpr char configSetRequest[] =
    R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":%1, "inet_address":"%2", "inet_netmask":"%3", "inet_gateway":"%4"}, "id": 8796})";
const QByteArray rebootRequest = QByteArrayLiteral(R"({"jsonrpc": "2.0", "method": "reboot", "params": null, "id": 1257})");
const QByteArray configGetMarker = QByteArrayLiteral(R"("id":4858)");
const QByteArray configSetMarker = QByteArrayLiteral(R"("id":8796)");
}

QString firmwareText(quint32 firmware, quint8 formatFlag)
{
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

    const qint8 declaredLength = qint8(payload.at(Reply::lengthField));
    if (declaredLength < Reply::commandCheckedBelow
        && quint8(payload.at(Reply::commandOffset)) != Reply::discoveryCommand)
        return;
    // A length beyond the datagram means the reply was cut short, so its
    // checksum cannot be tested at all: drop it rather than trust it.
    if (declaredLength > Reply::length)
        return;
    if (declaredLength > 0) {
        quint8 sum = 0;
        for (qsizetype i = 0; i < declaredLength; ++i)
            sum = quint8(sum + quint8(payload.at(i)));
        if (sum != 0)
            return;
    }

    const quint8 formatFlag = quint8(payload.at(Reply::lengthField)) > Reply::formatFlagPresentAbove
                                  ? quint8(payload.at(Reply::formatFlagOffset))
                                  : 0;

    BaseDeviceInfo info;
    info.deviceType = DeviceType::OrvelDevs;
    info.name = ReplyFields::zeroTerminatedText(payload, Reply::nameOffset);
    info.ipAddress = ReplyFields::senderIPv4(data.senderAddress());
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

void OrvelDevsWorker::SetNewParams(ConfigPtr config)
{
    const QSharedPointer<OrvelDevsConfig> settings = qSharedPointerDynamicCast<OrvelDevsConfig>(config);
    if (!settings)
        return;

    // The three texts come from the address editors: digits and dots only.
    const QString request = QString::fromLatin1(Rpc::configSetRequest)
                                .arg(QString::number(settings->ipMode), settings->ipAddress,
                                     settings->subnetMask, settings->gateway);
    const quint64 id = sendRequest(settings->deviceAddress, request.toUtf8(), QT_TR_NOOP("Connection error : "));
    if (!id)
        return;
    QTimer::singleShot(Rpc::configSetTimeoutMs, Qt::PreciseTimer, this, [this, id] { onConfigSetTimeout(id); });
    qDebug() << "Configuration update request sent to" << settings->deviceAddress;
}

void OrvelDevsWorker::JsonSendGet(QString ip)
{
    sendConfigGet(ip, 0);
}

void OrvelDevsWorker::sendConfigGet(QString ip, quint64 request)
{
    const quint64 id = sendRequest(ip, Rpc::configGetRequest, QT_TR_NOOP("Connection error:"), request);
    if (!id) {
        endConfigGet();
        emit tcpError();
        return;
    }
    QTimer::singleShot(Rpc::configGetTimeoutMs, Qt::PreciseTimer, this, [this, id] { onConfigGetTimeout(id); });
    qInfo() << "Config.get request sent to" << ip << ". Waiting for response in readyRead...";
}

quint64 OrvelDevsWorker::sendRequest(const QString &host, const QByteArray &request, const char *connectionError,
                                     std::optional<quint64> configGet)
{
    const quint64 id = beginRequest();
    // Open before connecting: a socket error during the attempt ends it.
    openConfigGet = configGet;
    if (!connectTo(host)) {
        awaitingReply = false;
        failure = Failure::NoConnection;
        // The log reads the same in every language; the box speaks the user's.
        const QString reason = tcpSocket->errorString();
        qWarning() << QString(QLatin1String(connectionError) + reason);
        emit errorOccurred(tr(connectionError) + reason);
        return 0;
    }
    tcpSocket->write(request);
    tcpSocket->flush();
    awaitingReply = true;
    return id;
}

quint64 OrvelDevsWorker::beginRequest()
{
    if (!tcpSocket) {
        tcpSocket = new QTcpSocket(this);
        tcpSocket->setProxy(QNetworkProxy::NoProxy);
        connect(tcpSocket, &QTcpSocket::readyRead, this, &OrvelDevsWorker::onReadyReadTcp);
        connect(tcpSocket, &QTcpSocket::errorOccurred, this, &OrvelDevsWorker::onTcpSocketError);
    }
    if (tcpSocket->state() != QAbstractSocket::UnconnectedState)
        tcpSocket->abort();
    failure = Failure::None;
    // A config.get that this request replaces gets no answer any more.
    endConfigGet();
    // Time-outs of older requests see a newer number and let go.
    return ++currentRequest;
}

void OrvelDevsWorker::endConfigGet()
{
    if (!openConfigGet)
        return;
    const quint64 request = *openConfigGet;
    openConfigGet.reset();
    emit configGetFailed(request);
}

bool OrvelDevsWorker::connectTo(const QString &host)
{
    tcpSocket->connectToHost(host, Rpc::port, QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
    return tcpSocket->waitForConnected(Rpc::connectTimeoutMs);
}

void OrvelDevsWorker::onReadyReadTcp()
{
    const QByteArray answer = tcpSocket->readAll();
    if (answer.isEmpty())
        return;

    if (answer.contains(Rpc::configGetMarker)) {
        const QJsonDocument document = QJsonDocument::fromJson(answer);
        if (document.isNull() || !document.isObject()) {
            awaitingReply = false;
            failure = Failure::BadAnswer;
            emit errorOccurred(tr("Invalid response from device (JSON parse error)."));
            endConfigGet();
            emit tcpError();
            tcpSocket->disconnectFromHost();
            return;
        }
        const QJsonObject result = document.object().value(QLatin1String("result")).toObject();
        qInfo() << "Received config.get response.";
        JsonData data;
        data.ipMode = result.value(QLatin1String("inet_ipmode")).toInt(0);
        data.address = result.value(QLatin1String("inet_address")).toString();
        data.netmask = result.value(QLatin1String("inet_netmask")).toString();
        data.gateway = result.value(QLatin1String("inet_gateway")).toString();
        emit jsonArrived(data);
        if (openConfigGet) {
            emit configGetAnswered(*openConfigGet, data);
            openConfigGet.reset();
        }
        tcpSocket->disconnectFromHost();
        awaitingReply = false;
        return;
    }

    if (answer.contains(Rpc::configSetMarker)) {
        const QJsonObject reply = QJsonDocument::fromJson(answer).object();
        if (reply.contains(QLatin1String("error"))) {
            const QJsonObject error = reply.value(QLatin1String("error")).toObject();
            const int code = error.value(QLatin1String("code")).toInt(0);
            const QString message = error.value(QLatin1String("message")).toString();
            qWarning() << "Config.set error :" << code << message;
            failure = Failure::Refused;
            emit errorOccurred(tr("Configuration error: %1").arg(message));
            awaitingReply = false;
            tcpSocket->disconnectFromHost();
            return;
        }
        const QString status = reply.value(QLatin1String("result")) == QJsonValue(true) ? QStringLiteral("Success")
                                                                                          : QStringLiteral("Failed");
        qInfo() << "Settings accepted (config.set). Sending reboot command...";
        tcpSocket->write(Rpc::rebootRequest);
        tcpSocket->flush();
        tcpSocket->disconnectFromHost();
        awaitingReply = false;
        emit settingsApplied(status);
    }
    // Anything else is not an answer we know; the request's time-out follows.
}

void OrvelDevsWorker::onTcpSocketError()
{
    qDebug() << "Socket Error:" << tcpSocket->errorString();
    awaitingReply = false;
    failure = Failure::ConnectionLost;
    endConfigGet();
    emit tcpError();
}

void OrvelDevsWorker::onConfigGetTimeout(quint64 request)
{
    if (request != currentRequest || !awaitingReply)
        return;
    qWarning() << "Timeout: device did not respond within 3 seconds.";
    tcpSocket->abort();
    awaitingReply = false;
    failure = Failure::NoAnswer;
    emit errorOccurred(tr("Device did not respond to parameter request."));
    endConfigGet();
    emit tcpError();
}

void OrvelDevsWorker::onConfigSetTimeout(quint64 request)
{
    if (request != currentRequest || !awaitingReply)
        return;
    qWarning() << "Timeout: device did not respond within 5 seconds.";
    tcpSocket->abort();
    awaitingReply = false;
    failure = Failure::NoAnswer;
    emit errorOccurred(tr("Device failed to respond to parameter changes."));
}
