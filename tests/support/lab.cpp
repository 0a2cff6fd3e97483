#include "lab.h"

#include <QNetworkInterface>
#include <QThread>

#include <csignal>
#include <sys/prctl.h>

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
    process.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}
}

namespace Lab {

QString unsafeReason()
{
    const QString wsIf = workstationInterface();
    if (workstationNamespace().isEmpty() || wsIf.isEmpty())
        return QStringLiteral("Refusing to open sockets: not inside the network lab. "
                              "Run the suite with scripts/test.sh, which builds the lab and runs the tests in it.");
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (iface.flags().testFlag(QNetworkInterface::IsLoopBack) || iface.name() == wsIf)
            continue;
        return QStringLiteral("Refusing to open sockets: interface \"%1\" was not made by the network lab; "
                              "this process may be on a real network.").arg(iface.name());
    }
    return {};
}

QString workstationNamespace() { return env("SKELVO_LAB_WS"); }
QString deviceNamespace() { return env("SKELVO_LAB_DEV"); }
QString emptyNamespace() { return env("SKELVO_LAB_EMPTY"); }
QString workstationInterface() { return env("SKELVO_LAB_WS_IF"); }
QHostAddress workstationAddress() { return QHostAddress(env("SKELVO_LAB_WS_ADDR")); }
QHostAddress secondWorkstationAddress() { return QHostAddress(env("SKELVO_LAB_WS_ADDR2")); }
QHostAddress deviceGatewayAddress() { return QHostAddress(env("SKELVO_LAB_DEV_ADDR")); }

QHostAddress deviceAddress(int index)
{
    const QString range = env("SKELVO_LAB_DEVICE_RANGE");
    const QHostAddress base(range.section(QLatin1Char('/'), 0, 0));
    return QHostAddress(base.toIPv4Address() + quint32(index));
}

bool run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return false;
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void startInDeviceNamespace(QProcess &process, const QString &program, const QStringList &arguments)
{
    endWithParent(process);
    process.start(QStringLiteral("ip"),
                  QStringList{QStringLiteral("netns"), QStringLiteral("exec"), deviceNamespace(), program} + arguments);
}

QString simulatorPath() { return env("SKELVO_DEVSIM"); }

bool startProgram(QProcess &program, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    endWithParent(program);
    program.start(env("SKELVO_PROGRAM"), {});
    return program.waitForStarted(10000);
}

SecondAddress::SecondAddress()
{
    added = run(QStringLiteral("ip"),
                {QStringLiteral("addr"), QStringLiteral("add"), secondWorkstationAddress().toString() + QStringLiteral("/24"),
                 QStringLiteral("dev"), workstationInterface()});
    // A new address is usable once the kernel lists it as not tentative.
    for (int i = 0; added && i < 50; ++i) {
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

} // namespace Lab
