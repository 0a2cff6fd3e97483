#pragma once

#include <QString>
#include <QStringList>

// Reads what the logger appended to the test's own Skelvo.log since the
// capture was made. Call Logger::init() (after naming the application) first.
class LogCapture
{
public:
    LogCapture();

    static QString logFilePath();

    // Whole lines (time, level, message), without the line end.
    QStringList lines() const;
    // Only the message part of each line (from the 30th character on).
    QStringList messages() const;
    // Messages of one level text, e.g. " DEBUG  ".
    QStringList messages(const QString &level) const;

private:
    qint64 start = 0;
};
