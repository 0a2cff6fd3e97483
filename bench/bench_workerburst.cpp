#include "benchlab.h"
#include "logger.h"
#include "new/newprotocolworker.h"
#include "receivebuffer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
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

// Whether this process's sockets get less than the workers ask for: the run
// under the shim (scripts/bench.sh) names its rows after that.
bool receiveBufferCapped()
{
    return ReceiveBuffer::reportedFor(Lab::workstationAddress(), BaseDeviceWorker::receiveBufferBytes)
           < 2 * BaseDeviceWorker::receiveBufferBytes;
}

} // namespace

// A burst of replies that already waits in the kernel, drained end to end by
// the worker (receive, decode, "Found" line, queued dataReady) against a bare
// loop that only receives the same burst. Per reply, median of the rounds:
// until the worker has read the whole burst (its first record comes after
// that), and until it has handled every reply.
//
// Then bursts as they come: the worker on a thread of its own, as in the
// window, answered by 1000 and 5000 devices at once; how many replies it
// hands on, median of the rounds. Run once as it is and once under the
// receive buffer shim (rows named "capped" then).
class bench_WorkerBurst : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void workerBurst();
    void workerReading();
    void receiveOnlyBurst();
    void liveBurst_data();
    void liveBurst();

private:
    bool startSimulator(int devices);

    QTemporaryDir logHome;
    QProcess simulator;
    int simulated = 0;
    QThread sinkThread;
    RecordSink sink;
    QList<double> readingPerReplyMs;
};

// devsim with `devices` new-protocol devices, unless it already runs with
// that many. Never under the shim: only the workstation's side is capped.
bool bench_WorkerBurst::startSimulator(int devices)
{
    if (simulated == devices && simulator.state() == QProcess::Running)
        return true;
    simulator.terminate();
    simulator.waitForFinished(5000);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("LD_PRELOAD"));
    simulator.setProcessEnvironment(environment);
    simulated = devices;
    return BenchLab::startSimulator(simulator, {QStringLiteral("--quiet"), QStringLiteral("--generate"),
                                                QStringLiteral("new:%1:10.232.0.1").arg(devices)});
}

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
    std::printf("receive buffer: %d bytes granted of %d asked\n",
                ReceiveBuffer::reportedFor(Lab::workstationAddress(), BaseDeviceWorker::receiveBufferBytes) / 2,
                BaseDeviceWorker::receiveBufferBytes);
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
    QVERIFY(startSimulator(burstSize));
    NewProtocolWorker worker;
    int processed = 0;
    QElapsedTimer clock;
    qint64 firstRecordNs = 0;
    connect(&worker, &BaseDeviceWorker::dataReady, &sink, &RecordSink::take, Qt::QueuedConnection);
    connect(&worker, &BaseDeviceWorker::dataReady, this, [&] {
        if (processed++ == 0)
            firstRecordNs = clock.nsecsElapsed();
    }, Qt::DirectConnection);

    for (int round = 0; round < rounds; ++round) {
        processed = 0;
        worker.Start();  // opens the socket on the lab address and sends the probe
        QCOMPARE(BenchLab::waitForProbesAnswered(simulator, {QStringLiteral("new")}), burstSize);
        letQueueSettle();
        clock.start();
        while (processed < burstSize && clock.elapsed() < 20000)
            QCoreApplication::processEvents();
        const qint64 ns = clock.nsecsElapsed();
        QCOMPARE(processed, burstSize);
        perReplyMs << double(ns) / 1e6 / burstSize;
        readingPerReplyMs << double(firstRecordNs) / 1e6 / burstSize;
        worker.Stop();
    }
    QTRY_COMPARE(sink.records.load(), burstSize * rounds);
    std::printf("worker burst: per reply %s ms, reading %s ms\n", qPrintable(QString::number(BenchLab::median(perReplyMs))),
                qPrintable(QString::number(BenchLab::median(readingPerReplyMs))));
    QTest::setBenchmarkResult(BenchLab::median(perReplyMs), QTest::WalltimeMilliseconds);
}

