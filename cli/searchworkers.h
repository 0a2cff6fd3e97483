#pragma once

#include <QList>

class BaseDeviceWorker;
class QObject;
struct CliRequest;

// The workers behind scan and watch, made and started alike.
namespace SearchWorkers {

// The requested families (all when none), in search order, with the
// request's extra targets and interfaces; owned by parent.
QList<BaseDeviceWorker *> create(const CliRequest &request, QObject *parent);

// Starts one search on every worker.
void start(const QList<BaseDeviceWorker *> &workers);

// One line on standard error when the system granted a smaller receive
// buffer than asked.
void warnIfBufferLimited();

} // namespace SearchWorkers
