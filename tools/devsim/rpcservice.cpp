#include "rpcservice.h"

#include "outbox.h"
#include "replies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <sys/socket.h>

namespace {

constexpr int parseErrorCode = -32700;
constexpr int methodNotFoundCode = -32601;
constexpr int invalidParamsCode = -32602;
// The three codes above are predefined by JSON-RPC 2.0; this one lies in the range it leaves to
// the server.
constexpr int rejectedCode = -32000;
constexpr char rejectedMessage[] = "Settings rejected by device";

// Where a complete JSON object ends in buf (one past its closing brace),
// 0 when more bytes are needed, -1 when buf does not begin with an object.
qsizetype objectEnd(const QByteArray &buf)
{
    // Leading blanks count towards the returned end, so the caller removes them together with the
    // object.
    qsizetype i = 0;
    while (i < buf.size() && (buf[i] == ' ' || buf[i] == '\t' || buf[i] == '\r' || buf[i] == '\n'))
        ++i;
    if (i == buf.size())
        return 0;
    if (buf[i] != '{')
        return -1;
    // Braces and brackets share one counter and are not matched by kind. For {"a":[1]} the depth
    // runs 1, 2, 1, 0 and the result is 9. A text like {"a":1] also ends at depth 0 and is left
    // for the JSON parser to refuse.
    int depth = 0;
    bool inString = false;
    for (; i < buf.size(); ++i) {
        const char c = buf[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string. When the backslash is
            // the last byte received, the loop ends and 0 is returned; the next call scans again
            // from the start, so no state is lost between reads.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return i + 1;
        }
    }
    return 0;
}

QByteArray compact(const QJsonValue &value)
{
    // A document holds only arrays and objects, so the value travels in one.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Cuts off the brackets of the helper array: [7] becomes 7 and ["a"] becomes "a".
    return wrapped.mid(1, wrapped.size() - 2);
}

// body is one member without outer braces, such as "result":true, which gives
// {"jsonrpc":"2.0","result":true,"id":7}. The id has to stay last, because sendAnswer() finds its
// split point by the last "id" in the text.
QByteArray answerText(const QByteArray &body, const QJsonValue &id, bool idSpace)
{
    return QByteArray("{\"jsonrpc\":\"2.0\",") + body + (idSpace ? ",\"id\": " : ",\"id\":") + compact(id) + '}';
}

QByteArray errorBody(int code, const char *message)
{
    // The message passes through compact() to get its quotes and any escapes it needs.
    return QByteArray("\"error\":{\"code\":") + QByteArray::number(code) + ",\"message\":" + compact(QLatin1String(message))
           + '}';
}

// The result is a bit to be tested against the fault masks, so each fault can be set for some
// methods and not for others. Names that match nothing, the empty one included, share RpcOther.
unsigned methodFlag(const QString &method)
{
    if (method == QLatin1String("config.get"))
        return RpcConfigGet;
    if (method == QLatin1String("config.set"))
        return RpcConfigSet;
    if (method == QLatin1String("reboot"))
        return RpcReboot;
    return RpcOther;
}

// abort() on its own closes with FIN once every byte was read; a reset needs
// a zero linger time.
void resetConnection(QTcpSocket *socket)
{
    const linger immediate{1, 0};
    // Must come before abort(), which closes the descriptor the option is set on.
    setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &immediate, sizeof immediate);
    socket->abort();
}

} // namespace

// Keeps the pointer, not a copy: the list must outlive the service, and a device must keep its
// index while a server or socket refers to it.
RpcService::RpcService(QList<Device> *devices, QObject *parent) : QObject(parent), devices(devices) {}

bool RpcService::listen(QString *error)
{
    for (int index = 0; index < devices->size(); ++index) {
        if (!listenFor(index, error))
            return false;
    }
    return true;
}

bool RpcService::listenFor(int deviceIndex, QString *error)
{
    const Device &device = devices->at(deviceIndex);
    if (device.family != Family::OrvelDevs || device.faults.noRpc)
        return true;
    QList<QHostAddress> listening;
    for (QTcpServer *server : deviceOfServer.keys())
        listening.append(server->serverAddress());
    QList<QHostAddress> addresses{device.address};
    if (!device.reportedAddress.isNull() && device.reportedAddress != device.address)
        addresses.append(device.reportedAddress);
    for (const QHostAddress &address : addresses) {
        // A shared address connects to the device that had it first.
        if (device.sharesAddress && listening.contains(address))
            continue;
        listening.append(address);
        auto *server = new QTcpServer(this);
        if (!server->listen(address, Wire::orvelRpcPort)) {
            *error = QStringLiteral("cannot listen on %1:%2: %3")
                         .arg(address.toString())
                         .arg(Wire::orvelRpcPort)
                         .arg(server->errorString());
            delete server;
            return false;
        }
        deviceOfServer.insert(server, deviceIndex);
        connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
    }
    return true;
}

