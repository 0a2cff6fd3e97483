/*
 * Checks the four device families from the controller's side: which worker a controller holds,
 * which type id its relayed records carry, and which signals and slots the classes expose.
 * makeController() wraps the controller in Exposed, and workerOf() needs the same family value to
 * reach the worker inside. The relay test hands a datagram to the worker in its own thread and
 * waits for the controller's signal, while the interface tests only read static meta-objects. The
 * JsonData test relies on running before another test constructs an OrvelDevsController.
 */
#include "datagrams.h"
#include "jsondata.h"
#include "new/newprotocolcontroller.h"
#include "new/newprotocolworker.h"
#include "old/oldprotocolcontroller.h"
#include "old/oldprotocolworker.h"
#include "orveldevs/orveldevscontroller.h"
#include "orveldevs/orveldevsworker.h"
#include "simfamily.h"
#include "tavik/tavikcontroller.h"
#include "tavik/tavikworker.h"

#include <QApplication>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Opens the inherited worker member to the tests. It has no Q_OBJECT, so metaObject()->className()
// still gives the name from the wrapped controller or its base, which family() relies on.
template <class Controller>
class Exposed : public Controller
{
public:
    // The base depends on the template parameter, so worker is found only through this->. The
    // pointer is borrowed from the controller.
    BaseDeviceWorker *familyWorker() const { return this->worker; }
};

// The object is really an Exposed<...>, although the caller sees only the base. workerOf() depends
// on that for its casts, so both switches have to name the same type for a family.
std::unique_ptr<BaseDeviceController> makeController(Family family)
{
    switch (family) {
    case Family::Old: return std::make_unique<Exposed<OldProtocolController>>();
    case Family::New: return std::make_unique<Exposed<NewProtocolController>>();
    case Family::Tavik: return std::make_unique<Exposed<TavikController>>();
    case Family::OrvelDevs: return std::make_unique<Exposed<OrvelDevsController>>();
    }
    // Reached only with a value outside the four cases. The switch has no default, so a compiler
    // can warn when an enumerator is added and not handled.
    return nullptr;
}

// The static_casts are unchecked: family must be the value the controller was made with, or the
// behaviour is undefined.
BaseDeviceWorker *workerOf(Family family, BaseDeviceController *controller)
{
    switch (family) {
    case Family::Old: return static_cast<Exposed<OldProtocolController> *>(controller)->familyWorker();
    case Family::New: return static_cast<Exposed<NewProtocolController> *>(controller)->familyWorker();
    case Family::Tavik: return static_cast<Exposed<TavikController> *>(controller)->familyWorker();
    case Family::OrvelDevs: return static_cast<Exposed<OrvelDevsController> *>(controller)->familyWorker();
    }
    return nullptr;
}

struct MethodInfo
{
    QByteArray signature;
    QMetaMethod::MethodType type;
    QMetaMethod::Access access;
    QList<QByteArray> parameterNames;
};

// Lists the methods a class declares itself, in meta-object order. Indexes below methodOffset()
// belong to the base classes, so inherited signals and slots are left out.
QList<MethodInfo> ownMethods(const QMetaObject *meta)
{
    QList<MethodInfo> methods;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        methods.append({m.methodSignature(), m.methodType(), m.access(), m.parameterNames()});
    }
    return methods;
}

} // namespace

class tst_ProtocolControllers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Has to stay ahead of the tests that build an OrvelDevsController. Qt Test runs the slots in
    // declaration order, and a type name once registered stays known for the rest of the process.
    void jsonDataRegisteredByOrvelDevsController();
    void family_data();
    void family();
    void recordRelayedWithTypeCode_data();
    void recordRelayedWithTypeCode();
    void familiesWithoutSettingsShowNothing_data();
    void familiesWithoutSettingsShowNothing();
    void orvelDevsWorkerInterface();
    void orvelDevsControllerInterface();
    void tavikControllerInterface();
};

void tst_ProtocolControllers::initTestCase()
{
    initProtocolTest();
}

void tst_ProtocolControllers::jsonDataRegisteredByOrvelDevsController()
{
    // Nothing else in this process names the type before.
    QVERIFY(!QMetaType::fromName("JsonData").isValid());
    // Constructing the controller is the whole action: the name is unknown before this line and
    // has to resolve after it.
    const OrvelDevsController controller;
    QCOMPARE(QMetaType::fromName("JsonData"), QMetaType::fromType<JsonData>());
}

