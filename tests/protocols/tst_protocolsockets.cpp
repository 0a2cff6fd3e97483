/*
 * Runs the workers with real sockets in the lab network and compares the lines they log with the
 * broadcasts expected of them. Start opens the sockets and sends the probe, Stop closes them, and
 * Tavik's SetNewParams can open them without a search. The workers are used without a controller,
 * so they run in the test's own thread, and datagrams are either passed straight to the decoder
 * or, in the last test, sent from a second socket. Where a LogCapture is created decides which
 * lines a test sees, so moving it changes the expected list.
 */
#include "datagrams.h"
#include "lab.h"
#include "new/newprotocolworker.h"
#include "old/oldprotocolworker.h"
#include "orveldevs/orveldevsworker.h"
#include "simfamily.h"
#include "tavik/tavikworker.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

// What the workers put on the wire, read from the framework's "Sent" lines: a
// socket in this namespace does not see the broadcasts of its own namespace.
namespace {

std::unique_ptr<BaseDeviceWorker> makeWorker(Family family)
{
    switch (family) {
    case Family::Old: return std::make_unique<OldProtocolWorker>();
    case Family::New: return std::make_unique<NewProtocolWorker>();
    case Family::Tavik: return std::make_unique<TavikWorker>();
    case Family::OrvelDevs: return std::make_unique<OrvelDevsWorker>();
    }
    return nullptr;
}

// payloadAsLogged brings its own quotes and escapes. The three values go into a single arg() call,
// which replaces all markers in one pass, so a percent sign in the payload is not taken for a
// marker.
QString sentLine(const QString &payloadAsLogged, const QHostAddress &from)
{
    return QStringLiteral(R"(Sent %1 to 255.255.255.255 from "%2" via "%3")")
        .arg(payloadAsLogged, from.toString(), Lab::workstationInterface());
}

const QString socketsClosed = QStringLiteral("All sockets closed and scheduled for deletion.");

// Reaches the worker's sockets, to send a device's answer to one of them.
class ReachableTavikWorker : public TavikWorker
{
public:
    // Returns a borrowed pointer, or null when no socket is bound to the address. Stop schedules
    // the sockets for deletion, so the pointer must not be used after it.
    QUdpSocket *socketOn(const QHostAddress &address) const
    {
        for (QUdpSocket *socket : sockets) {
            if (socket->localAddress() == address)
                return socket;
        }
        return nullptr;
    }
};

// The parts add up to 130 bytes, with 0xee as filler between the fields. It carries no MAC that
// the test expects back; that comes from the first answer.
QByteArray oldDetailAnswer()
{
    return QByteArray::fromHex("000000d2ff") + QByteArray(23, '\xee') + QByteArray::fromHex("01a4")
        + QByteArray(1, '\xee') + QByteArray::fromHex("58310000000000000000000000000000") + QByteArray(60, '\xee')
        + QByteArray::fromHex("53454e534f522d41424300000000") + QByteArray(9, '\xee');
}

// The last six bytes, 02 5c 11 d1 ea 01, are the MAC that oldStartForgetsPreviousSearch() expects
// in the later records.
QByteArray oldFirstAnswer()
{
    return QByteArray::fromHex("000000f700202002583920000110000062a70d30ff000000025c11d1ea01");
}

} // namespace

class tst_ProtocolSockets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void startBroadcastsProbe_data();
    void startBroadcastsProbe();
    void oldFirstAnswerBroadcastsDetailRequest();
    void oldStartForgetsPreviousSearch();
    void tavikSetCommand_data();
    void tavikSetCommand();
    void tavikSetCommandFromEverySocket();
    void tavikIgnoresOtherSettings_data();
    void tavikIgnoresOtherSettings();
    void tavikConfirmationAfterSearchEnded();
};

void tst_ProtocolSockets::initTestCase()
{
    // Stands first because the tests below open real sockets and take their addresses and
    // interface from Lab.
    SKELVO_REQUIRE_LAB();
    initProtocolTest();
}

