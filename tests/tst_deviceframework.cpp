/*
 * Tests device search workers and their controller with real UDP sockets in a lab of network
 * namespaces: which sockets get opened, which datagrams reach the handler and in what order, what
 * is logged, and on which thread the work runs. The same executable is also its own helper:
 * startChild runs it again inside another namespace with a mode argument, and main hands such a
 * run to childMain instead of the tests. Parent and child communicate through standard output and
 * the exit code. initTestCase has to succeed first, since it requires the lab and sets up the
 * logger.
 */
#include "lab.h"
#include "logcapture.h"
#include "logger.h"
#include "testfamily.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

// The port the workers send their probe to. The echo child has to be bound to the same number to
// hear it, so the parent passes it on the command line.
constexpr quint16 probePort = 47001;

// Child modes, run through `ip netns exec` in another namespace of the lab.
int childMain(const QByteArray &mode, int argc, char **argv)
{
    // The value returned from here becomes the exit code the parent compares: 0 is success, 1 an
    // unknown mode, and 2 to 4 tell which step of the echo mode failed.
    QCoreApplication app(argc, argv);
    if (mode == "--echo-once") {
        // A device: answer one datagram on the given port with "reply:" + payload.
        QUdpSocket socket;
        // The port is taken from argv[2], so whoever starts this mode has to pass it.
        if (!socket.bind(QHostAddress::AnyIPv4, quint16(QByteArray(argv[2]).toUInt())))
            return 2;
        // The parent waits for this line before it lets a worker probe. Standard output to a pipe
        // is buffered in blocks, so without the flush the word would stay here while this process
        // waits for a datagram.
        std::puts("ready");
        std::fflush(stdout);
        if (!socket.waitForReadyRead(10000))
            return 3;
        const QNetworkDatagram in = socket.receiveDatagram();
        // The answer goes to the address and port the probe came from, so it arrives at the very
        // socket that sent it.
        const qint64 written = socket.writeDatagram(QByteArray("reply:") + in.data(), in.senderAddress(), quint16(in.senderPort()));
        return written > 0 ? 0 : 4;
    }
    if (mode == "--count-sockets") {
        // A namespace without a usable interface: open, broadcast, report.
        QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
        QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
        Logger::init();
        LogCapture log;
        // No event loop runs in this mode, so whatever Start() has not opened or logged by the
        // time it returns is not counted.
        TestWorker worker(probePort);
        worker.Start();
        // The casts make the sizes match %lld. noUsableInterfaceOpensNothing compares this text
        // byte for byte, so both have to change together.
        std::printf("sockets %lld lines %lld\n", qlonglong(worker.openSocketList().size()), qlonglong(log.lines().size()));
        return 0;
    }
    return 1;
}

// Builds the log line expected for a probe sent from the given address. The doubled backslashes
// stand for a literal backslash, so the line has to contain the text \x00 and not a zero byte.
QString sentLine(const QHostAddress &from)
{
    return QStringLiteral("Sent \"\\x00\\x01\\xF6probe\" to 255.255.255.255 from \"%1\" via \"%2\"")
        .arg(from.toString(), Lab::workstationInterface());
}

} // namespace

class tst_DeviceFramework : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void socketPerAddress_data();
    void socketPerAddress();
    void noUsableInterfaceOpensNothing();
    void ownAddressIsDropped();
    void repliesAreHandledInArrivalOrder();
    void replyFromDeviceNamespaceArrives();
    void stopWithoutStartLogsNothing();
    void closeLogsOnceAndReopenReplaces();
    void controllerWiresWorkerOnItsThread();
    void destroyingControllerDuringSearchClosesSockets();
    void errorShowsPlainTextBox();

private:
    QProcess *startChild(const QString &ns, const QStringList &arguments);
};

void tst_DeviceFramework::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
}

// Qt Test calls this after each test function and each data row. It loops because closing one
// modal box can uncover another.
void tst_DeviceFramework::cleanup()
{
    // A failed check must not leave a box open for the next test.
    while (QWidget *w = QApplication::activeModalWidget())
        w->close();
}

// Runs this same executable inside the given namespace. The process belongs to the test object and
// is freed with it, at the end of main. The call does not wait for the start, so the caller has to
// wait for output or for the exit.
QProcess *tst_DeviceFramework::startChild(const QString &ns, const QStringList &arguments)
{
    auto *process = new QProcess(this);
    process->start(QStringLiteral("ip"), QStringList{QStringLiteral("netns"), QStringLiteral("exec"), ns,
                                                     QCoreApplication::applicationFilePath()} + arguments);
    return process;
}

