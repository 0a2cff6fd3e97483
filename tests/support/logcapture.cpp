#include "logcapture.h"

#include "logger.h"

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

QStringList LogCapture::lines() const
{
    QFile file(logFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    file.seek(start);
    QStringList result = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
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
        if (line.mid(20, 8) == level)
            result.append(line.mid(29));
    }
    return result;
}

void startProgramLog()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
}
