#pragma once

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

class QFile;

// Appends every debug, info and warning message of every thread, time-stamped
// and tagged with its level, as one line to Skelvo.log in the application data
// folder. Never instantiated.
class Logger : public QObject
{
    Q_OBJECT

public:
    static void init();
    // The same, with the lines going to `filePath` instead (its folder must
    // exist); for programs that let the user choose.
    static void init(const QString &filePath);
    static void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg);

private:
    Logger() = delete;

    static QFile *logFile;
    static const QHash<QtMsgType, QString> levelTexts;
    static QMutex logMutex;
    // The time text of the last second a line was written in. Lives as long
    // as the table and the lock, so lines from objects destroyed at exit
    // (the settings object among them) still find it.
    static qint64 formattedSecond;
    static QString formattedTime;
};
