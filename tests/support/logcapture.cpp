/*
 * Remembers how long the log file is at construction and, on each query, reopens it and splits
 * what lies past that offset, so lines logged later appear in the next call.
 */
#include "logcapture.h"

#include "logger.h"
#include "startup.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

LogCapture::LogCapture()
{
    start = QFile(logFilePath()).size();
}

QString LogCapture::logFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Skelvo.log");
}

QString LogCapture::lineEnd()
{
#ifdef Q_OS_WIN
    return QStringLiteral("\r\n");
#else
    return QStringLiteral("\n");
#endif
}

QStringList LogCapture::lines() const
{
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(start);
    QStringList result = QString::fromUtf8(file.readAll()).split(lineEnd());
    // Text that ends in a line end splits with an empty last piece, which is no line.
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

QStringList LogCapture::messages() const
{
    QStringList result;
    for (const QString &line : lines())
        result.append(line.mid(29));
    return result;
}

QStringList LogCapture::messages(const QString &level) const
{
    QStringList result;
    for (const QString &line : lines()) {
        // Characters 20 to 27 hold the level; character 28 belongs to neither the level nor the
        // message.
        if (line.mid(20, 8) == level)
            result.append(line.mid(29));
    }
    return result;
}

void startProgramLog()
{
    Startup::nameApplication();
    Logger::init();
}
