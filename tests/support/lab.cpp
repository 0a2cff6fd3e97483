/*
 * Gives tests an isolated network built from Linux network namespaces, and starts programs inside
 * it. Names and addresses of the basic lab come from SKELVO_ environment variables; the larger
 * set-ups derive theirs from the workstation namespace's suffix. The classes change the network in
 * their constructors and undo it in their destructors, so a set-up lasts as long as its object.
 * Their changes go through run(), which waits for each command, and the multi-step classes keep
 * the outcome in built and the first failed command in failure.
 */
#include "lab.h"

#include <QNetworkInterface>
#include <QThread>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#endif

namespace {
QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// A program a test starts ends with the test, also when the test is killed or
// aborts: a simulator left behind would hold the device ports that the next
// test needs. (`ip netns exec` execs the program in the same process, so the
// setting reaches it.)
void endWithParent(QProcess &process)
{
#ifdef Q_OS_LINUX
    // The modifier runs in the child between fork and exec, so it must be installed before
    // start(). The kernel ties this signal to the thread that started the child, so that thread
    // must live as long as the child is needed.
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
#else
    Q_UNUSED(process);
#endif
}
}

namespace Lab {

QString unsafeReason()
{
    // An empty result means sockets may be opened; otherwise the text says why not. The
    // environment must name the lab first, and then the interfaces this process really sees must
    // agree with it.
    const QString wsIf = workstationInterface();
    if (workstationNamespace().isEmpty() || wsIf.isEmpty())
        return QStringLiteral("Refusing to open sockets: not inside the network lab. "
                              "Run the suite with scripts/test.sh, which builds the lab and runs the tests in it.");
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        // The second link exists only while a SecondLink object does, but its name is fixed for
        // the run, so it can be accepted without asking whether one is built. One interface
        // outside these three, even if it is down, is enough to refuse.
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack) || iface.name() == wsIf
            || iface.name() == SecondLink::workstationInterface())
            continue;
        return QStringLiteral("Refusing to open sockets: interface \"%1\" was not made by the network lab; "
                              "this process may be on a real network.").arg(iface.name());
    }
    return {};
}

// An unset variable reads as an empty string here, and unsafeReason() relies on that to notice
// that there is no lab.
QString workstationNamespace() { return env("SKELVO_LAB_WS"); }
QString deviceNamespace() { return env("SKELVO_LAB_DEV"); }
QString emptyNamespace() { return env("SKELVO_LAB_EMPTY"); }
QString workstationInterface() { return env("SKELVO_LAB_WS_IF"); }
// An empty variable gives a null QHostAddress.
QHostAddress workstationAddress() { return QHostAddress(env("SKELVO_LAB_WS_ADDR")); }
QHostAddress secondWorkstationAddress() { return QHostAddress(env("SKELVO_LAB_WS_ADDR2")); }
QHostAddress deviceGatewayAddress() { return QHostAddress(env("SKELVO_LAB_DEV_ADDR")); }

QHostAddress deviceAddress(int index)
{
    const QString range = env("SKELVO_LAB_DEVICE_RANGE");
    // Keeps the part before the slash and counts on from it as a 32-bit number, so a large index
    // carries into the next octet. A range starting at an address ending in .16 gives, for index
    // 5, the one ending in .21. The prefix length is not consulted, so the caller must keep the
    // index within the range.
    const QHostAddress base(range.section(QLatin1Char('/'), 0, 0));
    return QHostAddress(base.toIPv4Address() + quint32(index));
}

QHostAddress insideAddress(int index)
{
    // Counts in the same way as deviceAddress(), from the start of the other range.
    const QString range = env("SKELVO_LAB_INSIDE_RANGE");
    const QHostAddress base(range.section(QLatin1Char('/'), 0, 0));
    return QHostAddress(base.toIPv4Address() + quint32(index));
}

