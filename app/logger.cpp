#include "logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

QFile *Logger::logFile = nullptr;
QMutex Logger::logMutex;
qint64 Logger::formattedSecond = -1;
QString Logger::formattedTime;

// Eight characters each, so every message starts at the same column.
const QHash<QtMsgType, QString> Logger::levelTexts = {
    {QtDebugMsg, QStringLiteral(" DEBUG  ")},
    {QtInfoMsg, QStringLiteral("  INFO  ")},
    {QtWarningMsg, QStringLiteral("WARNING ")},
    {QtCriticalMsg, QStringLiteral("CRITICAL")},
    {QtFatalMsg, QStringLiteral(" FATAL  ")},
};

void Logger::init()
{
    if (logFile)
        return;

    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    init(folder + QStringLiteral("/Skelvo.log"));
}

void Logger::init(const QString &filePath)
{
    if (logFile)
        return;

    logFile = new QFile(filePath);
    // A file that cannot be opened only means that lines are dropped.
    logFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);

    qInstallMessageHandler(Logger::messageHandler);
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    QMutexLocker locker(&logMutex);

    // Formatting a date costs more than the rest of a line, and its text
    // changes once a second: format each second once (guarded by the lock).
    const qint64 second = QDateTime::currentSecsSinceEpoch();
    if (second != formattedSecond) {
        formattedTime = QDateTime::fromSecsSinceEpoch(second).toString(QStringLiteral("yyyy.MM.dd hh:mm:ss"));
        formattedSecond = second;
    }

    const QString level = levelTexts.value(type);
    // One multi-argument substitution, so "%1" inside msg stays as it is.
    const QString line = QStringLiteral("%1 %2 %3\n").arg(formattedTime, level, msg);

    if (logFile && logFile->isOpen()) {
        logFile->write(line.toUtf8());
        logFile->flush();
    }
}
