#pragma once

#include "lab.h"
#include "logcapture.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

// Shared by the benchmarks that run in the network lab.
namespace BenchLab {

// Starts the simulator in the device namespace and waits for its ready line.
inline bool startSimulator(QProcess &simulator, const QStringList &arguments)
{
    Lab::startInDeviceNamespace(simulator, Lab::simulatorPath(), arguments);
    return simulator.waitForReadyRead(30000) && simulator.readLine().startsWith("devsim ready");
}

// For the window benchmarks: the log and settings in a home of their own,
// the program's names and log, and a simulator with `perFamily` devices each
// of the new and the Tavik family.
inline bool startWindowBench(const QTemporaryDir &home, QProcess &simulator, int perFamily)
{
    if (!home.isValid())
        return false;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    startProgramLog();
    return startSimulator(simulator, {
        QStringLiteral("--quiet"),
        QStringLiteral("--generate"), QStringLiteral("new:%1:10.232.0.1").arg(perFamily),
        QStringLiteral("--generate"), QStringLiteral("tavik:%1:10.232.0.1").arg(perFamily),
    });
}

// Blocks (without running this thread's event loop) until the simulator has
// answered a probe of each of the families, and returns how many replies it
// sent in all; -1 if it did not.
inline int waitForProbesAnswered(QProcess &simulator, QStringList families)
{
    static const QRegularExpression line(QStringLiteral("^probe (\\S+) probe .*: (\\d+) replies"));
    int replies = 0;
    while (!families.isEmpty()) {
        while (simulator.canReadLine()) {
            const QRegularExpressionMatch match = line.match(QString::fromUtf8(simulator.readLine()));
            if (match.hasMatch() && families.removeOne(match.captured(1)))
                replies += match.captured(2).toInt();
        }
        if (!families.isEmpty() && !simulator.waitForReadyRead(10000))
            return -1;
    }
    return replies;
}

// Resident memory of a process, in KiB; -1 if it cannot be read.
inline qint64 rssKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

inline double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

} // namespace BenchLab
