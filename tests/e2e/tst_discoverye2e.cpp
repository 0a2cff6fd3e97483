// moc does not read raw string literals: it must not see the device tables.
#ifndef Q_MOC_RUN
#include "discoverydevices.h"
#endif
#include "devicemanager.h"
#include "e2esupport.h"
#include "lab.h"
#include "logcapture.h"
#include "new/newprotocolcontroller.h"
#include "old/oldprotocolcontroller.h"
#include "orveldevs/orveldevscontroller.h"
#include "simulator.h"
#include "tavik/tavikcontroller.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// Discovery of every family end to end: the simulator answers in the device
// namespace, the real controllers and their worker threads search from the
// workstation namespace, and the records, the log file and the simulator's
// own account are checked against the devices of discoverydevices.h.
using namespace E2e;

using namespace Devices;

namespace {

// The switch has no default, so a compiler can warn about a Family value without a case. The null
// return is for such a value only, and the callers use the result unchecked, so a new family needs
// its case here first.
std::unique_ptr<BaseDeviceController> makeController(Family family)
{
    switch (family) {
    case Family::Old: return std::make_unique<OldProtocolController>();
    case Family::New: return std::make_unique<NewProtocolController>();
    case Family::Tavik: return std::make_unique<TavikController>();
    case Family::OrvelDevs: return std::make_unique<OrvelDevsController>();
    }
    return nullptr;
}

// One family's real controller with its worker thread, and what it found.
class Search
{
public:
    // The initialisers run in declaration order: the spy needs the finished controller, and it
    // listens before the thread starts, so no record slips past it. Probing waits for start(),
    // which leaves a test room to open its log capture and take the simulator's mark.
    explicit Search(Family family) : controller(makeController(family)), found(controller.get(), &BaseDeviceController::dataReady)
    {
        controller->startWorkerThread();
    }

    void start() { emit controller->start(); }
    void stop() { emit controller->stop(); }

    // Gives the records from index `from` on, in order of arrival, or an empty list if there are
    // none that far. With 36 healthy records and two later ones, records(36) gives just the last
    // two.
    QStringList records(int from = 0) const
    {
        QStringList result;
        for (qsizetype i = from; i < found.size(); ++i)
            result << describe(found.at(i).at(0).value<BaseDeviceInfo>());
        return result;
    }

    std::unique_ptr<BaseDeviceController> controller;
    QSignalSpy found;
};

} // namespace

class tst_DiscoveryE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void search_data();
    void search();
    void droppedReply_data();
    void droppedReply();
    void twoAddresses_data();
    void twoAddresses();
    void ownMessageOnOtherSocket_data();
    void ownMessageOnOtherSocket();
    void allFamiliesThroughManager();

private:
    Simulator simulator;
};

// A skip or failure here keeps the test functions from running, so they may rely on a running
// simulator with the full device table.
void tst_DiscoveryE2e::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    if (Lab::simulatorPath().isEmpty())
        QSKIP("SKELVO_DEVSIM is not set: the simulator was not built");
    startProgramLog();
    QVERIFY2(simulator.start(simulatorArguments), qPrintable(simulator.errors()));
    // The whole line is compared because the rows depend on its numbers: 7, 7, 7 and 8 devices are
    // also the reply counts in search_data.
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("devsim ready"), 0),
             QStringList{QStringLiteral("devsim ready: 29 devices (old 7, new 7, tavik 7, orvel 8), 8 rpc listeners")});
}

void tst_DiscoveryE2e::cleanupTestCase()
{
    simulator.stop();
}