bool run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    // Error text has to land in the same output, because step() quotes it when a command fails.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    // False also covers a program that could not be started. After a timeout, the QProcess
    // destructor kills the child on return. In both cases output keeps its former content.
    if (!process.waitForFinished(30000))
        return false;
    // Filled before the exit code is judged, so a caller gets the text of a failed command too.
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void startInDeviceNamespace(QProcess &process, const QString &program, const QStringList &arguments)
{
    startInNamespace(process, deviceNamespace(), program, arguments);
}

void startInNamespace(QProcess &process, const QString &netns, const QString &program, const QStringList &arguments)
{
    endWithParent(process);
    // Arguments are passed one by one with no shell between, so they need no quoting. This returns
    // without waiting; the caller waits on the process it owns.
    process.start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns, program} + arguments);
}

QString simulatorPath() { return env("SKELVO_DEVSIM"); }

bool startProgram(QProcess &program, const QString &home, QProcessEnvironment environment)
{
    // The environment was taken by value, so these settings reach only this program. Putting both
    // XDG directories under home keeps its data and settings apart from the user's and from other
    // tests'.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    // The program's errors appear in the test's own error output, while its standard output stays
    // readable through the QProcess.
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(program);
    program.start(env("SKELVO_PROGRAM"), {});
    // True says that the process is running, not that it has finished its own start-up.
    return program.waitForStarted(10000);
}

SecondAddress::SecondAddress()
{
    // Remembers whether this object put the address there. The command fails if the address
    // already exists, and the destructor then leaves it alone.
    added = run(QStringLiteral("ip"),
                {QStringLiteral("addr"), QStringLiteral("add"), secondWorkstationAddress().toString() + QStringLiteral("/24"),
                 QStringLiteral("dev"), workstationInterface()});
    // A new address is usable once the kernel lists it as not tentative.
    for (int i = 0; added && i < 50; ++i) {
        // Looks at the interface afresh each round, since addressEntries() is a snapshot. With 50
        // rounds of 20 ms the wait ends after about a second at the latest.
        bool seen = false;
        for (const QNetworkAddressEntry &e : QNetworkInterface::interfaceFromName(workstationInterface()).addressEntries())
            seen = seen || e.ip() == secondWorkstationAddress();
        if (seen)
            break;
        QThread::msleep(20);
    }
}

SecondAddress::~SecondAddress()
{
    if (added)
        run(QStringLiteral("ip"),
            {QStringLiteral("addr"), QStringLiteral("del"), secondWorkstationAddress().toString() + QStringLiteral("/24"),
             QStringLiteral("dev"), workstationInterface()});
}

DeviceOnWorkstationNetwork::DeviceOnWorkstationNetwork(const QHostAddress &device)
    : address(device.toString() + QStringLiteral("/32"))
{
    // The /32 covers this one address, so no route to a wider subnet comes with it. The text is
    // kept in address because the removal has to name the same address and prefix.
    added = run(QStringLiteral("ip"), {QStringLiteral("-n"), deviceNamespace(), QStringLiteral("addr"), QStringLiteral("add"),
                                       address, QStringLiteral("dev"), QStringLiteral("lo")});
}

DeviceOnWorkstationNetwork::~DeviceOnWorkstationNetwork()
{
    if (added)
        run(QStringLiteral("ip"), {QStringLiteral("-n"), deviceNamespace(), QStringLiteral("addr"), QStringLiteral("del"),
                                   address, QStringLiteral("dev"), QStringLiteral("lo")});
}

} // namespace Lab

