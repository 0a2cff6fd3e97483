#include "benchlab.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <cstdio>

namespace {

constexpr int rounds = 5;
constexpr int deviceCount = 5000;
constexpr int idleMs = 2000;  // RSS is read this long after the start
constexpr int familyCount = 4;
// skelvo-cli watch for days, in short: this many searches of one second
// (SKELVO_SOAK_ROUNDS for fewer), its memory read after the first few.
constexpr int soakRounds = 1000;
constexpr int soakSettledRound = 10;
constexpr int soakDevices = 2000;
// apply of a plan: so many of each family, all moved within the routed range.
constexpr int applyTavik = 200;
constexpr int applyOrvel = 50;
constexpr int applySearchMs = 1000;

// Bare mode: a QCoreApplication with the sockets a scan opens (one per family
// and IPv4 address of every up, non-loopback interface), doing nothing.
int bareSockets(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<QUdpSocket *> sockets;
    for (int family = 0; family < familyCount; ++family) {
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
            if (!iface.flags().testFlag(QNetworkInterface::IsUp) || iface.flags().testFlag(QNetworkInterface::IsLoopBack))
                continue;
            for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
                if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol)
                    continue;
                auto *socket = new QUdpSocket(&app);
                if (socket->bind(entry.ip(), 0))
                    sockets.append(socket);
            }
        }
    }
    std::printf("%d sockets\n", int(sockets.size()));
    std::fflush(stdout);
    return app.exec();
}

void prepare(QProcess &process, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
}

} // namespace

// skelvo-cli against 5000 simulated devices: the whole command's wall time
// against the one second it searches, and its resident memory while a scan
// waits against a bare QCoreApplication holding the same sockets.
class bench_Cli : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void scan5000();
    void idleMemory_data();
    void idleMemory();
    void watchSoak();
    void apply250_data();
    void apply250();

private:
    // Runs skelvo-cli to its end with the event loop running, so the
    // simulator's lines are read meanwhile; its wall time in ms, -1 on failure.
    double timedRun(const QStringList &arguments, int expectedExit = 0);

    QProcess simulator;
    QTemporaryDir home;
    QString cli;
};

void bench_Cli::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(home.isValid());
    cli = qEnvironmentVariable("SKELVO_CLI");
    QVERIFY2(QFile::exists(cli), "SKELVO_CLI names no program");
}

void bench_Cli::cleanupTestCase()
{
    simulator.terminate();
    simulator.waitForFinished(5000);
}

void bench_Cli::scan5000()
{
    QVERIFY(BenchLab::startSimulator(simulator, {QStringLiteral("--quiet"), QStringLiteral("--generate"),
                                                 QStringLiteral("tavik:%1").arg(deviceCount)}));
    QList<double> wallMs;
    for (int round = 0; round < rounds; ++round) {
        QProcess process;
        prepare(process, home.path());
        QElapsedTimer clock;
        clock.start();
        process.start(cli, {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--format"),
                            QStringLiteral("json")});
        QVERIFY(process.waitForFinished(30000));
        wallMs << double(clock.elapsed());
        QCOMPARE(process.exitCode(), 0);
        const QByteArray out = process.readAllStandardOutput();
        QCOMPARE(out.count('\n'), qsizetype(deviceCount));
        simulator.readAll();
    }
    simulator.terminate();
    simulator.waitForFinished(5000);
    const double result = BenchLab::median(wallMs);
    std::printf("scan of %d devices: %s ms\n", deviceCount, qPrintable(QString::number(result)));
    QTest::setBenchmarkResult(result, QTest::WalltimeMilliseconds);
}

void bench_Cli::idleMemory_data()
{
    QTest::addColumn<bool>("bare");
    QTest::addRow("scan") << false;
    QTest::addRow("bare sockets") << true;
}

