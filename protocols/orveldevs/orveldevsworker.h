#pragma once

#include "basedeviceworker.h"
#include "jsondata.h"

#include <atomic>
#include <optional>

class QTcpSocket;

// OrvelDevs devices: discovery by UDP broadcast with an additive checksum, and
// reading and writing network settings by JSON-RPC over TCP.
//
// Requests are numbered by their callers: exactly one answered or failed
// signal ends each one and names it, so a caller never takes another one's
// outcome. JsonSendGet and SetNewParams send requests numbered 0; jsonArrived,
// tcpError, errorOccurred and settingsApplied follow from the outcomes.
class OrvelDevsWorker : public BaseDeviceWorker
{
    Q_OBJECT

public:
    // Why a request ended without the answer it asked for.
    enum class Failure {
        NoConnection,    // the connection could not be made
        NoAnswer,        // no answer in time
        ConnectionLost,  // the connection failed before an answer came
        BadAnswer,       // not a JSON object, or the answer to the other kind of request
        Refused,         // the device answered with an error
        Replaced,        // a newer request took the connection before the answer came
    };
    Q_ENUM(Failure)

    OrvelDevsWorker();

    // Read by the controller on the main thread while a request may be pending.
    bool isAwaitingReply() const { return awaitingReply.load(); }

signals:
    void jsonArrived(JsonData data);
    void tcpError();
    // An answer names the request of its own kind that it ends; 0 when none
    // of that kind was waiting. `message` is for the user; it is empty when
    // no one is told (a lost connection, a replaced request).
    void configGetAnswered(quint64 request, JsonData data);
    void configGetFailed(quint64 request, OrvelDevsWorker::Failure reason, QString message);
    void configSetAnswered(quint64 request, QString status);
    void configSetFailed(quint64 request, OrvelDevsWorker::Failure reason, QString message);

private slots:
    void processIncomingDatagram(const QNetworkDatagram &data) override;
    void Start() override;
    void Stop() override;
    void SetNewParams(ConfigPtr config) override;
    void onReadyReadTcp();

public slots:
    void JsonSendGet(QString ip);
    void sendConfigGet(QString ip, quint64 request);
    // A handle without OrvelDevs settings sends nothing and ends nothing.
    void sendConfigSet(ConfigPtr config, quint64 request);

private:
    enum class Kind { Get, Set };
    struct Pending
    {
        Kind kind;
        quint64 caller;  // the caller's number
        quint64 id;      // the worker's own, so a time-out knows its request
    };

    // Connects and sends one request; its id, or 0 (error reported as
    // `connectionError`, a text marked for translation, and the socket's
    // text) when no connection came.
    quint64 sendRequest(Kind kind, quint64 caller, const QString &host, const QByteArray &request,
                        const char *connectionError);
    bool connectTo(const QString &host);
    // Ends the waiting request, if any, with `reason`.
    void endRequest(Failure reason, const QString &message = QString());
    // An answer of `kind` ends the waiting request: the caller's number when
    // it is of that kind, else 0 (one of the other kind ends as a bad answer).
    quint64 answeredRequest(Kind kind);
    void onTcpSocketError();
    void onAnswerTimeout(quint64 id);

    QTcpSocket *tcpSocket = nullptr;
    std::atomic<bool> awaitingReply{false};
    std::optional<Pending> pending;  // from sending until its outcome
    bool connecting = false;         // a socket error now fails the connection, not a request
    quint64 lastId = 0;
};