void tst_DeviceFramework::socketPerAddress_data()
{
    QTest::addColumn<bool>("twoAddresses");
    QTest::addRow("one address, one socket") << false;
    QTest::addRow("two addresses, two sockets") << true;
}

void tst_DeviceFramework::socketPerAddress()
{
    QFETCH(bool, twoAddresses);
    // Declared outside the if so that it lives until the test returns, and before the worker so
    // that it is destroyed after the worker.
    std::unique_ptr<Lab::SecondAddress> second;
    if (twoAddresses) {
        second = std::make_unique<Lab::SecondAddress>();
        QVERIFY(second->ok());
    }
    LogCapture log;
    TestWorker worker(probePort);
    worker.Start();

    QList<QHostAddress> expected{Lab::workstationAddress()};
    if (twoAddresses)
        expected.append(Lab::secondWorkstationAddress());
    QList<QHostAddress> bound;
    for (QUdpSocket *socket : worker.openSocketList()) {
        bound.append(socket->localAddress());
        QCOMPARE(socket->state(), QAbstractSocket::BoundState);
        QVERIFY(socket->localPort() != 0);
        QCOMPARE(socket->property("interfaceName").toString(), Lab::workstationInterface());
    }
    // Comparing the lists checks number, addresses and order in one go: the workstation's address
    // first, then the second one. A socket on a further address, loopback for instance, would fail
    // here.
    QCOMPARE(bound, expected);

    QStringList expectedLines;
    for (const QHostAddress &address : expected)
        expectedLines.append(sentLine(address));
    QCOMPARE(log.messages(QStringLiteral(" DEBUG  ")), expectedLines);
}

void tst_DeviceFramework::noUsableInterfaceOpensNothing()
{
    // The empty namespace gets a veth pair that is up, one end with an IPv6
    // address only and one without any address: still no socket.
    const QString ns = Lab::emptyNamespace();
    // Runs an ip command inside the namespace. The text is split at single spaces, so no argument
    // may contain one.
    const auto ip = [ns](const QString &command) {
        return Lab::run(QStringLiteral("ip"), QStringList{QStringLiteral("-n"), ns} + command.split(QLatin1Char(' ')));
    };
    QVERIFY(ip(QStringLiteral("link add sk6a type veth peer name sk6b")));
    // Set up as soon as the pair exists, because a failing QVERIFY returns from the function at
    // once. Deleting sk6a removes its peer sk6b as well.
    auto removePair = qScopeGuard([ip] { ip(QStringLiteral("link del sk6a")); });
    // nodad skips duplicate address detection, so the address is usable immediately and not still
    // tentative when the child looks at the interfaces.
    QVERIFY(ip(QStringLiteral("addr add fd00:5e1::1/64 dev sk6a nodad")));
    QVERIFY(ip(QStringLiteral("link set sk6a up")));
    QVERIFY(ip(QStringLiteral("link set sk6b up")));

    QProcess *child = startChild(ns, {QStringLiteral("--count-sockets")});
    QVERIFY(child->waitForFinished(20000));
    QCOMPARE(child->exitCode(), 0);
    // The count of log lines matters too: finding nothing to open must be silent.
    QCOMPARE(child->readAllStandardOutput(), QByteArray("sockets 0 lines 0\n"));
}

void tst_DeviceFramework::ownAddressIsDropped()
{
    TestWorker worker(probePort);
    worker.openOnly();
    QCOMPARE(worker.openSocketList().size(), 1);
    QUdpSocket *target = worker.openSocketList().first();

    // Same address as the receiving socket (another port): our own echo.
    QUdpSocket echo;
    QVERIFY(echo.bind(Lab::workstationAddress(), 0));
    echo.writeDatagram("echo", target->localAddress(), target->localPort());
    // A different sender right after it, to know the first had its chance.
    QUdpSocket other;
    // Loopback gives this datagram a sender address that differs from the target's. Both senders
    // run on this machine, so it is the address that decides what is dropped, not the host.
    QVERIFY(other.bind(QHostAddress::LocalHost, 0));
    other.writeDatagram("other", target->localAddress(), target->localPort());

    QTRY_COMPARE(worker.received().size(), 1);
    QCOMPARE(worker.received().first().data(), QByteArray("other"));
    QCOMPARE(worker.received().first().senderAddress(), QHostAddress(QHostAddress::LocalHost));
}

