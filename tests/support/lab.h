#pragma once

#include <QHostAddress>
#include <QProcess>
#include <QString>
#include <QStringList>

// The network lab made by scripts/lab.sh. Every test that opens a socket calls
// SKELVO_REQUIRE_LAB() first: outside the lab the program would broadcast on
// the machine's real network.
namespace Lab {

// Empty when this process runs inside the lab's workstation (or empty)
// namespace and sees no interface the lab did not make; otherwise the reason.
QString unsafeReason();

QString workstationNamespace();
QString deviceNamespace();
QString emptyNamespace();
QString workstationInterface();
QHostAddress workstationAddress();        // 10.231.0.1
QHostAddress secondWorkstationAddress();  // 10.231.0.3, present only while a SecondAddress lives
QHostAddress deviceGatewayAddress();      // 10.231.0.254, the device namespace's own address
QHostAddress deviceAddress(int index);    // index-th address of the routed device range, from 1
// index-th address (from 1) of the device side's range inside the
// workstation's network (10.231.0.128/26), where devices can move and be reached.
QHostAddress insideAddress(int index);

// Runs a command to completion (for `ip ...`); returns true on exit code 0.
bool run(const QString &program, const QStringList &arguments, QString *output = nullptr);

// Starts a program inside the device namespace, or inside `netns`.
void startInDeviceNamespace(QProcess &process, const QString &program, const QStringList &arguments);
void startInNamespace(QProcess &process, const QString &netns, const QString &program, const QStringList &arguments);

// Path of the device simulator, from the test's environment.
QString simulatorPath();

// Starts the program named by the test's environment, offscreen, with its log
// and settings under `home`, in `environment` otherwise; true once it runs.
bool startProgram(QProcess &program, const QString &home,
                  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment());
// Bounds the wait for what a started program finds: its start alone takes
// seconds under a sanitizer on a busy machine, and its search lasts 8 s.
constexpr int programFindsMs = 20000;

// Gives the workstation its second address while it lives.
class SecondAddress
{
public:
    SecondAddress();
    ~SecondAddress();
    bool ok() const { return added; }

private:
    bool added = false;
};

// A second network while it lives: a link from the workstation (interface
// secondLinkInterface(), 10.236.0.1/24) to a device namespace of its own
// (10.236.0.254/24), where a Simulator set to deviceNamespace() answers.
// scripts/lab.sh removes it too if a test dies.
class SecondLink
{
public:
    SecondLink();
    ~SecondLink();
    SecondLink(const SecondLink &) = delete;
    SecondLink &operator=(const SecondLink &) = delete;

    bool ok() const { return built; }
    QString error() const { return failure; }
    QString deviceNamespace() const { return devNs; }

    static QString workstationInterface();
    static QHostAddress workstationAddress();  // 10.236.0.1
    static QHostAddress deviceAddress();       // 10.236.0.254

private:
    bool step(const QStringList &arguments);

    QString devNs;
    bool built = false;
    QString failure;
};

// An address of the workstation's own network (10.231.0.0/24) made local to
// the device namespace while it lives, so a simulated device answers from
// inside the workstation's network rather than from the routed range.
class DeviceOnWorkstationNetwork
{
public:
    explicit DeviceOnWorkstationNetwork(const QHostAddress &address);
    ~DeviceOnWorkstationNetwork();
    DeviceOnWorkstationNetwork(const DeviceOnWorkstationNetwork &) = delete;
    DeviceOnWorkstationNetwork &operator=(const DeviceOnWorkstationNetwork &) = delete;
    bool ok() const { return added; }

private:
    QString address;
    bool added = false;
};

// A network that the workstation reaches only through routers: the device
// namespace forwards 10.20.30.0/24 to a router namespace, which forwards
// directed broadcasts onto the far link. A limited broadcast never gets
// there. Built while it lives; scripts/lab.sh removes it too if a test dies.
class RoutedNetwork
{
public:
    RoutedNetwork();
    ~RoutedNetwork();
    RoutedNetwork(const RoutedNetwork &) = delete;
    RoutedNetwork &operator=(const RoutedNetwork &) = delete;

    bool ok() const { return built; }
    QString error() const { return failure; }
    QString farNamespace() const { return farNs; }

    // 10.20.30.host; hosts 7 and 8 are local to the far namespace.
    static QHostAddress farAddress(int host);
    static QHostAddress farBroadcast();  // 10.20.30.255

private:
    bool step(const QStringList &arguments);

    QString routerNs;
    QString farNs;
    bool built = false;
    QString failure;
};

} // namespace Lab

#define SKELVO_REQUIRE_LAB()                                         \
    do {                                                             \
        const QString labProblem = Lab::unsafeReason();              \
        if (!labProblem.isEmpty())                                   \
            QFAIL(qPrintable(labProblem));                           \
    } while (false)
