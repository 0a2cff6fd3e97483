#pragma once

#include "boxwatcher.h"
#include "e2esupport.h"
#include "simulator.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

// The OrvelDevs settings flow from end to end: the real controller with its
// worker thread on the workstation side of the lab, the device simulator (and,
// where it cannot say what is needed, a small fake device on loopback) on the
// other, the message boxes and the setup dialog as the user would meet them.
// A row is a Scenario: how the flow is started, what the device does, and
// everything the row must observe. Flows runs the rows and compares.
namespace OrvelDevsE2e {

using E2e::debugLevel;
using E2e::infoLevel;
using E2e::warningLevel;

inline const QString workstation = QStringLiteral("10.231.0.1");
inline const QString loopback = QStringLiteral("127.0.0.1");

inline const QString configGetText = QStringLiteral(
    R"({"jsonrpc": "2.0", "method": "config.get", "params": ["inet_ipmode", "inet_address", "inet_netmask", "inet_gateway"], "id": 4858})");
inline const QString rebootText = QStringLiteral(R"({"jsonrpc": "2.0", "method": "reboot", "params": null, "id": 1257})");

inline const QString receivedLine = QStringLiteral("Received config.get response.");
inline const QString acceptedLine = QStringLiteral("Settings accepted (config.set). Sending reboot command...");
inline const QString getTimeoutLine = QStringLiteral("Timeout: device did not respond within 3 seconds.");
inline const QString setTimeoutLine = QStringLiteral("Timeout: device did not respond within 5 seconds.");

inline const QString noGetAnswer = QStringLiteral("Device did not respond to parameter request.");
inline const QString noSetAnswer = QStringLiteral("Device failed to respond to parameter changes.");
inline const QString parseError = QStringLiteral("Invalid response from device (JSON parse error).");

// Qt's texts for the socket errors the lab produces.
inline const QString timedOut = QStringLiteral("Socket operation timed out");
inline const QString refused = QStringLiteral("Connection refused");
inline const QString closedByPeer = QStringLiteral("The remote host closed the connection");

// What the test types into the dialog, and what a settings record sent
// without a dialog carries.
inline const QString typedAddress = QStringLiteral("10.232.0.150");
inline const QString typedMask = QStringLiteral("255.255.255.0");
inline const QString typedGateway = QStringLiteral("10.232.0.1");

// The fake device's answers: a markup-laden error message that must reach
// the user as it stands.
inline const QByteArray fakeGetAnswer = QByteArrayLiteral(
    R"({"jsonrpc":"2.0","result":{"inet_ipmode":0,"inet_address":"127.0.0.1","inet_netmask":"255.0.0.0","inet_gateway":"127.0.0.254"},"id":4858})");
inline const QByteArray fakeSetAnswer = QByteArrayLiteral(
    R"({"jsonrpc":"2.0","error":{"code":-32001,"message":"<b>Rejected</b> by <i>device</i> \"x\" & <br>more"},"id":8796})");

inline QString getSent(const QString &ip)
{
    return QStringLiteral("Config.get request sent to \"") + ip + QStringLiteral("\" . Waiting for response in readyRead...");
}

inline QString setSent(const QString &ip)
{
    return QStringLiteral("Configuration update request sent to \"") + ip + QLatin1Char('"');
}

inline QString socketError(const QString &text)
{
    return QStringLiteral("Socket Error: \"") + text + QLatin1Char('"');
}

// One request as the receiving device saw it; c<n> numbers the row's TCP
// connections in the order they first appear.
inline QString rpc(const QString &local, const QString &method, int connection, const QString &text,
                   const QString &faults = QString(), const QString &from = workstation)
{
    return QStringLiteral("rpc ") + local + QLatin1Char(' ') + method + QStringLiteral(" from ") + from + QStringLiteral(" c")
           + QString::number(connection) + (faults.isEmpty() ? QString() : QStringLiteral(" [") + faults + QLatin1Char(']'))
           + QStringLiteral(": ") + text;
}

inline QString errorBox(const QString &text)
{
    return QStringLiteral("critical application-modal plain-text \"Error\" \"") + text + QStringLiteral("\" \"\"");
}

inline QString appliedBox(const QString &status)
{
    return QStringLiteral("information window-modal auto-text(rich) \"Settings Applied\" \"<b>Device parameters updated, status: ")
           + status + QStringLiteral(".</b>\" \"Please wait for the device to reboot and for the new parameters to take effect.\"");
}

inline QString jsonArrived(int mode, const QString &address, const QString &netmask, const QString &gateway)
{
    return QStringLiteral("jsonArrived ipMode=%1 address=%2 netmask=%3 gateway=%4").arg(QString::number(mode), address, netmask, gateway);
}

inline QString errorOccurred(const QString &message)
{
    return QStringLiteral("errorOccurred ") + message;
}

inline const QString tcpError = QStringLiteral("tcpError");

inline QString settingsApplied(const QString &status)
{
    return QStringLiteral("settingsApplied ") + status;
}

