#include "basedevicecontroller.h"

#include "basedeviceworker.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#if defined(__SANITIZE_THREAD__)
#define SKELVO_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define SKELVO_TSAN 1
#endif
#endif

#ifdef SKELVO_TSAN
#include <QThreadStorage>
#include <sanitizer/tsan_interface.h>

namespace {
// ThreadSanitizer cannot see the join inside QThread::wait of a Qt that was
// not built for it, so everything the worker's thread did last (deleting the
// worker, whose connections point at the controller) looks concurrent with
// the controller's own destruction. Thread-local data is destroyed after the
// deferred deletions and before wait returns: mark the join there.
struct JoinMark
{
    explicit JoinMark(QThread *thread) : thread(thread) {}
    ~JoinMark() { __tsan_release(thread); }
    QThread *thread;
};
QThreadStorage<JoinMark *> joinMarks;
}  // namespace
#endif

BaseDeviceController::BaseDeviceController()
{
    qRegisterMetaType<BaseDeviceInfo>("BaseDeviceInfo");
    qRegisterMetaType<InterfaceChoice>();
}

BaseDeviceController::~BaseDeviceController()
{
    if (thread) {
        thread->quit();
        thread->wait();
#ifdef SKELVO_TSAN
        __tsan_acquire(thread);
#endif
    }
    // A worker whose thread never ran is still ours to delete.
    if (!thread)
        delete worker;
}

void BaseDeviceController::startWorkerThread()
{
    if (!worker)
        return;

    thread = new QThread(this);
    worker->moveToThread(thread);

    connect(this, &BaseDeviceController::start, worker, &BaseDeviceWorker::Start);
    connect(this, &BaseDeviceController::stop, worker, &BaseDeviceWorker::Stop);
    connect(worker, &BaseDeviceWorker::dataReady, this, &BaseDeviceController::dataReady);
    connect(worker, &BaseDeviceWorker::errorOccurred, this, &BaseDeviceController::ErrorOccurred);
    connect(worker, &BaseDeviceWorker::settingsApplied, this, &BaseDeviceController::SettingsApplied);
    connect(this, &BaseDeviceController::sendConfigToWorker, worker, &BaseDeviceWorker::SetNewParams);
    connect(this, &BaseDeviceController::interfaceChoiceChanged, worker, &BaseDeviceWorker::setInterfaceChoice);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

#ifdef SKELVO_TSAN
    connect(
        thread, &QThread::started, thread, [t = thread] { joinMarks.setLocalData(new JoinMark(t)); },
        Qt::DirectConnection);
#endif
    thread->start(QThread::InheritPriority);
}

SocketsOpening::SocketsOpening(int families, int waitMs)
    : left(families)
    , deadline(waitMs)
{
}

void SocketsOpening::openedAndWait()
{
    QMutexLocker locker(&mutex);
    if (--left <= 0) {
        allOpened.wakeAll();
        return;
    }
    while (left > 0 && !deadline.hasExpired())
        allOpened.wait(&mutex, deadline);
}

void SocketsOpening::skip()
{
    QMutexLocker locker(&mutex);
    if (--left <= 0)
        allOpened.wakeAll();
}

void BaseDeviceController::openSocketsAhead(const QSharedPointer<SocketsOpening> &opening)
{
    if (!worker || !thread) {
        opening->skip();
        return;
    }
    // Ahead of the start that follows in the worker's queue.
    QMetaObject::invokeMethod(
        worker,
        [worker = worker, opening] {
            worker->openSocketsAhead();
            opening->openedAndWait();
        },
        Qt::QueuedConnection);
}

void BaseDeviceController::setExtraTargets(const QList<QHostAddress> &targets)
{
    if (!worker)
        return;
    // Queued on the worker's thread, ahead of the start that follows.
    QMetaObject::invokeMethod(worker, [target = worker, targets] { target->setExtraTargets(targets); },
                              thread ? Qt::QueuedConnection : Qt::DirectConnection);
}

void BaseDeviceController::writeQuietly(const BaseDeviceInfo &, const ConfigPtr &, quint64 request)
{
    refuseQuietly(request, tr("This family has no network settings."));
}

void BaseDeviceController::endQuietWrite(bool written, const QString &text)
{
    const quint64 request = quietRequest;
    if (!request)
        return;
    quietRequest = 0;
    emit writeEnded(request, written, text);
}

void BaseDeviceController::refuseQuietly(quint64 request, const QString &text)
{
    QTimer::singleShot(0, this, [this, request, text] { emit writeEnded(request, false, text); });
}

void BaseDeviceController::ErrorOccurred(QString message)
{
    // A quiet write's error is its outcome, shown in its own list.
    if (quietRequest) {
        endQuietWrite(false, message);
        return;
    }
    if (!errorNote.isEmpty())
        message += QLatin1String("\n\n") + errorNote;
    // The text comes from the network (a device's error message, a socket's
    // error text): show it as plain text so markup in it stays literal.
    QMessageBox box(QMessageBox::Critical, tr("Error"), message, QMessageBox::Ok, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void BaseDeviceController::showInformation(const QString &title, const QString &text, const QString &informativeText)
{
    auto *box = new QMessageBox(QApplication::activeWindow());
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(title);
    box->setText(text);
    box->setInformativeText(informativeText);
    box->setStandardButtons(QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