void tst_DiscoveryE2e::search_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("lines");
    // Counts the replies to the first probe, faulty ones included, so it exceeds the number of
    // devices that make records. New protocol: 3 healthy devices and the 4 of droppedReply_data
    // give 7; Tavik: 5 and 2 give 7; OrvelDevs: 3 and 5 give 8.
    QTest::addColumn<int>("replies");

    // Each of the three first answers brings one more detail request, which
    // every device answers: three records per device, all with the MAC.
    QTest::addRow("old protocol: two stages, records with MAC and padded texts")
        << Family::Old << repeated(oldRecords(), 3)
        << repeated(oldFoundLines(), 3) + sentLines({oldProbeSent, oldDetailRequestSent, oldDetailRequestSent, oldDetailRequestSent})
        << 7;
    QTest::addRow("new protocol: name from two parts, texts without terminator run on")
        << Family::New << newRecords() << newFoundLines() + sentLines({newProbeSent}) << 7;
    QTest::addRow("Tavik: name from F1 and F2, texts kept untrimmed")
        << Family::Tavik << tavikRecords() << tavikFoundLines() + sentLines({tavikProbeSent}) << 7;
    QTest::addRow("OrvelDevs: one-byte serial, both firmware forms, name to the end")
        << Family::OrvelDevs << orvelDevsRecords() << orvelDevsFoundLines() + sentLines({orvelDevsProbeSent}) << 8;
}

void tst_DiscoveryE2e::search()
{
    QFETCH(Family, family);
    QFETCH(QStringList, records);
    QFETCH(QStringList, lines);
    QFETCH(int, replies);

    Search search(family);
    const LogCapture log;
    const int since = simulator.mark();
    search.start();

    // The wait ends the moment the count fits, so one record too many could still be on its way.
    // The pause lets it arrive, and the full comparison then fails. Both sides are sorted because
    // replies from several devices have no fixed order.
    QTRY_COMPARE_WITH_TIMEOUT(search.found.size(), records.size(), answerTimeoutMs);
    QTest::qWait(settleMs);
    QCOMPARE(sorted(search.records()), sorted(records));

    // The simulator saw one probe, from the lab's address, and every device of the family replied to it.
    const QString name = simulatorName(family);
    const int port = simulator.probePort(name, QStringLiteral("10.231.0.1"), since);
    QVERIFY(port > 0);
    // Expecting exactly one line also shows that the probe was not repeated. The old family's
    // three detail requests must not match this prefix, as its row expects a single line too.
    QCOMPARE(simulator.linesStartingWith(QStringLiteral("probe %1 probe from ").arg(name), since),
             QStringList{QStringLiteral("probe %1 probe from 10.231.0.1:%2 to 255.255.255.255: %3 replies, 0 silent")
                             .arg(name)
                             .arg(port)
                             .arg(replies)});

    search.stop();
    // The stop may still be under way when the call returns, so the closing line is awaited before
    // the log is read. Comparing the complete list then catches any extra line, such as a second
    // probe.
    QTRY_VERIFY_WITH_TIMEOUT(log.messages(debugLevel).contains(socketsClosed), answerTimeoutMs);
    QCOMPARE(sorted(log.messages(debugLevel)), sorted(lines + QStringList{socketsClosed}));
}