void tst_ProtocolSockets::startBroadcastsProbe_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QString>("probeAsLogged");

    QTest::addRow("old protocol") << Family::Old << R"("\x00\x01\x00\xF6")";
    // QDebug closes and reopens the quotes between \xF9 and 8, because 8 is a hex digit and would
    // otherwise read as part of the escape. The byte 0x09 appears as \t.
    QTest::addRow("new protocol") << Family::New << R"("\xCD\xF1\x00\x00\x00\x00\x00\t\xF9""8\xA8\xDF")";
    QTest::addRow("Tavik") << Family::Tavik << R"("IDENTIFY?")";
    QTest::addRow("OrvelDevs") << Family::OrvelDevs << R"("\xFF\x04\x02\xFB")";
}

void tst_ProtocolSockets::startBroadcastsProbe()
{
    QFETCH(Family, family);
    QFETCH(QString, probeAsLogged);

    const auto worker = makeWorker(family);
    const LogCapture log;

    worker->Start();
    QCOMPARE(log.messages(debugLevel), QStringList{sentLine(probeAsLogged, Lab::workstationAddress())});

    worker->Stop();
    // Reading the log does not empty it, so the probe line is expected again, followed by the
    // closing line.
    QCOMPARE(log.messages(debugLevel),
             QStringList({sentLine(probeAsLogged, Lab::workstationAddress()), socketsClosed}));
}

void tst_ProtocolSockets::oldFirstAnswerBroadcastsDetailRequest()
{
    OldProtocolWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    worker.Start();
    // Created after Start, which keeps the probe out of the expected lines.
    const LogCapture log;

    worker.processIncomingDatagram(datagramFrom(oldFirstAnswer(), QStringLiteral("10.232.0.5")));
    worker.processIncomingDatagram(datagramFrom(oldFirstAnswer(), QStringLiteral("10.232.0.6")));

    const QString detailRequest = sentLine(QStringLiteral(R"("\x00\x01\x00\xE2")"), Lab::workstationAddress());
    // Each first answer triggers its own request, and the request is a broadcast rather than a
    // reply to the sender. No record is due until a detail answer arrives.
    QCOMPARE(log.messages(debugLevel), QStringList({detailRequest, detailRequest}));
    QCOMPARE(found.count(), 0);
}

void tst_ProtocolSockets::oldStartForgetsPreviousSearch()
{
    OldProtocolWorker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    const QString device = QStringLiteral("10.232.0.5");

    worker.Start();
    worker.processIncomingDatagram(datagramFrom(oldFirstAnswer(), device));
    worker.processIncomingDatagram(datagramFrom(oldDetailAnswer(), device));
    worker.Stop();
    // Stop keeps the table.
    worker.processIncomingDatagram(datagramFrom(oldDetailAnswer(), device));
    worker.Start();
    // The same detail answer now finds an empty table, since Start cleared what the first answer
    // had stored. It still gives a record, but with an empty MAC.
    worker.processIncomingDatagram(datagramFrom(oldDetailAnswer(), device));

    QCOMPARE(found.count(), 3);
    QCOMPARE(found.at(0).at(0).value<BaseDeviceInfo>().macAddress, QStringLiteral("02-5c-11-d1-ea-01"));
    QCOMPARE(found.at(1).at(0).value<BaseDeviceInfo>().macAddress, QStringLiteral("02-5c-11-d1-ea-01"));
    QCOMPARE(found.at(2).at(0).value<BaseDeviceInfo>().macAddress, QString());
}

void tst_ProtocolSockets::tavikSetCommand_data()
{
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("commandAsLogged");

    QTest::addRow("automatic addressing") << true << R"("INTS:abc,53910,1,10001")";
    QTest::addRow("fixed address") << false << R"("INTS:abc,53910,0,10001,3232235826,4294967040,3232235777")";
}

void tst_ProtocolSockets::tavikSetCommand()
{
    QFETCH(bool, automatic);
    QFETCH(QString, commandAsLogged);

    TavikWorker worker;
    auto config = QSharedPointer<TavikConfig>::create();
    config->automatic = automatic;
    config->serialNumber = QStringLiteral("abc");
    // The addresses are set in both rows, so the automatic row also shows that they are left out
    // of the command.
    config->ipAddress = QStringLiteral("192.168.1.50");
    config->subnetMask = QStringLiteral("255.255.255.0");
    config->gateway = QStringLiteral("192.168.1.1");
    const LogCapture log;

    // No search runs: the worker must open its sockets itself and keep them.
    worker.SetNewParams(config);
    QCOMPARE(log.messages(debugLevel), QStringList{sentLine(commandAsLogged, Lab::workstationAddress())});

    worker.Stop();
    // The closing line proves that the sockets opened by SetNewParams were still there when Stop
    // was called.
    QCOMPARE(log.messages(debugLevel),
             QStringList({sentLine(commandAsLogged, Lab::workstationAddress()), socketsClosed}));
}

