#include "searchloop.h"

#include <QDebug>
#include <QTimer>

SearchLoop::SearchLoop(int durationMs, QObject *parent)
    : QObject(parent)
    , duration(durationMs)
    , timer(new QTimer(this))
{
    timer->setSingleShot(true);
    // A coarse timer may fire 5 % early, before the window's progress bar
    // is full or the promised seconds have passed.
    timer->setTimerType(Qt::PreciseTimer);
    connect(timer, &QTimer::timeout, this, &SearchLoop::onTimeout);
}

bool SearchLoop::isRunning() const
{
    return timer->isActive();
}

int SearchLoop::remainingMs() const
{
    return qMax(0, timer->remainingTime());
}

void SearchLoop::start()
{
    qDebug() << "Search started.";
    timer->start(duration);
}

void SearchLoop::stop()
{
    qDebug() << "Search stoped.";
    timer->stop();
    emit stopped();
}

void SearchLoop::onTimeout()
{
    qDebug() << "Search ended.";
    stop();
    emit ended();
}
