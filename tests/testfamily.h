#pragma once

#include "basedevicecontroller.h"
#include "basedeviceworker.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <functional>

// A minimal device family for exercising the framework: it broadcasts a fixed
// probe to a port chosen by the test and records whatever comes back.
class TestWorker : public BaseDeviceWorker
{
    Q_OBJECT

public:
    static const QByteArray probe;

    explicit TestWorker(quint16 port = 0) : port(port) {}
    ~TestWorker() override { destroyedOn.storeRelease(QThread::currentThread()); ++destroyedCount; }

    static inline QAtomicPointer<QThread> destroyedOn = nullptr;
    static inline QAtomicInt destroyedCount = 0;

    QList<QUdpSocket *> openSocketList() const { return sockets; }
    void openOnly() { openSockets(); }

    // Read on the test's thread after the worker's thread delivered them.
    QList<QNetworkDatagram> received() const
    {
        QMutexLocker locker(&mutex);
        return datagrams;
    }

    ConfigPtr lastConfig() const
    {
        QMutexLocker locker(&mutex);
        return config;
    }

    QAtomicInt startCount = 0;
    QAtomicInt aheadCount = 0;
    // Steps of every test worker, counted together: when each last opened
    // its sockets ahead and last started. Read after startCount.
    static inline QAtomicInt steps = 0;
    QAtomicInt openedAheadAt = 0;
    QAtomicInt startedAt = 0;
    // The latest Start probed from the sockets opened ahead of it.
    bool probedFromAhead = false;
    QAtomicInt stopCount = 0;
    QAtomicPointer<QThread> configThread = nullptr;
    QAtomicPointer<QThread> startThread = nullptr;
    bool opensSockets = true;
    // Runs on the worker's thread after each datagram is recorded, with how
    // many there are by then.
    std::function<void(qsizetype)> afterEach;

public slots:
    void processIncomingDatagram(const QNetworkDatagram &datagram) override
    {
        qsizetype count = 0;
        {
            QMutexLocker locker(&mutex);
            datagrams.append(datagram);
            count = datagrams.size();
        }
        if (afterEach)
            afterEach(count);
    }
    void Start() override
    {
        startThread.storeRelease(QThread::currentThread());
        startedAt.storeRelaxed(++steps);
        if (opensSockets) {
            openSockets();
            probedFromAhead = !sockets.isEmpty() && sockets == aheadSockets;
            sendBroadcast(probe, port);
        }
        ++startCount;
    }
    void openSocketsAhead() override
    {
        if (opensSockets) {
            BaseDeviceWorker::openSocketsAhead();
            aheadSockets = sockets;
        }
        openedAheadAt.storeRelaxed(++steps);
        ++aheadCount;
    }
    void Stop() override
    {
        ++stopCount;
        BaseDeviceWorker::Stop();
    }
    void SetNewParams(ConfigPtr config) override
    {
        QMutexLocker locker(&mutex);
        this->config = config;
        configThread.storeRelease(QThread::currentThread());
    }
    void reportError(const QString &message) { emit errorOccurred(message); }
    void reportApplied(const QString &msg) { emit settingsApplied(msg); }
    void reportDevice(const BaseDeviceInfo &info) { emit dataReady(info); }

private:
    QList<QUdpSocket *> aheadSockets;
    quint16 port;
    mutable QMutex mutex;
    QList<QNetworkDatagram> datagrams;
    ConfigPtr config;
};

inline const QByteArray TestWorker::probe = QByteArray::fromHex("0001f6") + QByteArray("probe");

class TestController : public BaseDeviceController
{
    Q_OBJECT

public:
    explicit TestController(int type = 9, quint16 port = 0) : type(type)
    {
        worker = new TestWorker(port);
    }

    TestWorker *testWorker() const { return static_cast<TestWorker *>(worker); }
    QThread *workerThread() const { return thread; }

    int typeId() const override { return type; }
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override
    {
        setupParents.append(parent);
        setupRecords.append(info);
    }

    QList<QWidget *> setupParents;
    QList<BaseDeviceInfo> setupRecords;
    QStringList appliedMessages;

public slots:
    void SettingsApplied(QString msg) override { appliedMessages.append(msg); }

private:
    int type;
};