// Replies are read ahead of their handling: they must still reach the
// handler one by one, in the order they came, also those that arrive while
// others are handled.
void tst_DeviceFramework::repliesAreHandledInArrivalOrder()
{
    // Each wave fits the smallest buffer a stock system grants.
    constexpr int wave = 300;

    TestWorker worker(probePort);
    worker.openOnly();
    QCOMPARE(worker.openSocketList().size(), 1);
    const QHostAddress address = worker.openSocketList().first()->localAddress();
    const quint16 port = worker.openSocketList().first()->localPort();
    QUdpSocket device;
    QVERIFY(device.bind(QHostAddress::LocalHost, 0));
    // Numbers the payloads from first on, so each one states its expected position: sendWave(0)
    // sends 0 to 299 and sendWave(300) sends 300 to 599.
    const auto sendWave = [&](int first) {
        for (int i = first; i < first + wave; ++i)
            device.writeDatagram(QByteArray::number(i), address, port);
    };
    // The second wave while the first is being handled.
    worker.afterEach = [&](qsizetype count) {
        // The exact comparison makes the second wave go out a single time, from within the
        // handling of a reply. With count >= 1 each further reply would send another 300.
        if (count == 1)
            sendWave(wave);
    };
    sendWave(0);

    QTRY_COMPARE(worker.received().size(), 2 * wave);
    const QList<QNetworkDatagram> received = worker.received();
    // Payload and index agree for all 600 only if nothing was lost, doubled or swapped. The
    // addresses are checked as well, because they have to stay with their datagram while it waits
    // to be handled.
    for (int i = 0; i < 2 * wave; ++i) {
        QCOMPARE(received.at(i).data(), QByteArray::number(i));
        QCOMPARE(received.at(i).senderAddress(), QHostAddress(QHostAddress::LocalHost));
        QCOMPARE(received.at(i).destinationAddress(), address);
    }
}

void tst_DeviceFramework::replyFromDeviceNamespaceArrives()
{
    QProcess *device = startChild(Lab::deviceNamespace(), {QStringLiteral("--echo-once"), QString::number(probePort)});
    // The worker sends its probe on Start(), so the device must already be bound by then. Its
    // ready line is printed after the bind and settles that.
    QVERIFY(device->waitForReadyRead(10000));
    QCOMPARE(device->readLine(), QByteArray("ready\n"));

    TestWorker worker(probePort);
    worker.Start();
    QTRY_COMPARE(worker.received().size(), 1);
    const QNetworkDatagram reply = worker.received().first();
    QCOMPARE(reply.data(), QByteArray("reply:") + TestWorker::probe);
    QCOMPARE(reply.senderAddress(), Lab::deviceGatewayAddress());
    QCOMPARE(reply.senderPort(), int(probePort));
    // Processes events until the exit is noticed. The exit code means nothing before the process
    // has finished.
    QTRY_COMPARE(device->state(), QProcess::NotRunning);
    QCOMPARE(device->exitCode(), 0);
}

void tst_DeviceFramework::stopWithoutStartLogsNothing()
{
    LogCapture log;
    {
        // The inner block ends the worker's life before the log is read, so a line written by its
        // destructor would be caught too.
        TestWorker worker(probePort);
        worker.Stop();
        worker.Stop();
    }  // the destructor finds no socket either
    QCOMPARE(log.lines(), QStringList());
}

void tst_DeviceFramework::closeLogsOnceAndReopenReplaces()
{
    LogCapture log;
    TestWorker worker(probePort);
    worker.openOnly();
    // value(0) gives null on an empty list, where first() would be undefined. The QPointer turns
    // null once its socket is destroyed, which is how the checks below see the deletion.
    QPointer<QUdpSocket> first = worker.openSocketList().value(0);
    QVERIFY(first);
    worker.openOnly();  // replaces, silently
    QVERIFY(!first);
    QCOMPARE(worker.openSocketList().size(), 1);
    QPointer<QUdpSocket> second = worker.openSocketList().value(0);
    worker.Stop();
    QVERIFY(!second);  // destroyed at once, not later
    QVERIFY(worker.openSocketList().isEmpty());
    worker.Stop();
    // The whole log is one line: neither opening, nor replacing the socket, nor the second Stop()
    // may add another.
    QCOMPARE(log.messages(), QStringList{QStringLiteral("All sockets closed and scheduled for deletion.")});
}

