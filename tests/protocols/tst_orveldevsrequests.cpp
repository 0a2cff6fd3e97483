/*
 * Checks which signals OrvelDevsWorker emits, and in what order, for the different ways a request
 * can end. A row of outcome_data() states whether the device listens, what it does for a method,
 * which requests are sent and the exact event list expected. outcome() starts a FakeDevice and a
 * worker, turns each signal into a line of text in one shared list, sends the requests without
 * returning to the event loop, then waits until the list equals the expected one. Worker and
 * device share that event loop, so the exchange advances only while the test waits.
 */
#include "lab.h"
#include "linkconfig.h"
#include "orveldevs/orveldevsworker.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// The OrvelDevs worker's numbered requests against a device played on
// loopback: each request ends in exactly one outcome that names it and says
// why it failed, and the window's signals follow from the outcomes as before.
// The worker runs on the test's thread, as in skelvo-cli.
namespace {

const QString loopback = QStringLiteral("127.0.0.1");

const QByteArray getAnswer = QByteArrayLiteral(
    R"({"jsonrpc":"2.0","result":{"inet_ipmode":1,"inet_address":"10.0.0.5","inet_netmask":"255.0.0.0","inet_gateway":"10.0.0.1"},"id":4858})");
const QByteArray setAnswer = QByteArrayLiteral(R"({"jsonrpc":"2.0","result":true,"id":8796})");
const QByteArray setError = QByteArrayLiteral(R"({"jsonrpc":"2.0","error":{"code":-1,"message":"No"},"id":8796})");
// The closing brace is left out, so it is no complete JSON document although it begins like an
// answer.
const QByteArray notJson = QByteArrayLiteral(R"({"jsonrpc":"2.0","id":4858)");
// Instead of an answer: the device closes the connection.
const QByteArray closes = QByteArrayLiteral("close");

using Answers = QHash<QString, QByteArray>;  // method: what the device does

// Answers each request once it has read it whole.
class FakeDevice : public QObject
{
public:
    // Needs no Q_OBJECT, since it declares no signals or slots and connects only lambdas.
    explicit FakeDevice(const Answers &answers) : answers(answers)
    {
        connect(&server, &QTcpServer::newConnection, this, [this] {
            // One newConnection may stand for several waiting sockets, so the queue is emptied
            // until it returns null.
            while (QTcpSocket *socket = server.nextPendingConnection()) {
                // The socket starts as a child of the server; this passes it to the device, which
                // then deletes it.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }

    // The port is fixed because the requests give the worker only an address. A row that never
    // calls this leaves the port closed, which is how the connection gets refused.
    bool listen() { return server.listen(QHostAddress(loopback), 2353); }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &buffer = pending[socket];
        // TCP may deliver a request in pieces, so they are collected per socket until they parse
        // as one JSON object; until then nothing is answered.
        buffer += socket->readAll();
        const QJsonDocument request = QJsonDocument::fromJson(buffer);
        if (!request.isObject())
            return;
        buffer.clear();
        // A method the row does not list gives an empty answer, and the device then stays silent
        // with the connection open, which is what the 3 s row relies on.
        const QByteArray answer = answers.value(request.object().value(QLatin1String("method")).toString());
        if (answer == closes)
            socket->disconnectFromHost();
        else if (!answer.isEmpty())
            socket->write(answer);
    }

    Answers answers;
    QTcpServer server;
    QHash<QTcpSocket *, QByteArray> pending;
};

QString text(const JsonData &data)
{
    return QStringLiteral("%1 %2 %3 %4").arg(QString::number(data.ipMode), data.address, data.netmask, data.gateway);
}

QString text(OrvelDevsWorker::Failure reason)
{
    // valueToKey() returns null for a value that is no enumerator, and the text is then empty, so
    // the event line would not match.
    return QString::fromLatin1(QMetaEnum::fromType<OrvelDevsWorker::Failure>().valueToKey(int(reason)));
}

const QString reported = QStringLiteral("1 10.0.0.5 255.0.0.0 10.0.0.1");
const QString parseError = QStringLiteral("Invalid response from device (JSON parse error).");
// The two requests word this differently, with no spaces round the colon for config.get and one on
// each side for config.set. The lines are compared whole, so both spellings count.
const QString refusedGet = QStringLiteral("Connection error:Connection refused");
const QString refusedSet = QStringLiteral("Connection error : Connection refused");

} // namespace

class tst_OrvelDevsRequests : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void outcome_data();
    void outcome();
};

void tst_OrvelDevsRequests::initTestCase()
{
    SKELVO_REQUIRE_LAB();
}

void tst_OrvelDevsRequests::outcome_data()
{
    QTest::addColumn<bool>("listening");
    QTest::addColumn<Answers>("answers");
    QTest::addColumn<QStringList>("requests");  // sent one right after the other
    QTest::addColumn<QStringList>("events");    // the window's signals and the numbered ones, in order

    const Answers answering{{QStringLiteral("config.get"), getAnswer}, {QStringLiteral("config.set"), setAnswer}};
    const QStringList get7{QStringLiteral("get 7")};
    const QStringList set7{QStringLiteral("set 7")};

    QTest::addRow("config.get answered") << true << answering << get7
                                         << QStringList{QStringLiteral("jsonArrived ") + reported,
                                                        QStringLiteral("configGetAnswered 7 ") + reported};
    QTest::addRow("config.get answer not JSON")
        << true << Answers{{QStringLiteral("config.get"), notJson}} << get7
        << QStringList{QStringLiteral("errorOccurred ") + parseError, QStringLiteral("tcpError"),
                       QStringLiteral("configGetFailed 7 BadAnswer ") + parseError};
    // A closed connection has no message, so the failure line ends in the space after the reason.
    // The numbered signal comes before tcpError here, the other way round from the bad-JSON and
    // timeout rows.
    QTest::addRow("config.get: connection closed") << true << Answers{{QStringLiteral("config.get"), closes}} << get7
                                                   << QStringList{QStringLiteral("configGetFailed 7 ConnectionLost "),
                                                                  QStringLiteral("tcpError")};
    QTest::addRow("config.get: no answer in 3 s")
        << true << Answers() << get7
        << QStringList{QStringLiteral("errorOccurred Device did not respond to parameter request."), QStringLiteral("tcpError"),
                       QStringLiteral("configGetFailed 7 NoAnswer Device did not respond to parameter request.")};
    // tcpError comes twice, before and after the message; the config.set row below expects it
    // once.
    QTest::addRow("config.get: connection refused")
        << false << Answers() << get7
        << QStringList{QStringLiteral("tcpError"), QStringLiteral("errorOccurred ") + refusedGet, QStringLiteral("tcpError"),
                       QStringLiteral("configGetFailed 7 NoConnection ") + refusedGet};
    // The pending get 7 fails as BadAnswer, and the error itself is then handled as a config.set
    // result. No config.set is pending, so that failure carries number 0.
    QTest::addRow("config.get answered by a config.set error")
        << true << Answers{{QStringLiteral("config.get"), setError}} << get7
        << QStringList{QStringLiteral("configGetFailed 7 BadAnswer "), QStringLiteral("errorOccurred Configuration error: No"),
                       QStringLiteral("configSetFailed 0 Refused Configuration error: No")};
    // Both are sent before the event loop runs, so 7 is still unanswered when 8 takes its place.
    // It ends with an empty message and neither errorOccurred nor tcpError.
    QTest::addRow("config.get replaced by a config.set")
        << true << answering << QStringList{QStringLiteral("get 7"), QStringLiteral("set 8")}
        << QStringList{QStringLiteral("configGetFailed 7 Replaced "), QStringLiteral("settingsApplied Success"),
                       QStringLiteral("configSetAnswered 8 Success")};

    QTest::addRow("config.set answered") << true << answering << set7
                                         << QStringList{QStringLiteral("settingsApplied Success"),
                                                        QStringLiteral("configSetAnswered 7 Success")};
    QTest::addRow("config.set refused by the device")
        << true << Answers{{QStringLiteral("config.set"), setError}} << set7
        << QStringList{QStringLiteral("errorOccurred Configuration error: No"),
                       QStringLiteral("configSetFailed 7 Refused Configuration error: No")};
    QTest::addRow("config.set: connection closed") << true << Answers{{QStringLiteral("config.set"), closes}} << set7
                                                   << QStringList{QStringLiteral("configSetFailed 7 ConnectionLost "),
                                                                  QStringLiteral("tcpError")};
    QTest::addRow("config.set: connection refused")
        << false << Answers() << set7
        << QStringList{QStringLiteral("tcpError"), QStringLiteral("errorOccurred ") + refusedSet,
                       QStringLiteral("configSetFailed 7 NoConnection ") + refusedSet};
    // The mirror of the config.get case: 7 fails, and the configuration is still delivered, as an
    // answer to request 0.
    QTest::addRow("config.set answered by a config.get answer")
        << true << Answers{{QStringLiteral("config.set"), getAnswer}} << set7
        << QStringList{QStringLiteral("configSetFailed 7 BadAnswer "), QStringLiteral("jsonArrived ") + reported,
                       QStringLiteral("configGetAnswered 0 ") + reported};
    // The expected list is empty, so the first comparison passes at once and the 300 ms wait in
    // outcome() is the real check.
    QTest::addRow("TavikConfig: nothing sent, nothing ends") << true << answering << QStringList{QStringLiteral("tavik 7")}
                                                             << QStringList();

    QTest::addRow("JsonSendGet is request 0") << true << answering << QStringList{QStringLiteral("JsonSendGet")}
                                              << QStringList{QStringLiteral("jsonArrived ") + reported,
                                                             QStringLiteral("configGetAnswered 0 ") + reported};
    QTest::addRow("SetNewParams is request 0") << true << answering << QStringList{QStringLiteral("SetNewParams")}
                                               << QStringList{QStringLiteral("settingsApplied Success"),
                                                              QStringLiteral("configSetAnswered 0 Success")};
}

void tst_OrvelDevsRequests::outcome()
{
    QFETCH(bool, listening);
    QFETCH(Answers, answers);
    QFETCH(QStringList, requests);
    QFETCH(QStringList, events);

    FakeDevice device(answers);
    if (listening)
        QVERIFY(device.listen());

    OrvelDevsWorker worker;
    QStringList seen;
    // The lines must be spelled exactly as in outcome_data(). All handlers append to the same
    // list, which is what makes the order across different signals checkable.
    connect(&worker, &OrvelDevsWorker::jsonArrived, this, [&](const JsonData &d) { seen << QStringLiteral("jsonArrived ") + text(d); });
    connect(&worker, &OrvelDevsWorker::tcpError, this, [&] { seen << QStringLiteral("tcpError"); });
    connect(&worker, &BaseDeviceWorker::errorOccurred, this, [&](const QString &m) { seen << QStringLiteral("errorOccurred ") + m; });
    connect(&worker, &BaseDeviceWorker::settingsApplied, this, [&](const QString &s) { seen << QStringLiteral("settingsApplied ") + s; });
    connect(&worker, &OrvelDevsWorker::configGetAnswered, this, [&](quint64 r, const JsonData &d) {
        seen << QStringLiteral("configGetAnswered %1 ").arg(r) + text(d);
    });
    connect(&worker, &OrvelDevsWorker::configSetAnswered, this, [&](quint64 r, const QString &s) {
        seen << QStringLiteral("configSetAnswered %1 ").arg(r) + s;
    });
    connect(&worker, &OrvelDevsWorker::configGetFailed, this, [&](quint64 r, OrvelDevsWorker::Failure f, const QString &m) {
        seen << QStringLiteral("configGetFailed %1 %2 ").arg(QString::number(r), text(f)) + m;
    });
    connect(&worker, &OrvelDevsWorker::configSetFailed, this, [&](quint64 r, OrvelDevsWorker::Failure f, const QString &m) {
        seen << QStringLiteral("configSetFailed %1 %2 ").arg(QString::number(r), text(f)) + m;
    });

    auto settings = QSharedPointer<OrvelDevsConfig>::create();
    // Where the request goes; the three fields below are the new values. The fake device picks its
    // answer by method alone and does not look at them.
    settings->deviceAddress = loopback;
    settings->ipAddress = QStringLiteral("10.0.0.6");
    settings->subnetMask = QStringLiteral("255.0.0.0");
    settings->gateway = QStringLiteral("10.0.0.1");
    for (const QString &request : requests) {
        const QString kind = request.section(u' ', 0, 0);
        // "get 7" splits into get and 7. A request without a number, such as JsonSendGet, has an
        // empty second part and gives 0, which its branch does not use.
        const quint64 number = request.section(u' ', 1, 1).toULongLong();
        // A kind not named in this chain falls through to SetNewParams(), so a misspelt one would
        // show up as a config.set for request 0.
        if (kind == QLatin1String("get"))
            worker.sendConfigGet(loopback, number);
        else if (kind == QLatin1String("set"))
            worker.sendConfigSet(settings, number);
        else if (kind == QLatin1String("tavik"))
            worker.sendConfigSet(QSharedPointer<TavikConfig>::create(), number);
        else if (kind == QLatin1String("JsonSendGet"))
            worker.JsonSendGet(loopback);
        else
            static_cast<BaseDeviceWorker &>(worker).SetNewParams(settings);
    }

    // 5 s leaves room for the 3 s after which the worker gives up on an answer.
    QTRY_COMPARE_WITH_TIMEOUT(seen, events, 5000);
    // And nothing after.
    QTest::qWait(300);
    // The list may match for a moment before a surplus signal arrives; waiting and comparing again
    // catches a second outcome for the same request.
    QCOMPARE(seen, events);
    // Has to hold in each row: success, failure or nothing sent at all leaves no request pending.
    QVERIFY(!worker.isAwaitingReply());
}

QTEST_GUILESS_MAIN(tst_OrvelDevsRequests)
#include "tst_orveldevsrequests.moc"