void bench_Cli::idleMemory()
{
    QFETCH(bool, bare);
    QList<double> memoryBytes;
    for (int round = 0; round < rounds; ++round) {
        QProcess process;
        prepare(process, home.path());
        // Nobody answers: the scan holds its sockets and waits.
        if (bare)
            process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare-sockets")});
        else
            process.start(cli, {QStringLiteral("scan"), QStringLiteral("--seconds"), QStringLiteral("30")});
        QVERIFY(process.waitForStarted());
        QThread::msleep(idleMs);
        memoryBytes << 1024.0 * double(BenchLab::rssKiB(process.processId()));
        QVERIFY(memoryBytes.last() > 0);
        process.terminate();
        QVERIFY(process.waitForFinished(15000));
    }
    const double result = BenchLab::median(memoryBytes);
    std::printf("%s: %s bytes\n", QTest::currentDataTag(), qPrintable(QString::number(result)));
    QTest::setBenchmarkResult(result, QTest::BytesAllocated);
}

// Resident memory of skelvo-cli watch after round 10 and after the last:
// what the program keeps must not grow with the searches it has run.
void bench_Cli::watchSoak()
{
    // Qt Test runs a function that reports a time once more to warm up;
    // twenty minutes are measured once and reported the second time.
    static double growthKiB = -1;
    if (growthKiB >= 0) {
        QTest::setBenchmarkResult(growthKiB, QTest::BytesAllocated);
        return;
    }
    const int rounds = qEnvironmentVariableIntValue("SKELVO_SOAK_ROUNDS") > soakSettledRound
                           ? qEnvironmentVariableIntValue("SKELVO_SOAK_ROUNDS")
                           : soakRounds;
    QVERIFY(BenchLab::startSimulator(simulator, {QStringLiteral("--quiet"), QStringLiteral("--generate"),
                                                 QStringLiteral("tavik:%1").arg(soakDevices)}));
    QProcess process;
    prepare(process, home.path());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(cli, {QStringLiteral("watch"), QStringLiteral("--seconds"), QStringLiteral("1"), QStringLiteral("--family"),
                        QStringLiteral("tavik"), QStringLiteral("--format"), QStringLiteral("json"), QStringLiteral("--log"),
                        QProcess::nullDevice()});
    QVERIFY(process.waitForStarted());
    // One probe line a round (one workstation address, one family): the
    // probe of round n + 1 is sent when round n has ended.
    qint64 settledKiB = -1;
    qint64 lastKiB = -1;
    for (int probes = 0; probes <= rounds;) {
        if (!simulator.canReadLine() && !simulator.waitForReadyRead(30000))
            QFAIL("the simulator heard no probe for 30 s");
        while (simulator.canReadLine()) {
            if (!simulator.readLine().startsWith("probe tavik probe"))
                continue;
            ++probes;
            if (probes == soakSettledRound + 1)
                settledKiB = BenchLab::rssKiB(process.processId());
            if (probes == rounds + 1)
                lastKiB = BenchLab::rssKiB(process.processId());
        }
    }
    process.terminate();
    QVERIFY(process.waitForFinished(15000));
    simulator.terminate();
    simulator.waitForFinished(5000);
    QVERIFY(settledKiB > 0 && lastKiB > 0);
    std::printf("watch of %d devices: %lld KiB after round %d, %lld KiB after round %d\n", soakDevices,
                settledKiB, soakSettledRound, lastKiB, rounds);
    std::fflush(stdout);
    growthKiB = double(lastKiB - settledKiB);
    QTest::setBenchmarkResult(growthKiB, QTest::BytesAllocated);
}

double bench_Cli::timedRun(const QStringList &arguments, int expectedExit)
{
    QProcess process;
    prepare(process, home.path());
    process.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(cli, arguments);
    const bool ended = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 600000);
    const double ms = double(clock.elapsed());
    simulator.readAll();
    if (!ended || process.exitStatus() != QProcess::NormalExit || process.exitCode() != expectedExit) {
        std::printf("skelvo-cli %s: exit %d: %s\n", qPrintable(arguments.join(u' ')), process.exitCode(),
                    process.readAllStandardError().constData());
        return -1;
    }
    return ms;
}

void bench_Cli::apply250_data()
{
    QTest::addColumn<bool>("apply");
    QTest::addRow("search and single sets") << false;
    QTest::addRow("apply") << true;
}