void tst_ProtocolControllers::family_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<int>("typeId");
    QTest::addColumn<QByteArray>("workerClass");
    QTest::addColumn<QByteArray>("controllerClass");

    // The class names are those of the nearest class with its own meta-object. Three of the
    // workers therefore report BaseDeviceWorker, and the old and new controllers report
    // BaseDeviceController.
    QTest::addRow("old protocol") << Family::Old << 0 << QByteArray("BaseDeviceWorker")
                                  << QByteArray("BaseDeviceController");
    QTest::addRow("new protocol") << Family::New << 1 << QByteArray("BaseDeviceWorker")
                                  << QByteArray("BaseDeviceController");
    QTest::addRow("Tavik") << Family::Tavik << 2 << QByteArray("BaseDeviceWorker") << QByteArray("TavikController");
    QTest::addRow("OrvelDevs") << Family::OrvelDevs << 3 << QByteArray("OrvelDevsWorker")
                               << QByteArray("OrvelDevsController");
}

void tst_ProtocolControllers::family()
{
    QFETCH(Family, family);
    QFETCH(int, typeId);
    QFETCH(QByteArray, workerClass);
    QFETCH(QByteArray, controllerClass);

    const auto controller = makeController(family);
    QCOMPARE(controller->typeId(), typeId);
    QCOMPARE(QByteArray(controller->metaObject()->className()), controllerClass);

    BaseDeviceWorker *worker = workerOf(family, controller.get());
    QVERIFY(worker);
    // QObject::moveToThread() refuses an object that has a parent, so a worker meant for another
    // thread must not have one.
    QCOMPARE(worker->parent(), nullptr);
    QCOMPARE(QByteArray(worker->metaObject()->className()), workerClass);
    // The class name cannot tell the old, new and Tavik workers apart, so the C++ type is checked
    // with dynamic_cast, which needs no meta-object.
    switch (family) {
    case Family::Old: QVERIFY(dynamic_cast<OldProtocolWorker *>(worker)); break;
    case Family::New: QVERIFY(dynamic_cast<NewProtocolWorker *>(worker)); break;
    case Family::Tavik: QVERIFY(dynamic_cast<TavikWorker *>(worker)); break;
    case Family::OrvelDevs: QVERIFY(dynamic_cast<OrvelDevsWorker *>(worker)); break;
    }
}

void tst_ProtocolControllers::recordRelayedWithTypeCode_data()
{
    QTest::addColumn<Family>("family");
    QTest::addColumn<QByteArray>("reply");

    // Shortest replies each decoder accepts; their fields do not matter here.
    QTest::addRow("old protocol") << Family::Old << QByteArray::fromHex("000000d2ff") + QByteArray(125, 'A');
    // 8 + 196 makes 204 bytes; the old protocol's row above has 5 + 125 = 130.
    QTest::addRow("new protocol") << Family::New << QByteArray::fromHex("e1980000c0000009") + QByteArray(196, 'A');
    QTest::addRow("Tavik") << Family::Tavik << QByteArray("IDENTIFY:x,Model,A,1234,1.07");
    // 3 + 81 makes the 84 bytes this decoder demands. The 0x80 in byte 1 turns the checksum off,
    // so the filler needs no matching sum.
    QTest::addRow("OrvelDevs") << Family::OrvelDevs << QByteArray::fromHex("118002") + QByteArray(81, 'A');
}

void tst_ProtocolControllers::recordRelayedWithTypeCode()
{
    QFETCH(Family, family);
    QFETCH(QByteArray, reply);

    const auto controller = makeController(family);
    BaseDeviceWorker *worker = workerOf(family, controller.get());
    // The spy listens on the controller, not on the worker, and is in place before the thread can
    // deliver anything.
    QSignalSpy relayed(controller.get(), &BaseDeviceController::dataReady);
    controller->startWorkerThread();

    const QNetworkDatagram datagram = datagramFrom(reply, QStringLiteral("192.168.1.20"));
    // The functor runs in the thread the worker lives in. It may run after this statement returns,
    // so the datagram is captured by value.
    QMetaObject::invokeMethod(worker, [worker, datagram] { worker->processIncomingDatagram(datagram); });

    // wait() runs the event loop, which a signal queued from the worker's thread needs in order to
    // arrive here.
    QVERIFY(relayed.wait());
    QCOMPARE(relayed.count(), 1);
    QCOMPARE(relayed.at(0).at(0).value<BaseDeviceInfo>().deviceType, controller->typeId());
}

void tst_ProtocolControllers::familiesWithoutSettingsShowNothing_data()
{
    QTest::addColumn<Family>("family");
    QTest::addRow("old protocol") << Family::Old;
    QTest::addRow("new protocol") << Family::New;
}

void tst_ProtocolControllers::familiesWithoutSettingsShowNothing()
{
    QFETCH(Family, family);

    const auto controller = makeController(family);
    QSignalSpy sent(controller.get(), &BaseDeviceController::sendConfigToWorker);
    BaseDeviceInfo info;
    info.deviceType = controller->typeId();
    info.ipAddress = QStringLiteral("192.168.1.20");

    controller->openSetupDialog(nullptr, info);
    controller->SettingsApplied(QStringLiteral("abc"));
    // Gives queued calls and posted events a chance to run before the absence of effects is
    // checked.
    QCoreApplication::processEvents();

    // Counts every top-level widget in the process, so a widget left alive by an earlier test
    // would fail this one too.
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
    QCOMPARE(sent.count(), 0);
}