void tst_DiscoveryE2e::droppedReply_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("replies");
    // The family's total with every faulty reply dropped, hence the same in all rows of a family:
    // 3 old devices times 3 detail requests make 9, and the families with one stage give 3, 5 and
    // 3.
    QTest::addColumn<int>("healthyRecords");

    // A faulty old device spoils both stages, so both of its replies must be sent and dropped. A
    // first answer wrongly taken as good would bring a fourth detail request and push the count
    // from 9 to at least 12.
    const QStringList oldReplies{QStringLiteral("first-answer"), QStringLiteral("detail-answer")};
    QTest::addRow("old reply one byte short") << Family::Old << QStringLiteral("10.232.0.13") << oldReplies << 9;
    QTest::addRow("old reply one byte long") << Family::Old << QStringLiteral("10.232.0.14") << oldReplies << 9;
    QTest::addRow("old reply with a wrong header") << Family::Old << QStringLiteral("10.232.0.15") << oldReplies << 9;
    QTest::addRow("old garbage") << Family::Old << QStringLiteral("10.232.0.16") << oldReplies << 9;
    const QStringList newReplies{QStringLiteral("answer")};
    QTest::addRow("new reply one byte short") << Family::New << QStringLiteral("10.232.0.23") << newReplies << 3;
    QTest::addRow("new reply one byte long") << Family::New << QStringLiteral("10.232.0.24") << newReplies << 3;
    QTest::addRow("new reply with a wrong header") << Family::New << QStringLiteral("10.232.0.25") << newReplies << 3;
    QTest::addRow("new garbage") << Family::New << QStringLiteral("10.232.0.26") << newReplies << 3;
    const QStringList tavikReplies{QStringLiteral("identify-answer")};
    QTest::addRow("Tavik reply with a lower-case prefix") << Family::Tavik << QStringLiteral("10.232.0.35") << tavikReplies << 5;
    QTest::addRow("Tavik garbage") << Family::Tavik << QStringLiteral("10.232.0.36") << tavikReplies << 5;
    const QStringList orvelReplies{QStringLiteral("reply")};
    QTest::addRow("OrvelDevs reply one byte short") << Family::OrvelDevs << QStringLiteral("10.232.0.43") << orvelReplies << 3;
    QTest::addRow("OrvelDevs reply one byte long") << Family::OrvelDevs << QStringLiteral("10.232.0.44") << orvelReplies << 3;
    QTest::addRow("OrvelDevs reply with a foreign command") << Family::OrvelDevs << QStringLiteral("10.232.0.45") << orvelReplies << 3;
    QTest::addRow("OrvelDevs reply with a bad checksum") << Family::OrvelDevs << QStringLiteral("10.232.0.46") << orvelReplies << 3;
    QTest::addRow("OrvelDevs garbage") << Family::OrvelDevs << QStringLiteral("10.232.0.47") << orvelReplies << 3;
}

// The family's other faulty devices answer too; the row only picks the one to look up. A missing
// record proves nothing about a silent device, so the simulator's account must first show the
// replies going out.
void tst_DiscoveryE2e::droppedReply()
{
    QFETCH(Family, family);
    QFETCH(QString, device);
    QFETCH(QStringList, replies);
    QFETCH(int, healthyRecords);

    Search search(family);
    const LogCapture log;
    const int since = simulator.mark();
    search.start();

    QTRY_COMPARE_WITH_TIMEOUT(search.found.size(), healthyRecords, answerTimeoutMs);
    QTest::qWait(settleMs);
    QCOMPARE(search.found.size(), healthyRecords);

    // The faulty replies did reach the worker's socket.
    const int port = simulator.probePort(simulatorName(family), QStringLiteral("10.231.0.1"), since);
    QVERIFY(port > 0);
    const QStringList sent = simulator.linesSince(since);
    for (const QString &kind : replies) {
        // The first arg call fills %1 to %3 in one pass and leaves %4 for the port, which ties the
        // reply to this search's own socket. What follows the bracket is not compared.
        const QString prefix = QStringLiteral("reply %1 %2 %3 -> 10.231.0.1:%4 [").arg(simulatorName(family), kind, device).arg(port);
        QVERIFY2(std::any_of(sent.begin(), sent.end(), [&](const QString &line) { return line.startsWith(prefix); }),
                 qPrintable(prefix));
    }

    for (const QString &record : search.records())
        QVERIFY2(!record.contains(QStringLiteral("ip=[%1]").arg(device)), qPrintable(record));
    // The bare address is looked for anywhere in a line, so even a note about the dropped reply
    // would fail the test: the drop has to be silent.
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(device), qPrintable(line));
}

void tst_DiscoveryE2e::twoAddresses_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QStringList>("lines");

    // Six first answers (three devices, two sockets), each broadcast from both
    // sockets: twelve detail requests, each answered by all three devices.
    QTest::addRow("old protocol")
        << Family::Old << repeated(oldRecords(), 12)
        << repeated(oldFoundLines(), 12) + sentLines({oldProbeSent, oldProbeSent2})
               + repeated(sentLines({oldDetailRequestSent, oldDetailRequestSent2}), 6);
    QTest::addRow("new protocol") << Family::New << repeated(newRecords(), 2)
                                  << repeated(newFoundLines(), 2) + sentLines({newProbeSent, newProbeSent2});
    QTest::addRow("Tavik") << Family::Tavik << repeated(tavikRecords(), 2)
                           << repeated(tavikFoundLines(), 2) + sentLines({tavikProbeSent, tavikProbeSent2});
    QTest::addRow("OrvelDevs") << Family::OrvelDevs << repeated(orvelDevsRecords(), 2)
                               << repeated(orvelDevsFoundLines(), 2) + sentLines({orvelDevsProbeSent, orvelDevsProbeSent2});
}