void RpcService::closeFor(int deviceIndex)
{
    for (auto it = deviceOfServer.begin(); it != deviceOfServer.end();) {
        if (it.value() != deviceIndex) {
            ++it;
            continue;
        }
        QTcpServer *server = it.key();
        it = deviceOfServer.erase(it);
        server->close();
        server->deleteLater();
    }
}

void RpcService::accept(QTcpServer *server)
{
    const int index = deviceOfServer.value(server);
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        printLine("connection " + socket->localAddress().toString().toUtf8() + " from "
                  + socket->peerAddress().toString().toUtf8() + ':' + QByteArray::number(socket->peerPort()));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, index] { readRequests(socket, index); });
        // deleteLater() matters here: a reset or a reboot can disconnect the socket while
        // readRequests() is still using it and its buffer. The entry in pending goes only when the
        // socket is really destroyed.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this, socket] { pending.remove(socket); });
    }
}

void RpcService::readRequests(QTcpSocket *socket, int deviceIndex)
{
    QByteArray &buffer = pending[socket];
    buffer += socket->readAll();
    for (;;) {
        // TCP keeps no message borders. One read may bring half an object, which stays in the
        // buffer for the next call, or two objects, which are handled in order by two rounds of
        // this loop.
        const qsizetype end = objectEnd(buffer);
        if (end == 0)
            return;
        // Bytes that cannot start an object are one bad request as a whole.
        const QByteArray text = end < 0 ? buffer : buffer.left(end);
        // Taken out before handling, so the next round starts at the following request; text keeps
        // its own bytes.
        buffer.remove(0, end < 0 ? buffer.size() : end);
        if (!handleRequest(socket, deviceIndex, text))
            return;
    }
}

bool RpcService::handleRequest(QTcpSocket *socket, int deviceIndex, const QByteArray &text)
{
    Device &device = (*devices)[deviceIndex];
    const Faults &faults = device.faults;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    const QJsonObject request = document.object();
    const QString method = request.value(QLatin1String("method")).toString();
    const QJsonValue id = request.value(QLatin1String("id"));
    const unsigned flag = document.isObject() ? methodFlag(method) : RpcOther;

    QStringList applied;
    const auto faulty = [&](unsigned mask, const char *name) {
        if (!(mask & flag))
            return false;
        applied << QLatin1String(name);
        return true;
    };
    const bool reset = faulty(faults.rpcReset, "rpc-reset");
    const bool silent = !reset && faulty(faults.rpcSilent, "rpc-silent");

    QByteArray line = "rpc " + socket->localAddress().toString().toUtf8() + ' '
                      + (document.isObject() ? method.toUtf8() : QByteArray("(not-json)")) + " from "
                      + socket->peerAddress().toString().toUtf8() + ':' + QByteArray::number(socket->peerPort());
    if (!applied.isEmpty())
        line += " [" + applied.join(QLatin1Char('+')).toUtf8() + ']';
    printLine(line + ": " + Wire::escaped(text));

    if (reset) {
        resetConnection(socket);
        return false;
    }
    if (silent)
        return true;

    const bool idSpace = faulty(faults.rpcIdSpace, "rpc-id-space");
    QByteArray answer;
    bool rebooting = false;
    if (!document.isObject()) {
        answer = answerText(errorBody(parseErrorCode, "Parse error"), QJsonValue::Null, idSpace);
    } else if (faulty(faults.rpcGarbage, "rpc-garbage")) {
        // Carries the marker, so a client that looks for it must then fail to parse.
        answer = Wire::garbage(16, quint32(device.address.toIPv4Address())) + " \"id\":" + compact(id) + " ]]";
    } else if (faulty(faults.rpcErrorBare, "rpc-error-bare")) {
        answer = answerText("\"error\":{}", id, idSpace);
    } else if (faulty(faults.rpcError, "rpc-error")) {
        answer = answerText(errorBody(rejectedCode, rejectedMessage), id, idSpace);
    } else if (faulty(faults.rpcFalse, "rpc-false")) {
        answer = answerText("\"result\":false", id, idSpace);
    } else if (flag == RpcConfigGet) {
        QJsonObject result{{QStringLiteral("inet_ipmode"), device.settings.ipMode},
                           {QStringLiteral("inet_address"), device.settings.address},
                           {QStringLiteral("inet_netmask"), device.settings.netmask},
                           {QStringLiteral("inet_gateway"), device.settings.gateway}};
        if (faulty(faults.rpcBig, "rpc-big"))
            result.insert(QStringLiteral("padding"), QString(qsizetype(faults.rpcBigBytes), QLatin1Char('x')));
        answer = answerText("\"result\":" + QJsonDocument(result).toJson(QJsonDocument::Compact), id, idSpace);
    } else if (flag == RpcConfigSet) {
        const QJsonObject params = request.value(QLatin1String("params")).toObject();
        const QJsonValue mode = params.value(QLatin1String("inet_ipmode"));
        const QJsonValue address = params.value(QLatin1String("inet_address"));
        const QJsonValue netmask = params.value(QLatin1String("inet_netmask"));
        const QJsonValue gateway = params.value(QLatin1String("inet_gateway"));
        if (!mode.isDouble() || !address.isString() || !netmask.isString() || !gateway.isString()) {
            answer = answerText(errorBody(invalidParamsCode, "Invalid params"), id, idSpace);
        } else {
            device.settings = NetworkSettings{mode.toInt(), address.toString(), netmask.toString(), gateway.toString()};
            printLine("settings " + device.address.toString().toUtf8() + " ipmode="
                      + QByteArray::number(device.settings.ipMode) + " address=" + device.settings.address.toUtf8()
                      + " netmask=" + device.settings.netmask.toUtf8() + " gateway=" + device.settings.gateway.toUtf8());
            answer = answerText("\"result\":true", id, idSpace);
        }
    } else if (flag == RpcReboot) {
        answer = answerText("\"result\":true", id, idSpace);
        rebooting = true;
    } else {
        answer = answerText(errorBody(methodNotFoundCode, "Method not found"), id, idSpace);
    }
    // A device that reboots drops its connections.
    sendAnswer(socket, faults, flag, answer, flag == RpcReboot);
    if (rebooting && device.restartMs >= 0 && onReboot)
        onReboot(deviceIndex);
    return true;
}

