#pragma once

#include "basedeviceinfo.h"
#include "lab.h"
#include "logcapture.h"

#include <QStringList>
#include <QTest>

#include <algorithm>

// The pieces the end-to-end tests share: records and log lines in a form
// QCOMPARE can show.
namespace E2e {

// Replies come back within milliseconds in the lab; this only bounds a failure.
constexpr int answerTimeoutMs = 5000;
// After the expected replies are in, a wrong decoder or a doubled send would
// show up as more records or lines within a few milliseconds: 300 ms catches
// them without waiting for the whole 8-second search.
constexpr int settleMs = 300;

inline const QString debugLevel = QStringLiteral(" DEBUG  ");
inline const QString infoLevel = QStringLiteral("  INFO  ");
inline const QString warningLevel = QStringLiteral("WARNING ");
inline const QString socketsClosed = QStringLiteral("All sockets closed and scheduled for deletion.");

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

} // namespace E2e
