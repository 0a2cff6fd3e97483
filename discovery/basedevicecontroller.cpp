#include "basedevicecontroller.h"

#include "basedeviceworker.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>

BaseDeviceController::BaseDeviceController()
{
    qRegisterMetaType<BaseDeviceInfo>("BaseDeviceInfo");
}

BaseDeviceController::~BaseDeviceController()
{
    if (thread) {
        thread->quit();
        thread->wait();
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
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    thread->start(QThread::InheritPriority);
}

void BaseDeviceController::ErrorOccurred(QString message)
{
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