// A plan of 200 Tavik and 50 OrvelDevs devices applied at once, against
// what it replaces: its search and one set command per device, each timed
// from the start of its process to its end, as a script would run them.
void bench_Cli::apply250()
{
    QFETCH(bool, apply);
    // Measured once; Qt Test asks again for the reported time.
    static QHash<QString, double> measured;
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    if (measured.contains(tag)) {
        QTest::setBenchmarkResult(measured.value(tag), QTest::WalltimeMilliseconds);
        return;
    }
    QVERIFY(BenchLab::startSimulator(simulator, {QStringLiteral("--quiet"), QStringLiteral("--generate"),
                                                 QStringLiteral("tavik:%1:10.232.0.1").arg(applyTavik),
                                                 QStringLiteral("--generate"),
                                                 QStringLiteral("orvel:%1:10.232.1.1").arg(applyOrvel)}));
    // Each to its own address in 10.232.8.0, where nothing answers; the
    // simulated devices stay where they are, so every run finds them again.
    const QString mask = QStringLiteral("255.255.224.0");
    const QString gateway = QStringLiteral("10.232.31.254");
    QString plan = QStringLiteral("family,serial,ip,mask,gateway\n");
    QList<QStringList> sets;
    for (int k = 1; k <= applyTavik; ++k) {
        const QString serial = QStringLiteral("TV%1").arg(k, 6, 10, QLatin1Char('0'));
        const QString ip = QStringLiteral("10.232.8.%1").arg(k);
        plan += QStringLiteral("tavik,%1,%2,%3,%4\n").arg(serial, ip, mask, gateway);
        sets.append({QStringLiteral("set"), QStringLiteral("tavik"), serial, QStringLiteral("--ip"), ip, QStringLiteral("--mask"),
                     mask, QStringLiteral("--gateway"), gateway});
    }
    for (int k = 1; k <= applyOrvel; ++k) {
        // As scan lists it, in hexadecimal.
        const QString serial = QString::number(k, 16);
        const QString ip = QStringLiteral("10.232.9.%1").arg(k);
        plan += QStringLiteral("orveldevs,%1,%2,%3,%4\n").arg(serial, ip, mask, gateway);
        sets.append({QStringLiteral("set"), QStringLiteral("orveldevs"), QStringLiteral("10.232.1.%1").arg(k),
                     QStringLiteral("--serial"), serial, QStringLiteral("--ip"), ip, QStringLiteral("--mask"), mask,
                     QStringLiteral("--gateway"), gateway});
    }
    const QString planFile = home.filePath(QStringLiteral("plan250.csv"));
    QFile file(planFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(plan.toUtf8());
    file.close();

    double result = 0;
    if (apply) {
        result = timedRun({QStringLiteral("apply"), planFile, QStringLiteral("--seconds"),
                           QString::number(applySearchMs / 1000), QStringLiteral("--log"), QProcess::nullDevice()});
        QVERIFY(result > 0);
    } else {
        result = applySearchMs;
        for (const QStringList &set : std::as_const(sets)) {
            const double ms = timedRun(set + QStringList{QStringLiteral("--log"), QProcess::nullDevice()});
            QVERIFY(ms > 0);
            result += ms;
        }
    }
    simulator.terminate();
    simulator.waitForFinished(5000);
    // Its last lines are this run's, not the next one's ready line.
    simulator.readAll();
    std::printf("%s, %d devices: %s ms\n", qPrintable(tag), applyTavik + applyOrvel, qPrintable(QString::number(result)));
    std::fflush(stdout);
    measured.insert(tag, result);
    QTest::setBenchmarkResult(result, QTest::WalltimeMilliseconds);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--bare-sockets") == 0)
        return bareSockets(argc, argv);
    // The watch soak runs some twenty minutes, past Qt Test's five.
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", "7200000");
    QCoreApplication app(argc, argv);
    bench_Cli test;
    return QTest::qExec(&test, argc, argv);
}

#include "bench_cli.moc"