inline QString shown(const QString &mode, const QString &address, const QString &netmask, const QString &gateway,
                     const QString &fate)
{
    return QStringLiteral("shown after jsonArrived: %1 %2 %3 %4, editors %5, %6")
        .arg(mode, address, netmask, gateway, mode == QLatin1String("automatic") ? QStringLiteral("off") : QStringLiteral("on"), fate);
}

inline const QString deletedUnseen = QStringLiteral("deleted unseen");

// A simulated device's settings as it reports them unless told otherwise:
// fixed address, its own address, the device range's mask and gateway.
inline QString defaultSet(const QString &ip)
{
    return QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":")") + ip
           + QStringLiteral(R"(", "inet_netmask":"255.255.224.0", "inet_gateway":"10.232.31.254"}, "id": 8796})");
}

inline QString defaultData(const QString &ip)
{
    return jsonArrived(0, ip, QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"));
}

inline QString defaultShown(const QString &ip, const QString &fate)
{
    return shown(QStringLiteral("fixed"), ip, QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"), fate);
}

enum class Kick {
    Open,                   // openSetupDialog with the target as the record's address
    DiscoverThenOpen,       // the record comes from the worker's own discovery
    SendConfig,             // sendConfigToWorker without a dialog, to the target
    OpenTwiceAtOnce,        // two openSetupDialog before the worker reads either request
    OpenAgainWhileWaiting,  // openSetupDialog for two devices while the first request waits
    TavikConfigThenSend,    // a Tavik record, then a real one to the target
    EmptyConfigThenSend,    // an empty handle, then a real one to the target
};

enum class OnShown { Leave, Accept, AcceptTyped, AcceptAutomatic };

struct Scenario
{
    QString name;
    QStringList devices;  // simulator --device definitions
    bool fakeDevice = false;
    Kick kick = Kick::Open;
    QStringList targets;
    OnShown onShown = OnShown::Leave;
    QStringList addresses;  // whose traffic and log lines belong to the row
    int quietMs = 0;        // keep watching this long after the last request
    bool probeWorkerBlocked = false;
    int acceptWithinMs = 0;

    QStringList signalList;
    QStringList dialogs;
    QStringList traffic;
    QStringList debug;
    QStringList info;
    QStringList warning;
    QStringList boxes;
    QStringList notes;
    int errorFromMs = -1;  // window for the first errorOccurred after the last request
    int errorToMs = -1;
};

struct Outcome
{
    QStringList signalList;
    QStringList dialogs;
    QStringList traffic;
    QStringList debug;
    QStringList info;
    QStringList warning;
    QStringList boxes;
    QStringList notes;
    qint64 errorAfterMs = -1;
    QList<QPointer<QMessageBox>> boxPointers;
};

// One devsim with the devices of every row, one box watcher, and what each
// row observed. A test class holds one and hands it its rows.
class Flows
{
public:
    // For initTestCase: checks the lab, starts the log, devsim and the watcher.
    void setUp(const QList<QList<Scenario>> &tables);
    void tearDown();

    // The rows of a table as the data of a test function, one column "scenario".
    static void addRows(const QList<Scenario> &scenarios);

    // Runs one row on its own and compares everything it observed.
    void runAlone(const Scenario &scenario);
    // The first call runs every row of `together` at once, so their time-outs
    // are waited for once; each call compares one row's share.
    void runTogether(const Scenario &scenario, const QList<Scenario> &together);
    // The lines and boxes of the run together that name no address, as a whole.
    void accountForEveryLineAndBox(const QList<Scenario> &together);

private:
    void run(const QList<Scenario> &scenarios);
    void compareOutcome(const Scenario &expected, const Outcome &actual, bool alone, const QList<Scenario> &together);

    Simulator simulator;
    BoxWatcher boxWatcher;
    QHash<QString, Outcome> outcomes;
    bool concurrentRan = false;
    QStringList concurrentDebug, concurrentInfo, concurrentWarning, concurrentBoxes;
    QList<QPointer<QMessageBox>> concurrentBoxPointers;
};

} // namespace OrvelDevsE2e

Q_DECLARE_METATYPE(OrvelDevsE2e::Scenario)

// A test class of OrvelDevs flows with two tables: rows run one at a time
// and rows run all at once. A subclass gives the tables. (Outside the
// namespace: moc misreads this header's raw strings and loses it.)
class OrvelDevsFlowTest : public QObject
{
    Q_OBJECT

protected:
    virtual QList<OrvelDevsE2e::Scenario> flowScenarios() const = 0;
    virtual QList<OrvelDevsE2e::Scenario> concurrentScenarios() const = 0;

private slots:
    void initTestCase();
    void cleanupTestCase();

    void settingsFlow_data();
    void settingsFlow();
    void concurrentFlows_data();
    void concurrentFlows();
    void concurrentFlowsAccountForEveryLineAndBox();

private:
    OrvelDevsE2e::Flows flows;
};
