#include "fuzzsupport.h"
#include "linkconfig.h"
#include "orveldevs/orveldevsworker.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

// The worker's answer handler reads from its own socket, so the input really
// travels over TCP: a server on the loopback address plays the device. One
// server, one worker and one event loop serve the whole run.
namespace {

const QString deviceAddress = QStringLiteral("127.0.0.1");
constexpr quint16 rpcPort = 2353;
constexpr int stepTimeoutMs = 5000;

struct Rig
{
    QTcpServer server;
    OrvelDevsWorker worker;
};

Rig &rig()
{
    static Rig *made = [] {
        auto *created = new Rig;
        if (!created->server.listen(QHostAddress(deviceAddress), rpcPort)) {
            std::fprintf(stderr, "skelvo fuzz: cannot listen on %s:%u: %s\n", qPrintable(deviceAddress),
                         unsigned(rpcPort), qPrintable(created->server.errorString()));
            std::abort();
        }
        return created;
    }();
    return *made;
}

// Both requests lead to the same answer handler; odd lengths take the
// "config.set" way in, so its connection code runs too.
void sendRequest(OrvelDevsWorker &worker, size_t size)
{
    if (size % 2 == 0) {
        worker.JsonSendGet(deviceAddress);
        return;
    }
    auto config = QSharedPointer<OrvelDevsConfig>::create();
    config->ipMode = 0;
    config->deviceAddress = deviceAddress;
    config->ipAddress = QStringLiteral("10.232.0.9");
    config->subnetMask = QStringLiteral("255.255.224.0");
    config->gateway = QStringLiteral("10.232.0.1");
    static_cast<BaseDeviceWorker &>(worker).SetNewParams(config);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Fuzz::ensureApplication<QCoreApplication>();
    Rig &r = rig();

    sendRequest(r.worker, size);
    QTcpSocket *client = r.worker.findChild<QTcpSocket *>();
    Fuzz::require(client && client->state() == QAbstractSocket::ConnectedState, "worker connected to the loopback");

    bool timedOut = false;
    if (!r.server.hasPendingConnections())
        r.server.waitForNewConnection(stepTimeoutMs, &timedOut);
    QTcpSocket *device = r.server.nextPendingConnection();
    Fuzz::require(device != nullptr, "server accepted the worker's connection");

    // The whole input, then a graceful close: the worker has seen every byte
    // it will ever read once its side of the connection is closed.
    device->write(Fuzz::bytes(data, size));
    device->flush();
    device->disconnectFromHost();
    const QDeadlineTimer deadline(stepTimeoutMs);
    while (client->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    Fuzz::require(client->state() == QAbstractSocket::UnconnectedState, "connection ended after the answer");

    device->abort();
    delete device;
    return 0;
}
