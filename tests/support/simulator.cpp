/*
 * Runs a child process and turns its standard output into a growing list of lines. The queries
 * first drain the pipe through read(), and the waits repeat such a query until it succeeds or time
 * runs out. Lines are appended and not removed, so an index from mark() stays valid.
 */
#include "simulator.h"

#include "lab.h"

#include <QRegularExpression>
#include <QTest>

Simulator::~Simulator()
{
    stop();
}

bool Simulator::start(const QStringList &arguments, int timeoutMs)
{
    if (namespaceName.isEmpty())
        Lab::startInDeviceNamespace(process, Lab::simulatorPath(), arguments);
    else
        Lab::startInNamespace(process, namespaceName, Lab::simulatorPath(), arguments);
    // Ends on the first line or on the process ending, so a program that fails at once does not
    // use up the timeout.
    const bool settled = QTest::qWaitFor(
        [&] {
            read();
            return !received.isEmpty() || process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    return settled && !received.isEmpty() && received.first().startsWith(QLatin1String("devsim ready"));
}

int Simulator::mark()
{
    read();
    return int(received.size());
}

QStringList Simulator::lines()
{
    read();
    return received;
}

QStringList Simulator::linesSince(int from)
{
    read();
    return received.mid(from);
}

QStringList Simulator::linesStartingWith(const QString &start, int from)
{
    QStringList found;
    for (const QString &line : linesSince(from))
        if (line.startsWith(start))
            found << line;
    return found;
}

bool Simulator::waitForLine(const QString &start, int from, int timeoutMs)
{
    return QTest::qWaitFor([&] { return !linesStartingWith(start, from).isEmpty(); }, timeoutMs);
}

int Simulator::probePort(const QString &family, const QString &from, int since)
{
    // The address is escaped so that its dots match dots and not any character.
    const QRegularExpression pattern(
        QStringLiteral("^probe %1 probe from %2:(\\d+) to ").arg(family, QRegularExpression::escape(from)));
    for (const QString &line : linesSince(since)) {
        const QRegularExpressionMatch match = pattern.match(line);
        if (match.hasMatch())
            return match.captured(1).toInt();
    }
    return -1;
}

bool Simulator::control(const QString &command)
{
    // Taken before the write, so an earlier answer to the same command is not mistaken for this
    // one.
    const int from = mark();
    process.write(command.toUtf8() + '\n');
    const QString answer = QStringLiteral("control ") + command + QStringLiteral(": ");
    if (!waitForLine(answer, from))
        return false;
    return linesStartingWith(answer, from).constFirst() == answer + QStringLiteral("done");
}

int Simulator::stop()
{
    if (process.state() == QProcess::NotRunning)
        return process.exitCode();
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
        return -1;
    }
    // Picks up what was printed while ending, so lines() still has it afterwards.
    read();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString Simulator::errors()
{
    return QString::fromUtf8(process.readAllStandardError());
}

void Simulator::read()
{
    // A chunk may end inside a line: "ab\ncd" yields "ab" and keeps "cd" for the next call.
    // Decoding whole lines also keeps a UTF-8 character split between chunks intact.
    partial += process.readAllStandardOutput();
    qsizetype end;
    while ((end = partial.indexOf('\n')) >= 0) {
        received << QString::fromUtf8(partial.left(end));
        partial.remove(0, end + 1);
    }
}