void tst_ProtocolControllers::orvelDevsWorkerInterface()
{
    const QList<MethodInfo> methods = ownMethods(&OrvelDevsWorker::staticMetaObject);
    // The order matters, since the lists are compared index by index: signals come first, then
    // slots, each in declaration order. Adding, moving or renaming a method or a parameter in the
    // header means changing this list.
    const QList<MethodInfo> expected = {
        {"jsonArrived(JsonData)", QMetaMethod::Signal, QMetaMethod::Public, {"data"}},
        {"tcpError()", QMetaMethod::Signal, QMetaMethod::Public, {}},
        {"configGetAnswered(qulonglong,JsonData)", QMetaMethod::Signal, QMetaMethod::Public, {"request", "data"}},
        {"configGetFailed(qulonglong,OrvelDevsWorker::Failure,QString)", QMetaMethod::Signal, QMetaMethod::Public,
         {"request", "reason", "message"}},
        {"configSetAnswered(qulonglong,QString)", QMetaMethod::Signal, QMetaMethod::Public, {"request", "status"}},
        {"configSetFailed(qulonglong,OrvelDevsWorker::Failure,QString)", QMetaMethod::Signal, QMetaMethod::Public,
         {"request", "reason", "message"}},
        {"processIncomingDatagram(QNetworkDatagram)", QMetaMethod::Slot, QMetaMethod::Private, {"data"}},
        {"Start()", QMetaMethod::Slot, QMetaMethod::Private, {}},
        {"Stop()", QMetaMethod::Slot, QMetaMethod::Private, {}},
        {"SetNewParams(ConfigPtr)", QMetaMethod::Slot, QMetaMethod::Private, {"config"}},
        {"onReadyReadTcp()", QMetaMethod::Slot, QMetaMethod::Private, {}},
        {"JsonSendGet(QString)", QMetaMethod::Slot, QMetaMethod::Public, {"ip"}},
        {"sendConfigGet(QString,qulonglong)", QMetaMethod::Slot, QMetaMethod::Public, {"ip", "request"}},
        {"sendConfigSet(ConfigPtr,qulonglong)", QMetaMethod::Slot, QMetaMethod::Public, {"config", "request"}},
    };
    // Equal sizes keep methods.at(i) in range below and also catch a method that is missing from
    // the expected list.
    QCOMPARE(methods.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QCOMPARE(methods.at(i).signature, expected.at(i).signature);
        QCOMPARE(methods.at(i).type, expected.at(i).type);
        QCOMPARE(methods.at(i).access, expected.at(i).access);
        QCOMPARE(methods.at(i).parameterNames, expected.at(i).parameterNames);
    }
}

void tst_ProtocolControllers::orvelDevsControllerInterface()
{
    const QMetaObject *meta = &OrvelDevsController::staticMetaObject;
    const QMetaMethod request = meta->method(meta->indexOfSignal("jsonSendGet(QString)"));
    QVERIFY(request.isValid());
    // indexOfSignal() also searches the base classes. The enclosing meta-object shows that the
    // class declares the signal itself.
    QVERIFY(request.enclosingMetaObject() == meta);
    const QMetaMethod applied = meta->method(meta->indexOfSlot("SettingsApplied(QString)"));
    // An unknown name gives index -1 and an invalid method whose enclosing meta-object is null, so
    // this check covers a missing slot too.
    QVERIFY(applied.enclosingMetaObject() == meta);
    QCOMPARE(applied.access(), QMetaMethod::Public);
    QCOMPARE(applied.parameterNames(), QList<QByteArray>{"msg"});
}

void tst_ProtocolControllers::tavikControllerInterface()
{
    const QList<MethodInfo> methods = ownMethods(&TavikController::staticMetaObject);
    // One own method means that the controller adds no signal and no further slot to what it
    // inherits.
    QCOMPARE(methods.size(), 1);
    QCOMPARE(methods.at(0).signature, QByteArray("SettingsApplied(QString)"));
    QCOMPARE(methods.at(0).type, QMetaMethod::Slot);
    QCOMPARE(methods.at(0).access, QMetaMethod::Public);
    QCOMPARE(methods.at(0).parameterNames, QList<QByteArray>{"msg"});
}

// The test asks QApplication for its widgets, so it needs the full application object and not the
// guiless main used by the other tests here.
QTEST_MAIN(tst_ProtocolControllers)
#include "tst_protocolcontrollers.moc"