namespace Lab {

namespace {
// The lab's own suffix, so the router and far namespaces are this run's.
QString labId()
{
    // Takes what follows the last dash: a namespace called "x-ws-42" would give "42". Without a
    // dash it is the whole name.
    return workstationNamespace().section(QLatin1Char('-'), -1);
}
const QString farPrefix = QStringLiteral("10.20.30.");
}

QHostAddress RoutedNetwork::farAddress(int host)
{
    return QHostAddress(farPrefix + QString::number(host));
}

QHostAddress RoutedNetwork::farBroadcast()
{
    // The last address of the far /24, the one that a directed broadcast to that network uses.
    return farAddress(255);
}

bool RoutedNetwork::step(const QStringList &arguments)
{
    // The constructor chains these calls with &&, so nothing runs after the first failure and
    // failure describes exactly that command.
    QString output;
    if (run(QStringLiteral("ip"), arguments, &output))
        return true;
    failure = QStringLiteral("ip %1: %2").arg(arguments.join(u' '), output.trimmed());
    return false;
}

RoutedNetwork::RoutedNetwork()
{
    const QString id = labId();
    routerNs = QStringLiteral("skelvo-rt-") + id;
    farNs = QStringLiteral("skelvo-far-") + id;
    // Linux allows 15 characters in an interface name, so these four-letter prefixes leave at most
    // 11 for the id.
    const QString devToRouter = QStringLiteral("skra") + id;
    const QString routerToDev = QStringLiteral("skrb") + id;
    const QString routerToFar = QStringLiteral("skrc") + id;
    const QString farToRouter = QStringLiteral("skfa") + id;
    const QString dev = deviceNamespace();
    const QString ws = workstationNamespace();
    auto in = [](const QString &netns, const QStringList &rest) { return QStringList{QStringLiteral("-n"), netns} + rest; };
    // Goes through "ip netns exec" because step() runs only ip, and because these settings belong
    // to one namespace.
    auto sysctl = [](const QString &netns, const QString &setting) {
        return QStringList{QStringLiteral("netns"), QStringLiteral("exec"), netns, QStringLiteral("sysctl"), QStringLiteral("-qw"), setting};
    };
    const QString far24 = farPrefix + QStringLiteral("0/24");

    // The order matters. Namespaces must exist before a veth end can be placed in them, and routes
    // come after addresses and "up" because the kernel refuses a gateway it cannot reach yet.
    // Replies need their own way back: far defaults to the router, and the router to the device
    // namespace. A failed step leaves the earlier ones in place for the destructor to remove.
    built = step({QStringLiteral("netns"), QStringLiteral("add"), routerNs})
        && step({QStringLiteral("netns"), QStringLiteral("add"), farNs})
        && step(in(dev, {QStringLiteral("link"), QStringLiteral("add"), devToRouter, QStringLiteral("type"), QStringLiteral("veth"),
                         QStringLiteral("peer"), QStringLiteral("name"), routerToDev, QStringLiteral("netns"), routerNs}))
        && step(in(routerNs, {QStringLiteral("link"), QStringLiteral("add"), routerToFar, QStringLiteral("type"), QStringLiteral("veth"),
                              QStringLiteral("peer"), QStringLiteral("name"), farToRouter, QStringLiteral("netns"), farNs}))
        && step(in(dev, {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.234.0.1/30"), QStringLiteral("dev"), devToRouter}))
        && step(in(routerNs, {QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.234.0.2/30"), QStringLiteral("dev"), routerToDev}))
        && step(in(routerNs, {QStringLiteral("addr"), QStringLiteral("add"), farPrefix + QStringLiteral("1/24"), QStringLiteral("dev"), routerToFar}))
        && step(in(farNs, {QStringLiteral("addr"), QStringLiteral("add"), farPrefix + QStringLiteral("2/24"), QStringLiteral("dev"), farToRouter}))
        && step(in(farNs, {QStringLiteral("addr"), QStringLiteral("add"), farPrefix + QStringLiteral("7/24"), QStringLiteral("dev"), farToRouter}))
        && step(in(farNs, {QStringLiteral("addr"), QStringLiteral("add"), farPrefix + QStringLiteral("8/24"), QStringLiteral("dev"), farToRouter}))
        && step(in(dev, {QStringLiteral("link"), QStringLiteral("set"), devToRouter, QStringLiteral("up")}))
        && step(in(routerNs, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
        && step(in(routerNs, {QStringLiteral("link"), QStringLiteral("set"), routerToDev, QStringLiteral("up")}))
        && step(in(routerNs, {QStringLiteral("link"), QStringLiteral("set"), routerToFar, QStringLiteral("up")}))
        && step(in(farNs, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
        && step(in(farNs, {QStringLiteral("link"), QStringLiteral("set"), farToRouter, QStringLiteral("up")}))
        && step(in(farNs, {QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("via"), farPrefix + QStringLiteral("1")}))
        && step(in(routerNs, {QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("via"), QStringLiteral("10.234.0.1")}))
        && step(in(dev, {QStringLiteral("route"), QStringLiteral("add"), far24, QStringLiteral("via"), QStringLiteral("10.234.0.2")}))
        && step(in(ws, {QStringLiteral("route"), QStringLiteral("add"), far24, QStringLiteral("via"), deviceGatewayAddress().toString()}))
        && step(sysctl(dev, QStringLiteral("net.ipv4.ip_forward=1")))
        && step(sysctl(routerNs, QStringLiteral("net.ipv4.ip_forward=1")))
        // A directed broadcast is forwarded only when both the router and
        // the interface it came in on allow it.
        && step(sysctl(routerNs, QStringLiteral("net.ipv4.conf.all.bc_forwarding=1")))
        && step(sysctl(routerNs, QStringLiteral("net.ipv4.conf.%1.bc_forwarding=1").arg(routerToDev)))
        && step(sysctl(routerNs, QStringLiteral("net.ipv4.conf.%1.bc_forwarding=1").arg(routerToFar)));

    // Carrier reaches a new veth pair's ends a moment after "up".
    for (int i = 0; built && i < 100; ++i) {
        // The brief listing shows the state as a word between spaces. The flags list UP between
        // commas, so " UP " matches the state alone. The wait ends after 100 rounds even if the
        // state never appears.
        QString links;
        run(QStringLiteral("ip"), {QStringLiteral("-n"), farNs, QStringLiteral("-br"), QStringLiteral("link"), QStringLiteral("show"), farToRouter}, &links);
        if (links.contains(QLatin1String(" UP ")))
            break;
        QThread::msleep(20);
    }
}

RoutedNetwork::~RoutedNetwork()
{
    // Deleting a namespace deletes its ends of the veth pairs, and with them
    // the routes through them; the workstation's route goes by hand.
    run(QStringLiteral("ip"), {QStringLiteral("-n"), workstationNamespace(), QStringLiteral("route"), QStringLiteral("del"),
                               farPrefix + QStringLiteral("0/24")});
    // The device namespace is not this object's and stays, so its forwarding must be switched off
    // by hand. The router's settings vanish with its namespace. Results are ignored throughout
    // this destructor, so it can also run after a build that stopped halfway.
    run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("exec"), deviceNamespace(), QStringLiteral("sysctl"),
                               QStringLiteral("-qw"), QStringLiteral("net.ipv4.ip_forward=0")});
    for (const QString &netns : {farNs, routerNs}) {
        QString pids;
        // A process still inside would keep the namespace and its interfaces alive after the name
        // is deleted, so the processes are killed first.
        run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("pids"), netns}, &pids);
        const QStringList list = pids.split(u'\n', Qt::SkipEmptyParts);
        // With no process ids, kill would only report a usage error.
        if (!list.isEmpty())
            run(QStringLiteral("kill"), QStringList{QStringLiteral("-KILL")} + list);
        run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), netns});
    }
}

} // namespace Lab

namespace Lab {

namespace {
const QString secondLinkPrefix = QStringLiteral("10.236.0.");
}

QString SecondLink::workstationInterface()
{
    // Derived from the run's id alone, so unsafeReason() can recognise the interface without
    // having an object.
    return QStringLiteral("skv") + labId();
}

QHostAddress SecondLink::workstationAddress()
{
    return QHostAddress(secondLinkPrefix + QStringLiteral("1"));
}

QHostAddress SecondLink::deviceAddress()
{
    // Shares a /24 with the workstation's .1, so the two ends reach each other directly.
    return QHostAddress(secondLinkPrefix + QStringLiteral("254"));
}

bool SecondLink::step(const QStringList &arguments)
{
    // Keeps the failed command and its output for the test to report, as RoutedNetwork::step()
    // does.
    QString output;
    if (run(QStringLiteral("ip"), arguments, &output))
        return true;
    failure = QStringLiteral("ip %1: %2").arg(arguments.join(u' '), output.trimmed());
    return false;
}

SecondLink::SecondLink()
{
    const QString id = labId();
    devNs = QStringLiteral("skelvo-dev2-") + id;
    // Within this class the plain names workstationInterface(), workstationAddress() and
    // deviceAddress() mean its own functions, not the ones in Lab that read the environment.
    // workstationNamespace() is still Lab's.
    const QString wsIf = workstationInterface();
    const QString devIf = QStringLiteral("skc") + id;
    const QString ws = workstationNamespace();
    auto in = [](const QString &netns, const QStringList &rest) { return QStringList{QStringLiteral("-n"), netns} + rest; };
    // The namespace comes first, as the veth pair's far end is created straight into it. No route
    // is added: each /24 address brings the route to its own subnet once the link is up.
    built = step({QStringLiteral("netns"), QStringLiteral("add"), devNs})
        && step(in(ws, {QStringLiteral("link"), QStringLiteral("add"), wsIf, QStringLiteral("type"), QStringLiteral("veth"),
                        QStringLiteral("peer"), QStringLiteral("name"), devIf, QStringLiteral("netns"), devNs}))
        && step(in(ws, {QStringLiteral("addr"), QStringLiteral("add"), workstationAddress().toString() + QStringLiteral("/24"),
                        QStringLiteral("dev"), wsIf}))
        && step(in(devNs, {QStringLiteral("addr"), QStringLiteral("add"), deviceAddress().toString() + QStringLiteral("/24"),
                           QStringLiteral("dev"), devIf}))
        && step(in(devNs, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")}))
        && step(in(ws, {QStringLiteral("link"), QStringLiteral("set"), wsIf, QStringLiteral("up")}))
        && step(in(devNs, {QStringLiteral("link"), QStringLiteral("set"), devIf, QStringLiteral("up")}));

    // Carrier reaches a new veth pair's ends a moment after "up"; a broadcast
    // through a link without it is dropped.
    for (int i = 0; built && i < 100; ++i) {
        QString links;
        // Asks about the workstation's end, whereas RoutedNetwork looks at the far one. A veth end
        // has carrier only when its peer is up too, so one end is enough.
        run(QStringLiteral("ip"), {QStringLiteral("-n"), ws, QStringLiteral("-br"), QStringLiteral("link"), QStringLiteral("show"), wsIf}, &links);
        if (links.contains(QLatin1String(" UP ")))
            break;
        QThread::msleep(20);
    }
}

SecondLink::~SecondLink()
{
    // Deleting the namespace deletes the veth pair, the workstation's end too.
    QString pids;
    // Processes started in this namespace have to go first, since they would hold it open and with
    // it the veth pair.
    run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("pids"), devNs}, &pids);
    const QStringList list = pids.split(u'\n', Qt::SkipEmptyParts);
    if (!list.isEmpty())
        run(QStringLiteral("kill"), QStringList{QStringLiteral("-KILL")} + list);
    // Removing the name frees the namespace once nothing uses it. The wait that follows matters
    // because the next SecondLink of this run uses the same interface name, and adding it would
    // fail while the old one is still there.
    run(QStringLiteral("ip"), {QStringLiteral("netns"), QStringLiteral("del"), devNs});
    // The workstation's end goes with its peer, a moment later.
    for (int i = 0; i < 100 && QNetworkInterface::interfaceFromName(workstationInterface()).isValid(); ++i)
        QThread::msleep(20);
}

} // namespace Lab
