#pragma once

#include <QString>
#include <QStringList>

// Names the application as the programs do and starts the logger: the log
// then lands where the program's would, under the test's own home.
void startProgramLog();

// Reads what the logger appended to the test's own Skelvo.log since the
// capture was made. Call Logger::init() (after naming the application) first.
class LogCapture
{
public:
    LogCapture();

    static QString logFilePath();
    // How the log ends its lines: as text files do on the platform.
    static QString lineEnd();

    // Whole lines (time, level, message), without the line end; a line that
    // ends otherwise keeps what is left of its end.
    QStringList lines() const;
    // Only the message part of each line (from the 30th character on).
    QStringList messages() const;
    // Messages of one level text, e.g. " DEBUG  ".
    QStringList messages(const QString &level) const;

private:
    qint64 start = 0;
};
