#pragma once

#include <QObject>

class QTimer;

// One timed search: its length, its clock and its log lines, the same for
// the window's device manager and skelvo-cli's scan. Its owner starts the
// families right after start() and stops them on `stopped`.
class SearchLoop : public QObject
{
    Q_OBJECT

public:
    // Long enough for slow devices and for the old family's second answer
    // to come back.
    static constexpr int defaultMs = 8000;

    explicit SearchLoop(int durationMs = defaultMs, QObject *parent = nullptr);

    int durationMs() const { return duration; }
    bool isRunning() const;
    // What is left of the running search; 0 when none runs.
    int remainingMs() const;

    // Logs the start and runs the full time again, also when a search is
    // already running.
    void start();
    // Logs the stop and emits `stopped`, also when none runs.
    void stop();

signals:
    void stopped();
    // The time ran out: the end is logged, then everything stop() does
    // happens, then this.
    void ended();

private:
    void onTimeout();

    int duration = defaultMs;
    QTimer *timer = nullptr;
};
