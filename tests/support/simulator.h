#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

// devsim, run in the lab's device namespace, with its standard output kept
// line by line. Line indexes count from its first line, the "devsim ready"
// line; mark() and the `from` arguments keep a test to what came after a step.
class Simulator
{
public:
    static constexpr int readyTimeoutMs = 10000;
    // Replies come back within milliseconds in the lab; this only bounds a failure.
    static constexpr int lineTimeoutMs = 5000;

    Simulator() = default;
    Simulator(const Simulator &) = delete;
    Simulator &operator=(const Simulator &) = delete;
    ~Simulator();

    // True once the first line is the "devsim ready" line; false as soon as
    // devsim ends without it.
    bool start(const QStringList &arguments, int timeoutMs = readyTimeoutMs);

    // Where start() runs devsim; the lab's device namespace unless set.
    void setNamespace(const QString &netns) { namespaceName = netns; }

    // The index the next line will have.
    int mark();
    QStringList lines();
    QStringList linesSince(int from);
    QStringList linesStartingWith(const QString &start, int from = 0);
    bool waitForLine(const QString &start, int from = 0, int timeoutMs = lineTimeoutMs);

    // The port the probe of `family` from address `from` came from (as in
    // "probe old probe from 10.231.0.1:41234 to ..."), or -1.
    int probePort(const QString &family, const QString &from, int since);

    // One command for a devsim started with --control ("add DEF", "remove
    // FAM IP", "change FAM IP ITEMS"); true once devsim has done it.
    bool control(const QString &command);

    // Terminates devsim (killing it if it does not end in 5 s); its exit code,
    // or -1 when it had to be killed or crashed.
    int stop();

    QString errors();

private:
    void read();

    QProcess process;
    QString namespaceName;
    QStringList received;
    QByteArray partial;
};