void tst_DeviceFramework::controllerWiresWorkerOnItsThread()
{
    TestController controller(9, probePort);
    TestWorker *worker = controller.testWorker();
    // This test is about signals and threads, not traffic. The flag is set before the worker's
    // thread runs, so the two threads do not touch it at the same time.
    worker->opensSockets = false;
    controller.startWorkerThread();
    QThread *thread = controller.workerThread();
    QVERIFY(thread && thread->isRunning());
    QCOMPARE(thread->parent(), &controller);
    QCOMPARE(worker->thread(), thread);

    emit controller.start();
    // The signal only queues the call on the worker's thread, so its effect shows up later. It is
    // polled through atomics, written over there and read here.
    QTRY_COMPARE(worker->startCount.loadAcquire(), 1);
    QCOMPARE(worker->startThread.loadAcquire(), thread);
    emit controller.stop();
    QTRY_COMPARE(worker->stopCount.loadAcquire(), 1);

    auto config = QSharedPointer<TavikConfig>::create();
    config->serialNumber = QStringLiteral("abc");
    emit controller.sendConfigToWorker(config);
    QTRY_COMPARE(worker->configThread.loadAcquire(), thread);
    // Compares the pointers, not the contents: the worker has to hold the very object that was
    // sent.
    QCOMPARE(worker->lastConfig().data(), config.data());

    QSignalSpy found(&controller, &BaseDeviceController::dataReady);
    BaseDeviceInfo info;
    info.deviceType = 9;
    info.name = QStringLiteral("relayed");
    // With the worker as context object the lambda is queued to the worker's thread, so the report
    // starts there and has to cross over to reach the spy. info is captured by value because the
    // lambda runs later.
    QMetaObject::invokeMethod(worker, [worker, info] { worker->reportDevice(info); });
    QVERIFY(found.wait(5000));
    QCOMPARE(found.first().first().value<BaseDeviceInfo>().name, QStringLiteral("relayed"));

    QMetaObject::invokeMethod(worker, [worker] { worker->reportApplied(QStringLiteral("Success")); });
    QTRY_COMPARE(controller.appliedMessages, QStringList{QStringLiteral("Success")});
}

void tst_DeviceFramework::destroyingControllerDuringSearchClosesSockets()
{
    LogCapture log;
    // These are static and keep what earlier tests left in them, so they are reset before the
    // controller is created.
    TestWorker::destroyedCount = 0;
    TestWorker::destroyedOn = nullptr;
    auto *controller = new TestController(9, probePort);
    controller->startWorkerThread();
    QThread *workerThread = controller->workerThread();
    emit controller->start();
    QTRY_COMPARE(log.messages().size(), 1);  // the "Sent" line: sockets are open
    QVERIFY(log.messages().first().startsWith(QStringLiteral("Sent ")));

    delete controller;  // joins the thread
    QCOMPARE(TestWorker::destroyedCount.loadAcquire(), 1);
    // The worker has to be destroyed on its own thread, where its sockets live. The thread object
    // is a child of the controller and gone by now, so this pointer may be compared but not
    // followed.
    QCOMPARE(TestWorker::destroyedOn.loadAcquire(), workerThread);
    QCOMPARE(log.messages().last(), QStringLiteral("All sockets closed and scheduled for deletion."));
    QCOMPARE(log.messages().size(), 2);
}

void tst_DeviceFramework::errorShowsPlainTextBox()
{
    TestController controller(9, probePort);
    TestWorker *worker = controller.testWorker();
    controller.startWorkerThread();

    // The tags and the ampersand would be interpreted if the box took this as rich text, and
    // Qt::AutoText would do so on seeing the tags.
    const QString message = QStringLiteral("Configuration error: <b>bold</b> & more");
    QString title, text;
    Qt::TextFormat format = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool seen = false;
    // The box may run an event loop of its own, in which a timer still fires, so the timer's slot
    // reads the box and clicks it shut. The values are copied out because the box may be gone when
    // they are checked. The timer is declared after the variables its lambda refers to and is
    // therefore destroyed before them.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen = true;
        title = box->windowTitle();
        text = box->text();
        format = box->textFormat();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    QMetaObject::invokeMethod(worker, [worker, message] { worker->reportError(message); });
    QTRY_VERIFY(seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(title, QStringLiteral("Error"));
    QCOMPARE(text, message);
    QCOMPARE(format, Qt::PlainText);
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

int main(int argc, char **argv)
{
    // This has to come before QApplication is created, since childMain makes its own application
    // object and a process may have just one. Qt Test's usual options start with a single dash and
    // pass through to qExec, as does --help.
    if (argc > 1 && QByteArray(argv[1]).startsWith("--") && QByteArray(argv[1]) != "--help")
        return childMain(QByteArray(argv[1]), argc, argv);
    QApplication app(argc, argv);
    tst_DeviceFramework test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deviceframework.moc"
