/*
 * Checks how the record structs and the shared link configs behave when they travel between
 * threads. Sender emits them, a queued connection stores a copy in the event queue, and Receiver
 * takes it in a slot on a worker thread, noting which thread ran it. The tests poll that note,
 * then stop and join the worker before they read what it left behind. The other tests cover the
 * meta-type names, the default values and the casts from the base pointer to a subtype.
 */
#include "basedeviceinfo.h"
#include "jsondata.h"
#include "linkconfig.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

class Sender : public QObject
{
    Q_OBJECT
signals:
    void record(BaseDeviceInfo info);
    void config(ConfigPtr config);
};

class Receiver : public QObject
{
    Q_OBJECT
public:
    BaseDeviceInfo received;
    QThread *receivedOn = nullptr;
    ConfigPtr held;
public slots:
    void onRecord(BaseDeviceInfo info)
    {
        received = info;
        receivedOn = QThread::currentThread();
    }
    void onConfig(ConfigPtr config)
    {
        receivedOn = QThread::currentThread();
        held = config;
    }
};

// Counts destructions, to show the subtype's own destructor runs through the base.
struct TrackedConfig : TavikConfig
{
    static int destroyed;
    // The override compiles only while the base class destructor is virtual. The plain int counter
    // is written on the worker thread, so its final value is read after that thread has been
    // joined.
    ~TrackedConfig() override { ++destroyed; }
};
int TrackedConfig::destroyed = 0;

} // namespace

class tst_Records : public QObject
{
    Q_OBJECT

private slots:
    void metaTypesHaveTheirNames();
    void defaultRecord();
    void recordCrossesQueuedConnection();
    void configReleasedOnOtherThreadDestroysSubtype();
    void checkedDownCast();
};

void tst_Records::metaTypesHaveTheirNames()
{
    qRegisterMetaType<BaseDeviceInfo>("BaseDeviceInfo");
    qRegisterMetaType<JsonData>("JsonData");
    QCOMPARE(QMetaType::fromName("BaseDeviceInfo"), QMetaType::fromType<BaseDeviceInfo>());
    QCOMPARE(QMetaType::fromName("JsonData"), QMetaType::fromType<JsonData>());
    // "ConfigPtr" becomes an alias the first time the type is looked up.
    QCOMPARE(qMetaTypeId<ConfigPtr>(), QMetaType::fromType<QSharedPointer<ILinkConfig>>().id());
    // Finds the alias by its name, so it has to come after the qMetaTypeId call that registers it.
    QCOMPARE(QMetaType::fromName("ConfigPtr"), QMetaType::fromType<QSharedPointer<ILinkConfig>>());
}

void tst_Records::defaultRecord()
{
    const BaseDeviceInfo info;
    // The default is -1 and not 0, so a record nobody filled in can be told from one whose type is
    // 0.
    QCOMPARE(info.deviceType, -1);
    QVERIFY(info.name.isNull() && info.ipAddress.isNull() && info.serialNumber.isNull()
            && info.firmwareVersion.isNull() && info.macAddress.isNull());
    const JsonData data;
    QCOMPARE(data.ipMode, 0);
    QVERIFY(data.address.isNull() && data.netmask.isNull() && data.gateway.isNull());
    const TavikConfig tavik;
    QCOMPARE(tavik.automatic, false);
    const OrvelDevsConfig orvel;
    QCOMPARE(orvel.ipMode, 0);
    QVERIFY(orvel.deviceAddress.isNull());
}

void tst_Records::recordCrossesQueuedConnection()
{
    QThread thread;
    Receiver receiver;
    // The slot runs on the thread the receiver lives in, so it is moved before any record is
    // emitted. The move works because the receiver has no parent.
    receiver.moveToThread(&thread);
    Sender sender;
    connect(&sender, &Sender::record, &receiver, &Receiver::onRecord, Qt::QueuedConnection);
    thread.start();

    BaseDeviceInfo info;
    info.deviceType = 3;
    info.name = QStringLiteral("Pump \"north\" \u00fc\n");
    info.ipAddress = QStringLiteral("10.232.0.7");
    info.serialNumber = QStringLiteral("0000002A");
    info.firmwareVersion = QStringLiteral("1.a");
    info.macAddress = QStringLiteral("00-1A-2B-3C-4D-5E");
    emit sender.record(info);
    info = BaseDeviceInfo();  // the queued copy must not depend on the original

    QTRY_VERIFY(receiver.receivedOn == &thread);
    // The worker is joined before the received fields are read, so no slot can still be writing
    // them.
    thread.quit();
    QVERIFY(thread.wait(5000));
    QCOMPARE(receiver.received.deviceType, 3);
    QCOMPARE(receiver.received.name, QStringLiteral("Pump \"north\" \u00fc\n"));
    QCOMPARE(receiver.received.ipAddress, QStringLiteral("10.232.0.7"));
    QCOMPARE(receiver.received.serialNumber, QStringLiteral("0000002A"));
    QCOMPARE(receiver.received.firmwareVersion, QStringLiteral("1.a"));
    QCOMPARE(receiver.received.macAddress, QStringLiteral("00-1A-2B-3C-4D-5E"));
}

void tst_Records::configReleasedOnOtherThreadDestroysSubtype()
{
    // The counter is static and outlives a test, so it starts from zero here.
    TrackedConfig::destroyed = 0;
    QThread thread;
    auto *receiver = new Receiver;
    receiver->moveToThread(&thread);
    Sender sender;
    connect(&sender, &Sender::config, receiver, &Receiver::onConfig, Qt::QueuedConnection);
    // The receiver is on the heap because deleteLater frees it. QThread still handles deferred
    // deletions after finished, so the delete has happened by the time wait returns.
    connect(&thread, &QThread::finished, receiver, &QObject::deleteLater);
    thread.start();
    {
        // The inner scope drops the test's own pointer. After it the queued event or the receiver
        // keeps the object alive.
        auto made = QSharedPointer<TrackedConfig>::create();
        made->serialNumber = QStringLiteral("abc");
        emit sender.config(made);
    }
    QTRY_VERIFY(receiver->receivedOn == &thread);
    QCOMPARE(TrackedConfig::destroyed, 0);  // the receiver still holds it
    thread.quit();                          // the receiver, last holder, is deleted on its thread
    QVERIFY(thread.wait(5000));
    QCOMPARE(TrackedConfig::destroyed, 1);
}

void tst_Records::checkedDownCast()
{
    const ConfigPtr tavik = QSharedPointer<TavikConfig>::create();
    const ConfigPtr orvel = QSharedPointer<OrvelDevsConfig>::create();
    const ConfigPtr empty;
    QVERIFY(qSharedPointerDynamicCast<TavikConfig>(tavik));
    // A failed dynamic cast gives a null pointer, not an error, so callers must test the result.
    // The empty pointer below also casts to null.
    QVERIFY(!qSharedPointerDynamicCast<OrvelDevsConfig>(tavik));
    QVERIFY(qSharedPointerDynamicCast<OrvelDevsConfig>(orvel));
    QVERIFY(!qSharedPointerDynamicCast<TavikConfig>(orvel));
    QVERIFY(!qSharedPointerDynamicCast<TavikConfig>(empty));
    const ConfigPtr copy = tavik;
    QCOMPARE(copy.data(), tavik.data());
}

QTEST_GUILESS_MAIN(tst_Records)
#include "tst_records.moc"
