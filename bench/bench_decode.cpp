#include "logger.h"
#include "new/newprotocolworker.h"
#include "old/oldprotocolworker.h"
#include "orveldevs/orveldevsworker.h"
#include "replies.h"
#include "tavik/tavikworker.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// One reply of each family: the decoder alone (as the worker calls it for a
// received datagram, "Found" line written by the installed logger) against
// the kernel carrying the same datagram through a loopback socket. A second
// figure discards the log lines instead of writing them, to show how much of
// a reply's cost is the required write of its line.
class bench_Decode : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decode_data() { rows(); }
    void decode();
    void decodeLinesDiscarded_data() { rows(); }
    void decodeLinesDiscarded();
    void loopbackReceive_data() { rows(); }
    void loopbackReceive();

private:
    void rows();
    void runDecode();

    QTemporaryDir logHome;
};

void bench_Decode::initTestCase()
{
    QVERIFY(logHome.isValid());
    // The log goes where the program's would, but under a temporary home.
    qputenv("XDG_DATA_HOME", logHome.path().toUtf8());
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
}

void bench_Decode::rows()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QByteArray>("reply");
    QTest::addRow("old") << 0 << BenchReplies::oldDetailAnswer();
    QTest::addRow("new") << 1 << BenchReplies::newAnswer();
    QTest::addRow("tavik") << 2 << BenchReplies::tavikAnswer();
    QTest::addRow("orveldevs") << 3 << BenchReplies::orvelReply();
}

void bench_Decode::decode()
{
    runDecode();
}

void bench_Decode::decodeLinesDiscarded()
{
    const QtMessageHandler logger = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
    runDecode();
    qInstallMessageHandler(logger);
}

void bench_Decode::runDecode()
{
    QFETCH(int, family);
    QFETCH(QByteArray, reply);

    std::unique_ptr<BaseDeviceWorker> worker;
    switch (family) {
    case 0: worker = std::make_unique<OldProtocolWorker>(); break;
    case 1: worker = std::make_unique<NewProtocolWorker>(); break;
    case 2: worker = std::make_unique<TavikWorker>(); break;
    default: worker = std::make_unique<OrvelDevsWorker>(); break;
    }
    const QHostAddress sender(QStringLiteral("10.232.0.1"));
    QNetworkDatagram datagram(reply, QHostAddress(QStringLiteral("10.231.0.1")), 50123);
    datagram.setSender(sender, 30718);
    int records = 0;
    connect(worker.get(), &BaseDeviceWorker::dataReady, this, [&records] { ++records; });
    if (family == 0) {
        // The detail answer completes the entry its first answer made (no
        // socket is open, so the detail request goes nowhere).
        QNetworkDatagram first(BenchReplies::oldFirstAnswer(), QHostAddress(QStringLiteral("10.231.0.1")), 50123);
        first.setSender(sender, 30718);
        worker->processIncomingDatagram(first);
    }
    worker->processIncomingDatagram(datagram);
    QCOMPARE(records, 1);

    QBENCHMARK {
        worker->processIncomingDatagram(datagram);
    }
    QVERIFY(records > 1);
}

void bench_Decode::loopbackReceive()
{
    QFETCH(QByteArray, reply);

    QUdpSocket receiver;
    QUdpSocket sender;
    QVERIFY(receiver.bind(QHostAddress::LocalHost, 0));
    QVERIFY(sender.bind(QHostAddress::LocalHost, 0));
    const quint16 port = receiver.localPort();

    qsizetype received = 0;
    QBENCHMARK {
        sender.writeDatagram(reply, QHostAddress::LocalHost, port);
        while (!receiver.hasPendingDatagrams()) {
        }
        received += receiver.receiveDatagram().data().size();
    }
    QVERIFY(received >= reply.size());
}

QTEST_GUILESS_MAIN(bench_Decode)
#include "bench_decode.moc"
