#include "benchlab.h"
#include "logger.h"
#include "new/newprotocolworker.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <cstdio>

namespace {

constexpr int burstSize = 5000;
constexpr int rounds = 5;
const QByteArray newProbe = QByteArray::fromHex("cdf1000000000009f938a8df");
constexpr quint16 newPort = 51455;

// Stands for the controller: the worker's records cross to another thread.
class RecordSink : public QObject
{
    Q_OBJECT
public:
    std::atomic<int> records{0};
public slots:
    void take(const BaseDeviceInfo &) { ++records; }
};

// The kernel finishes queueing the burst a moment after the simulator's last
// send; both sides then drain a full queue.
void letQueueSettle() { QThread::msleep(300); }

} // namespace

// A burst of replies that already waits in the kernel, drained end to end by
// the worker (receive, decode, "Found" line, queued dataReady) against a bare
// loop that only receives the same burst. Per reply, median of the rounds.
class bench_WorkerBurst : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void workerBurst();
    void receiveOnlyBurst();

private:
    QTemporaryDir logHome;
    QProcess simulator;
    QThread sinkThread;
    RecordSink sink;
};

void bench_WorkerBurst::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(logHome.isValid());
    qputenv("XDG_DATA_HOME", logHome.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
    qRegisterMetaType<BaseDeviceInfo>("BaseDeviceInfo");
    sink.moveToThread(&sinkThread);
    sinkThread.start();
    QVERIFY(BenchLab::startSimulator(simulator, {QStringLiteral("--quiet"), QStringLiteral("--generate"),
                                                 QStringLiteral("new:%1:10.232.0.1").arg(burstSize)}));
}

void bench_WorkerBurst::cleanupTestCase()
{
    sinkThread.quit();
    sinkThread.wait();
    simulator.terminate();
    simulator.waitForFinished(5000);
}

void bench_WorkerBurst::workerBurst()
{
    // Qt Test may call a measured function twice: the rounds run once.
    static QList<double> perReplyMs;
    if (!perReplyMs.isEmpty()) {
        QTest::setBenchmarkResult(BenchLab::median(perReplyMs), QTest::WalltimeMilliseconds);
        return;
    }
    NewProtocolWorker worker;
    int processed = 0;
    connect(&worker, &BaseDeviceWorker::dataReady, &sink, &RecordSink::take, Qt::QueuedConnection);
    connect(&worker, &BaseDeviceWorker::dataReady, this, [&processed] { ++processed; }, Qt::DirectConnection);

    for (int round = 0; round < rounds; ++round) {
        processed = 0;
        worker.Start();  // opens the socket on the lab address and sends the probe
        QCOMPARE(BenchLab::waitForProbesAnswered(simulator, {QStringLiteral("new")}), burstSize);
        letQueueSettle();
        QElapsedTimer clock;
        clock.start();
        while (processed < burstSize && clock.elapsed() < 20000)
            QCoreApplication::processEvents();
        const qint64 ns = clock.nsecsElapsed();
        QCOMPARE(processed, burstSize);
        perReplyMs << double(ns) / 1e6 / burstSize;
        worker.Stop();
    }
    QTRY_COMPARE(sink.records.load(), burstSize * rounds);
    std::printf("worker burst: per reply %s ms\n", qPrintable(QString::number(BenchLab::median(perReplyMs))));
    QTest::setBenchmarkResult(BenchLab::median(perReplyMs), QTest::WalltimeMilliseconds);
}

void bench_WorkerBurst::receiveOnlyBurst()
{
    static QList<double> perReplyMs;
    if (!perReplyMs.isEmpty()) {
        QTest::setBenchmarkResult(BenchLab::median(perReplyMs), QTest::WalltimeMilliseconds);
        return;
    }
    for (int round = 0; round < rounds; ++round) {
        QUdpSocket socket;
        QVERIFY(socket.bind(Lab::workstationAddress(), 0));
        // The same receive buffer the worker's sockets ask for.
        socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4 * 1024 * 1024);
        socket.writeDatagram(newProbe, QHostAddress(QHostAddress::Broadcast), newPort);
        QCOMPARE(BenchLab::waitForProbesAnswered(simulator, {QStringLiteral("new")}), burstSize);
        letQueueSettle();
        int received = 0;
        QElapsedTimer clock;
        clock.start();
        while (received < burstSize && clock.elapsed() < 20000) {
            while (socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket.receiveDatagram();
                if (datagram.isValid())
                    ++received;
            }
        }
        const qint64 ns = clock.nsecsElapsed();
        QCOMPARE(received, burstSize);
        perReplyMs << double(ns) / 1e6 / burstSize;
    }
    std::printf("receive only: per reply %s ms\n", qPrintable(QString::number(BenchLab::median(perReplyMs))));
    QTest::setBenchmarkResult(BenchLab::median(perReplyMs), QTest::WalltimeMilliseconds);
}

QTEST_GUILESS_MAIN(bench_WorkerBurst)
#include "bench_workerburst.moc"
