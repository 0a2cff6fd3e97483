#pragma once

#include "basedeviceworker.h"
#include "jsondata.h"

#include <atomic>
#include <optional>

class QTcpSocket;

// OrvelDevs devices: discovery by UDP broadcast with an additive checksum, and
// reading and writing network settings by JSON-RPC over TCP.
class OrvelDevsWorker : public BaseDeviceWorker
{
    Q_OBJECT

public:
    // Why the last request ended without the answer it asked for; set before
    // errorOccurred or tcpError is emitted, for callers that act on the kind.
    enum class Failure {
        None,
        NoConnection,    // the connection could not be made
        NoAnswer,        // no answer in time
        ConnectionLost,  // the connection failed before an answer came
        BadAnswer,       // an answer that is not a JSON object
        Refused,         // the device answered with an error
    };
    Failure lastFailure() const { return failure; }

    // Read by the controller on the main thread while a request may be pending.
    bool isAwaitingReply() const { return awaitingReply.load(); }

signals:
    void jsonArrived(JsonData data);
    void tcpError();
    // Exactly one of these ends each config.get sent by sendConfigGet, named
    // by the caller's number, so a caller never takes another one's answer.
    void configGetAnswered(quint64 request, JsonData data);
    void configGetFailed(quint64 request);

private slots:
    void processIncomingDatagram(const QNetworkDatagram &data) override;
    void Start() override;
    void Stop() override;
    void SetNewParams(ConfigPtr config) override;
    void onReadyReadTcp();

public slots:
    void JsonSendGet(QString ip);
    void sendConfigGet(QString ip, quint64 request);

private:
    // Connects and sends one request; its number, or 0 (error reported as
    // `connectionError`, a text marked for translation, and the socket's
    // text) when no connection came.
    quint64 sendRequest(const QString &host, const QByteArray &request, const char *connectionError,
                        std::optional<quint64> configGet = std::nullopt);
    quint64 beginRequest();
    void endConfigGet();
    bool connectTo(const QString &host);
    void onTcpSocketError();
    void onConfigGetTimeout(quint64 request);
    void onConfigSetTimeout(quint64 request);

    QTcpSocket *tcpSocket = nullptr;
    std::atomic<bool> awaitingReply{false};
    Failure failure = Failure::None;
    quint64 currentRequest = 0;  // numbers the requests, so a time-out knows its own
    std::optional<quint64> openConfigGet;  // the caller's number of the config.get not ended yet
};