void tst_DiscoveryE2e::twoAddresses()
{
    QFETCH(Family, family);
    QFETCH(QStringList, records);
    QFETCH(QStringList, lines);

    // Set up before the worker starts looking for addresses to send from, and declared before
    // Search so that it is destroyed after it.
    const Lab::SecondAddress second;
    QVERIFY(second.ok());
    Search search(family);
    const LogCapture log;
    const int since = simulator.mark();
    search.start();

    QTRY_COMPARE_WITH_TIMEOUT(search.found.size(), records.size(), answerTimeoutMs);
    QTest::qWait(settleMs);
    QCOMPARE(sorted(search.records()), sorted(records));

    // Both probes really left, one from each address.
    QVERIFY(simulator.probePort(simulatorName(family), QStringLiteral("10.231.0.1"), since) > 0);
    // A doubled record count alone could also come from one socket probing twice; a port found for
    // each source address rules that out.
    QVERIFY(simulator.probePort(simulatorName(family), QStringLiteral("10.231.0.3"), since) > 0);

    search.stop();
    QTRY_VERIFY_WITH_TIMEOUT(log.messages(debugLevel).contains(socketsClosed), answerTimeoutMs);
    QCOMPARE(sorted(log.messages(debugLevel)), sorted(lines + QStringList{socketsClosed}));
}

void tst_DiscoveryE2e::ownMessageOnOtherSocket_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QByteArray>("message");
    // Records of the ordinary search on two addresses, which must be in before the test sends its
    // own messages: 3 times 12 is 36 for the old family, 3 times 2 is 6, and Tavik's 5 times 2 is
    // 10.
    QTest::addColumn<int>("healthyRecords");

    QTest::addRow("old probe") << Family::Old << QByteArray::fromHex("000100f6") << 36;
    QTest::addRow("old detail request") << Family::Old << QByteArray::fromHex("000100e2") << 36;
    QTest::addRow("new probe") << Family::New << QByteArray::fromHex("cdf1000000000009f938a8df") << 6;
    QTest::addRow("Tavik probe") << Family::Tavik << QByteArrayLiteral("IDENTIFY?") << 10;
    QTest::addRow("Tavik set command") << Family::Tavik << QByteArrayLiteral("INTS:abc,53910,1,10001") << 10;
    QTest::addRow("OrvelDevs probe") << Family::OrvelDevs << QByteArray::fromHex("ff0402fb") << 6;
}
// On Linux a socket bound to one address never receives a broadcast, so the
// worker's own broadcast cannot reach its other socket by itself. The closest
// real path: the very datagram its first socket would send, from that
// socket's own address and port, delivered to its second socket, and the
// other way round.
void tst_DiscoveryE2e::ownMessageOnOtherSocket()
{
    QFETCH(Family, family);
    QFETCH(QByteArray, message);
    QFETCH(int, healthyRecords);

    const Lab::SecondAddress second;
    QVERIFY(second.ok());
    Search search(family);
    const int since = simulator.mark();
    search.start();
    // The exact healthy records are twoAddresses' business; a late extra one would fail the fence check below.
    QTRY_COMPARE_WITH_TIMEOUT(search.found.size(), healthyRecords, answerTimeoutMs);

    const QString name = simulatorName(family);
    // Both ports are needed before anything is sent, since each serves once as the source and once
    // as the destination.
    const int firstPort = simulator.probePort(name, QStringLiteral("10.231.0.1"), since);
    const int secondPort = simulator.probePort(name, QStringLiteral("10.231.0.3"), since);
    QVERIFY(firstPort > 0);
    QVERIFY(secondPort > 0);

    // The worker binds its sockets shared, so a test socket can take the same
    // address and port, one at a time, for as long as it sends.
    const LogCapture log;
    // The fence is a datagram the worker does turn into a record. It is sent right behind the
    // message, from the same socket to the same port, so its record shows that the message ahead
    // of it has been read as well. This relies on the two datagrams keeping their order.
    const QByteArray fence = fenceReply(family);
    const struct
    {
        QString from;
        int fromPort;
        QString to;
        int toPort;
    } directions[] = {{QStringLiteral("10.231.0.1"), firstPort, QStringLiteral("10.231.0.3"), secondPort},
                      {QStringLiteral("10.231.0.3"), secondPort, QStringLiteral("10.231.0.1"), firstPort}};
    for (const auto &direction : directions) {
        QUdpSocket asWorkerSocket;
        QVERIFY2(asWorkerSocket.bind(QHostAddress(direction.from), quint16(direction.fromPort),
                                     QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint),
                 qPrintable(asWorkerSocket.errorString()));
        const QHostAddress to(direction.to);
        QCOMPARE(asWorkerSocket.writeDatagram(message, to, quint16(direction.toPort)), qint64(message.size()));
        QCOMPARE(asWorkerSocket.writeDatagram(fence, to, quint16(direction.toPort)), qint64(fence.size()));
    }

    // One fence per direction: the old family goes from 36 records to 38.
    QTRY_COMPARE_WITH_TIMEOUT(search.found.size(), healthyRecords + 2, answerTimeoutMs);
    QTest::qWait(settleMs);
    // Only the fences: the messages made no record, no detail request, no line.
    QCOMPARE(sorted(search.records(healthyRecords)), sorted(fenceRecords(family)));
    // The capture was opened after the healthy records had arrived, so only the fences' lines are
    // expected in it.
    QCOMPARE(sorted(log.messages(debugLevel)), sorted(fenceLines(family)));
}