void RpcService::sendAnswer(QTcpSocket *socket, const Faults &faults, unsigned method, const QByteArray &answer,
                            bool closeAfter)
{
    // The delay holds up this answer only. A request that follows on the same connection may be
    // answered first.
    const int delay = (faults.rpcLate & method) ? faults.rpcLateMs : 0;
    qsizetype cut = -1;
    // For {"jsonrpc":"2.0","result":true,"id":7}, 38 bytes long, the marker is at 31. Marker-first
    // cuts at 37 and keeps back only the brace; marker-second cuts at 31 and keeps back "id":7}.
    // If both are set, marker-first wins.
    const qsizetype marker = answer.lastIndexOf("\"id\"");
    if (faults.rpcSplitMarkerFirst & method)
        cut = answer.size() - 1;  // the marker is whole, the closing brace still missing
    else if (faults.rpcSplitMarkerSecond & method)
        cut = marker;
    const QByteArray first = cut < 0 ? answer : answer.left(cut);
    const QByteArray second = cut < 0 ? QByteArray() : answer.mid(cut);
    // Copied, like all that the lambdas capture, because they may run after this call, when the
    // device may have changed.
    const int gap = faults.rpcSplitGapMs;

    // Precise timers: a coarse one may be off by 5 %, and a client's time-out
    // test needs an answer that is as late as asked.
    QPointer<QTcpSocket> target(socket);
    // disconnectFromHost() still sends what is waiting to be written, so the answer is not cut
    // short by the close.
    const auto finish = [target, closeAfter] {
        if (target && closeAfter)
            target->disconnectFromHost();
    };
    const auto writeFirst = [=] {
        if (!target)
            return;
        target->write(first);
        // Pushes the first piece out now; otherwise both pieces could leave together from Qt's
        // write buffer.
        target->flush();
        if (second.isEmpty()) {
            finish();
            return;
        }
        // With the socket as context the timer is dropped when the socket dies, so the lambda
        // needs no check of its own.
        QTimer::singleShot(gap, Qt::PreciseTimer, target, [=] {
            target->write(second);
            target->flush();
            finish();
        });
    };
    if (delay > 0)
        QTimer::singleShot(delay, Qt::PreciseTimer, socket, writeFirst);
    else
        writeFirst();
}
