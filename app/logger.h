#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>

class QFile;

// Appends every debug, info and warning message of every thread, time-stamped
// and tagged with its level, as one line to Skelvo.log in the application data
// folder. Never instantiated.
//
// The log is bounded: once it holds 16 MiB (SKELVO_LOG_LIMIT, in bytes, says
// otherwise), it becomes Skelvo.log.1, replacing the older one, and a new log
// begins. The same holds for a file of the user's choice.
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
    static QString logPath;  // where the log is, whichever file is open
    // The bound, how many bytes of its own lines the program writes between
    // two looks at the file's size, and how many since the last look.
    static qint64 sizeLimit;
    static qint64 checkStep;
    static qint64 writtenSinceCheck;
    // When the file was last looked at: a program that wrote little for a
    // while looks before its next line, since the other may have renamed the
    // log meanwhile (twice, and its file is gone).
    static QElapsedTimer sinceCheck;
    // With the lock held: follows a log that the other program renamed, and
    // renames one that reached the bound.
    static void keepWithinLimit();
    // Makes filePath the open log; false, with the open one kept, when it
    // cannot be opened.
    static bool openLog(const QString &filePath);
};
