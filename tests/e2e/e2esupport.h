#pragma once

#include "basedeviceinfo.h"
#include "lab.h"
#include "logger.h"

#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>

#include <algorithm>

// The pieces the end-to-end tests share: the simulator as a process in the
// device namespace, and records and log lines in a form QCOMPARE can show.
namespace E2e {

constexpr int readyTimeoutMs = 10000;
// Replies come back within milliseconds in the lab; this only bounds a failure.
constexpr int answerTimeoutMs = 5000;
// After the expected replies are in, a wrong decoder or a doubled send would
// show up as more records or lines within a few milliseconds: 300 ms catches
// them without waiting for the whole 8-second search.
constexpr int settleMs = 300;

inline const QString debugLevel = QStringLiteral(" DEBUG  ");
inline const QString socketsClosed = QStringLiteral("All sockets closed and scheduled for deletion.");

inline void initLogging()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
}

// The "Sent" line of the framework, from a literal template whose %1 is the
// lab's interface name (it changes with every lab).
inline QString viaLab(const QString &lineTemplate)
{
    return lineTemplate.arg(Lab::workstationInterface());
}

// One record as one text, every field visible, so a mismatch names the field.
inline QString describe(const BaseDeviceInfo &info)
{
    return QStringLiteral("type=%1 name=[%2] ip=[%3] sn=[%4] fw=[%5] mac=[%6]")
        .arg(QString::number(info.deviceType), info.name, info.ipAddress, info.serialNumber, info.firmwareVersion,
             info.macAddress);
}

inline QStringList sorted(QStringList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Every entry of the list, count times over.
inline QStringList repeated(const QStringList &list, int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result += list;
    return result;
}

inline QString nuls(int count)
{
    return QString(count, QChar(u'\0'));
}

// devsim, run in the device namespace, with its standard output kept line by line.
class Simulator
{
public:
    ~Simulator() { stop(); }

    bool start(const QStringList &arguments)
    {
        Lab::startInDeviceNamespace(process, Lab::simulatorPath(), arguments);
        return waitForLine(QStringLiteral("devsim ready"), 0, readyTimeoutMs);
    }

    // Lines from index `from` on; mark() gives the index of the next line.
    int mark()
    {
        read();
        return int(lines.size());
    }

    QStringList linesSince(int from)
    {
        read();
        return lines.mid(from);
    }

    QStringList linesStartingWith(const QString &start, int from)
    {
        QStringList found;
        for (const QString &line : linesSince(from))
            if (line.startsWith(start))
                found << line;
        return found;
    }

    bool waitForLine(const QString &start, int from, int timeoutMs = answerTimeoutMs)
    {
        return QTest::qWaitFor([&] { return !linesStartingWith(start, from).isEmpty(); }, timeoutMs);
    }

    // The port of the socket a probe of `family` came from, e.g. "probe old probe from 10.231.0.1:41234 to ...".
    int probePort(const QString &family, const QString &from, int since)
    {
        const QRegularExpression pattern(QStringLiteral("^probe %1 probe from %2:(\\d+) to ")
                                             .arg(family, QRegularExpression::escape(from)));
        for (const QString &line : linesSince(since)) {
            const QRegularExpressionMatch match = pattern.match(line);
            if (match.hasMatch())
                return match.captured(1).toInt();
        }
        return -1;
    }

    void stop()
    {
        if (process.state() == QProcess::NotRunning)
            return;
        process.terminate();
        if (!process.waitForFinished(5000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    QString errors() { return QString::fromUtf8(process.readAllStandardError()); }

private:
    void read()
    {
        partial += process.readAllStandardOutput();
        qsizetype end;
        while ((end = partial.indexOf('\n')) >= 0) {
            lines << QString::fromUtf8(partial.left(end));
            partial.remove(0, end + 1);
        }
    }

    QProcess process;
    QStringList lines;
    QByteArray partial;
};

} // namespace E2e
