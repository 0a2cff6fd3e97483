#pragma once

#include "lab.h"

#include <QFile>
#include <QStringList>
#include <QTest>

// What the fault tests share: time bounds and the lab's interface commands.
namespace Faults {

// Replies come back within milliseconds in the lab; this only bounds a failure.
constexpr int answerTimeoutMs = 5000;
// Long enough for a wrong extra row, line or box to show up after the wanted ones.
constexpr int settleMs = 300;
// The longest a worker may block its thread: the connection wait.
constexpr int connectWaitMs = 1000;
// The shortest answer time-out; a clean shut-down never waits for one.
constexpr int shortestAnswerTimeoutMs = 3000;

inline const QString socketsClosed = QStringLiteral("All sockets closed and scheduled for deletion.");

inline bool ip(const QStringList &arguments, QString *output = nullptr)
{
    return Lab::run(QStringLiteral("ip"), arguments, output);
}

// The lab's workstation side as lab.sh builds it: address, link up with
// carrier, and the route to the device range. Put back after every fault.
inline bool restoreWorkstation()
{
    const QString iface = Lab::workstationInterface();
    const QString address = Lab::workstationAddress().toString() + QStringLiteral("/24");
    QString addresses;
    ip({QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("addr"), QStringLiteral("show"), QStringLiteral("dev"), iface},
       &addresses);
    if (!addresses.contains(QStringLiteral(" ") + address + QStringLiteral(" ")))
        ip({QStringLiteral("addr"), QStringLiteral("add"), address, QStringLiteral("dev"), iface});
    ip({QStringLiteral("link"), QStringLiteral("set"), iface, QStringLiteral("up")});
    const bool carrier = QTest::qWaitFor(
        [&] {
            QString state;
            return ip({QStringLiteral("-br"), QStringLiteral("link"), QStringLiteral("show"), iface}, &state)
                   && state.contains(QStringLiteral(" UP "));
        },
        5000);
    // Taking the address or the link away also takes the route with it.
    return carrier
           && ip({QStringLiteral("route"), QStringLiteral("replace"), qEnvironmentVariable("SKELVO_LAB_DEVICE_RANGE"),
                  QStringLiteral("via"), Lab::deviceGatewayAddress().toString()});
}

inline bool workstationIntact()
{
    QString routes, addresses;
    return ip({QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show")}, &routes)
           && routes.contains(qEnvironmentVariable("SKELVO_LAB_DEVICE_RANGE") + QStringLiteral(" via ")
                              + Lab::deviceGatewayAddress().toString())
           && ip({QStringLiteral("-4"), QStringLiteral("-o"), QStringLiteral("addr"), QStringLiteral("show")}, &addresses)
           && addresses.contains(Lab::workstationAddress().toString() + QStringLiteral("/24"));
}

// Puts the workstation back however the test ends.
class WorkstationGuard
{
public:
    ~WorkstationGuard() { restoreWorkstation(); }
};

} // namespace Faults