void bench_WorkerBurst::workerReading()
{
    QVERIFY2(!readingPerReplyMs.isEmpty(), "workerBurst measures this");
    QTest::setBenchmarkResult(BenchLab::median(readingPerReplyMs), QTest::WalltimeMilliseconds);
}

void bench_WorkerBurst::receiveOnlyBurst()
{
    static QList<double> perReplyMs;
    if (!perReplyMs.isEmpty()) {
        QTest::setBenchmarkResult(BenchLab::median(perReplyMs), QTest::WalltimeMilliseconds);
        return;
    }
    QVERIFY(startSimulator(burstSize));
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

void bench_WorkerBurst::liveBurst_data()
{
    QTest::addColumn<int>("devices");
    const char *const buffer = receiveBufferCapped() ? "capped" : "uncapped";
    QTest::addRow("%s 1000", buffer) << 1000;
    QTest::addRow("%s 5000", buffer) << 5000;
}

void bench_WorkerBurst::liveBurst()
{
    QFETCH(int, devices);
    static QHash<int, QList<double>> foundByDevices;
    QList<double> &found = foundByDevices[devices];
    if (!found.isEmpty()) {
        QTest::setBenchmarkResult(BenchLab::median(found), QTest::Events);
        return;
    }
    QVERIFY(startSimulator(devices));

    QThread workerThread;
    auto *worker = new NewProtocolWorker;
    worker->moveToThread(&workerThread);
    connect(&workerThread, &QThread::finished, worker, &QObject::deleteLater);
    int records = 0;
    connect(worker, &BaseDeviceWorker::dataReady, this, [&records] { ++records; }, Qt::QueuedConnection);
    workerThread.start();

    static const QRegularExpression answered(QStringLiteral("^probe new probe .*: (\\d+) replies"));
    for (int round = 0; round < rounds; ++round) {
        records = 0;
        QMetaObject::invokeMethod(worker, &BaseDeviceWorker::Start, Qt::QueuedConnection);
        // Until the simulator has sent the burst and no record came for a
        // while: a reply the kernel dropped never comes. This thread sleeps
        // in between, as the window's would: a busy wait here would take the
        // core the worker needs.
        int sent = -1;
        int seen = 0;
        QElapsedTimer clock;
        clock.start();
        QElapsedTimer sinceRecord;
        sinceRecord.start();
        QEventLoop loop;
        QTimer tick;
        connect(&tick, &QTimer::timeout, &loop, [&] {
            if (records != seen) {
                seen = records;
                sinceRecord.restart();
            }
            while (simulator.canReadLine()) {
                const QRegularExpressionMatch match = answered.match(QString::fromUtf8(simulator.readLine()));
                if (match.hasMatch())
                    sent = match.captured(1).toInt();
            }
            const bool settled = sent >= 0 && (records >= sent || sinceRecord.elapsed() >= 500);
            if (settled || clock.elapsed() >= 20000)
                loop.quit();
        });
        tick.start(20);
        loop.exec();
        QCOMPARE(sent, devices);
        QMetaObject::invokeMethod(worker, &BaseDeviceWorker::Stop, Qt::BlockingQueuedConnection);
        QCoreApplication::sendPostedEvents();
        found << records;
    }
    workerThread.quit();
    workerThread.wait();

    std::printf("%s: found %s of %d (median of %d bursts; least %s)\n", QTest::currentDataTag(),
                qPrintable(QString::number(BenchLab::median(found))), devices, rounds,
                qPrintable(QString::number(*std::min_element(found.cbegin(), found.cend()))));
    QTest::setBenchmarkResult(BenchLab::median(found), QTest::Events);
}

QTEST_GUILESS_MAIN(bench_WorkerBurst)
#include "bench_workerburst.moc"