// The program's own path: one manager, the four controllers in the window's
// order, one search over all families at once.
void tst_DiscoveryE2e::allFamiliesThroughManager()
{
    DeviceManager manager;
    for (Family family : {Family::Old, Family::New, Family::Tavik, Family::OrvelDevs})
        manager.addController(makeController(family).release());
    QSignalSpy found(&manager, &DeviceManager::dataReady);
    QSignalSpy ended(&manager, &DeviceManager::searchEnded);
    const LogCapture log;

    manager.startSearch();
    // 9 old, 3 new, 5 Tavik and 3 OrvelDevs records make 20. The old protocol keeps its factor of
    // 3 here, so a reply of another family must not set off a further detail request.
    const QStringList records = repeated(oldRecords(), 3) + newRecords() + tavikRecords() + orvelDevsRecords();
    QTRY_COMPARE_WITH_TIMEOUT(found.size(), records.size(), answerTimeoutMs);
    QTest::qWait(settleMs);
    QStringList actual;
    for (const QList<QVariant> &emission : std::as_const(found))
        actual << describe(emission.at(0).value<BaseDeviceInfo>());
    QCOMPARE(sorted(actual), sorted(records));

    manager.stopSearch();
    // Four workers close their sockets, one line each; after the first of these lines the others
    // may still be at work.
    QTRY_COMPARE_WITH_TIMEOUT(log.messages(debugLevel).count(socketsClosed), 4, answerTimeoutMs);
    // Stopping by hand is not expected to emit searchEnded, and this is checked only once all four
    // have closed.
    QCOMPARE(ended.size(), 0);
    // Log texts are compared letter for letter, so "stoped" has to stay as the program writes it.
    const QStringList lines = QStringList{QStringLiteral("Search started."), QStringLiteral("Search stoped.")}
        + repeated(oldFoundLines(), 3) + newFoundLines() + tavikFoundLines() + orvelDevsFoundLines()
        + sentLines({oldProbeSent, oldDetailRequestSent, oldDetailRequestSent, oldDetailRequestSent, newProbeSent, tavikProbeSent,
                     orvelDevsProbeSent})
        + repeated({socketsClosed}, 4);
    QCOMPARE(sorted(log.messages(debugLevel)), sorted(lines));
}

QTEST_MAIN(tst_DiscoveryE2e)
#include "tst_discoverye2e.moc"