void tst_ProtocolSockets::tavikSetCommandFromEverySocket()
{
    // The address has to exist before Start, which opens the sockets. Declared before the worker,
    // it also outlives it.
    const Lab::SecondAddress second;
    QVERIFY(second.ok());
    TavikWorker worker;
    worker.Start();
    auto config = QSharedPointer<TavikConfig>::create();
    config->automatic = true;
    config->serialNumber = QStringLiteral("abc");
    const LogCapture log;

    worker.SetNewParams(config);

    QStringList lines = log.messages(debugLevel);
    // Sorting both lists makes the comparison independent of the order in which the sockets send.
    lines.sort();
    QStringList expected{sentLine(QStringLiteral(R"("INTS:abc,53910,1,10001")"), Lab::workstationAddress()),
                         sentLine(QStringLiteral(R"("INTS:abc,53910,1,10001")"), Lab::secondWorkstationAddress())};
    expected.sort();
    QCOMPARE(lines, expected);
    worker.Stop();
}

void tst_ProtocolSockets::tavikIgnoresOtherSettings_data()
{
    QTest::addColumn<ConfigPtr>("config");

    auto orvelDevs = QSharedPointer<OrvelDevsConfig>::create();
    orvelDevs->ipMode = 1;
    orvelDevs->deviceAddress = QStringLiteral("10.232.0.5");
    // A valid handle to another family's settings: the worker has to check the real type before
    // reading Tavik fields. The next row does the same for a null handle.
    QTest::addRow("OrvelDevs settings") << ConfigPtr(orvelDevs);
    QTest::addRow("empty handle") << ConfigPtr();
}

void tst_ProtocolSockets::tavikIgnoresOtherSettings()
{
    QFETCH(ConfigPtr, config);

    TavikWorker worker;
    QSignalSpy failed(&worker, &BaseDeviceWorker::errorOccurred);
    const LogCapture log;

    worker.SetNewParams(config);
    // Closing logs a line only when sockets were opened.
    worker.Stop();

    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(failed.count(), 0);
}

void tst_ProtocolSockets::tavikConfirmationAfterSearchEnded()
{
    const Lab::SecondAddress second;
    QVERIFY(second.ok());
    ReachableTavikWorker worker;
    QSignalSpy applied(&worker, &BaseDeviceWorker::settingsApplied);
    // Start and Stop leave a finished search behind, so the socket that hears the confirmation
    // must come from SetNewParams.
    worker.Start();
    worker.Stop();
    auto config = QSharedPointer<TavikConfig>::create();
    config->automatic = true;
    config->serialNumber = QStringLiteral("abc");
    worker.SetNewParams(config);

    QUdpSocket *listening = worker.socketOn(Lab::workstationAddress());
    QVERIFY(listening);
    QUdpSocket device;
    // The second address plays the device, and port 0 lets the system pick a free port.
    QVERIFY(device.bind(Lab::secondWorkstationAddress(), 0));
    const LogCapture log;
    // Sent to the socket's own address and port instead of as a broadcast, so it arrives even
    // within one namespace.
    device.writeDatagram(QByteArray("INTO:abc"), Lab::workstationAddress(), listening->localPort());

    // The worker reads its socket when the event loop reports data, and wait() runs that loop.
    QVERIFY(applied.wait());
    QCOMPARE(applied.count(), 1);
    QCOMPARE(applied.at(0).at(0).toString(), QStringLiteral("abc"));
    QCOMPARE(log.messages(debugLevel), QStringList{R"(Settings applied successfully for device SN: "abc")"});
    worker.Stop();
}

QTEST_GUILESS_MAIN(tst_ProtocolSockets)
#include "tst_protocolsockets.moc"
