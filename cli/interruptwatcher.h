#pragma once

#include <QObject>

// Turns Ctrl+C and SIGTERM into a signal delivered by the event loop, where
// sockets can be closed and output finished.
class InterruptWatcher : public QObject
{
    Q_OBJECT

public:
    explicit InterruptWatcher(QObject *parent = nullptr);

signals:
    void interrupted();
};
