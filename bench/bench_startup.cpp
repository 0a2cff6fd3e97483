#include "benchlab.h"

#include <QFile>
#include <QNetworkDatagram>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <chrono>
#include <cstdio>

namespace {

constexpr int rounds = 5;
// RSS is read this long after the first datagram: once the program's first
// search (8 s) has ended.
constexpr int afterSearchMs = 9000;

qint64 monotonicNs()
{
    // CLOCK_MONOTONIC: one clock for both network namespaces.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Listener mode, run in the device namespace: the arrival time of every
// datagram on the discovery ports, one line each.
int listen(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<QUdpSocket *> sockets;
    for (quint16 port : {quint16(30718), quint16(51455), quint16(10001), quint16(23)}) {
        auto *socket = new QUdpSocket(&app);
        if (!socket->bind(QHostAddress::AnyIPv4, port))
            return 1;
        QObject::connect(socket, &QUdpSocket::readyRead, socket, [socket] {
            while (socket->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket->receiveDatagram();
                std::printf("datagram %lld %d\n", monotonicNs(), datagram.destinationPort());
                std::fflush(stdout);
            }
        });
    }
    std::printf("listening\n");
    std::fflush(stdout);
    return app.exec();
}

} // namespace

// Process start to the first datagram seen in the lab, and resident memory
// after a search: the program (its first probe) against a bare window of the
// same size (a datagram once it has shown itself). Both run in the
// workstation namespace on the platform the environment names: scripts/bench.sh
// gives them an X server of their own (Xvfb), as a user's desktop would.
class bench_Startup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void startup_data();
    void startup();

private:
    QProcess listener;
    QTemporaryDir home;
    QHash<QString, QList<double>> startMsOf;
    QHash<QString, QList<double>> memoryBytesOf;
};

void bench_Startup::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(home.isValid());
    Lab::startInDeviceNamespace(listener, QCoreApplication::applicationFilePath(), {QStringLiteral("--listen")});
    QVERIFY(listener.waitForReadyRead(10000));
    QCOMPARE(listener.readLine(), QByteArray("listening\n"));
}

void bench_Startup::cleanupTestCase()
{
    listener.terminate();
    listener.waitForFinished(5000);
}

void bench_Startup::startup_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("measure");
    const QString skelvo = qEnvironmentVariable("SKELVO_PROGRAM");
    const QString bare = QCoreApplication::applicationDirPath() + QStringLiteral("/bench_barewindow");
    QTest::addRow("program time") << skelvo << "time";
    QTest::addRow("bare window time") << bare << "time";
    QTest::addRow("program memory") << skelvo << "memory";
    QTest::addRow("bare window memory") << bare << "memory";
}

void bench_Startup::startup()
{
    QFETCH(QString, program);
    QFETCH(QString, measure);
    QVERIFY2(QFile::exists(program), qPrintable(program));

    // Qt Test may call a measured function twice; both figures come from the
    // same runs of the program.
    QList<double> &startMs = startMsOf[program];
    QList<double> &memoryBytes = memoryBytesOf[program];
    for (int round = startMs.size(); round < rounds; ++round) {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
        process.setProcessEnvironment(environment);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

        const qint64 started = monotonicNs();
        process.start(program, {});
        qint64 arrived = 0;
        while (arrived < started) {  // anything older is not this start's
            if (!listener.canReadLine())
                QVERIFY(listener.waitForReadyRead(10000));
            const QList<QByteArray> fields = listener.readLine().split(' ');
            QCOMPARE(fields.value(0), QByteArray("datagram"));
            arrived = fields.value(1).toLongLong();
        }
        startMs << double(arrived - started) / 1e6;

        QThread::msleep(afterSearchMs);
        memoryBytes << 1024.0 * double(BenchLab::rssKiB(process.processId()));
        QVERIFY(memoryBytes.last() > 0);
        process.terminate();
        QVERIFY(process.waitForFinished(15000));
        while (listener.waitForReadyRead(300))
            listener.readAll();  // the program's other probes
    }
    const bool time = measure == QLatin1String("time");
    const double result = BenchLab::median(time ? startMs : memoryBytes);
    std::printf("%s: %s %s\n", QTest::currentDataTag(), qPrintable(QString::number(result)), time ? "ms" : "bytes");
    QTest::setBenchmarkResult(result, time ? QTest::WalltimeMilliseconds : QTest::BytesAllocated);
}

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--listen") == 0)
        return listen(argc, argv);
    QCoreApplication app(argc, argv);
    bench_Startup test;
    return QTest::qExec(&test, argc, argv);
}

#include "bench_startup.moc"
