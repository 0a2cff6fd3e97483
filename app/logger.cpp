#include "logger.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <cstdio>
#endif

QFile *Logger::logFile = nullptr;
// Before the texts below: destroyed after them, so a line written at exit
// still finds where the log is.
QString Logger::logPath;
QMutex Logger::logMutex;
qint64 Logger::formattedSecond = -1;
QString Logger::formattedTime;
qint64 Logger::sizeLimit = 0;
qint64 Logger::checkStep = 1;
qint64 Logger::writtenSinceCheck = 0;
QElapsedTimer Logger::sinceCheck;

// Eight characters each, so every message starts at the same column.
const QHash<QtMsgType, QString> Logger::levelTexts = {
    {QtDebugMsg, QStringLiteral(" DEBUG  ")},
    {QtInfoMsg, QStringLiteral("  INFO  ")},
    {QtWarningMsg, QStringLiteral("WARNING ")},
    {QtCriticalMsg, QStringLiteral("CRITICAL")},
    {QtFatalMsg, QStringLiteral(" FATAL  ")},
};

namespace {

// A watch over a hundred devices writes some 100 MB a day.
constexpr qint64 defaultSizeLimit = 16 * 1024 * 1024;
// Looking at the file costs two system calls, a line one: look after a
// sixteenth of the limit (at most 64 KiB) of this program's own lines.
constexpr qint64 largestCheckStep = 64 * 1024;
// And before the first line after a second without a look.
constexpr qint64 quietCheckMs = 1000;

qint64 sizeLimitOfEnvironment()
{
    bool ok = false;
    const qint64 limit = qEnvironmentVariable("SKELVO_LOG_LIMIT").toLongLong(&ok);
    return ok && limit > 0 ? limit : defaultSizeLimit;
}

// Replaces `to` in one step. QFile::rename neither replaces nor fails
// quickly: where renaming fails it copies the whole file first.
bool replaceFile(const QString &from, const QString &to)
{
#ifdef Q_OS_WIN
    return MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(from).utf16()),
                       reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(to).utf16()),
                       MOVEFILE_REPLACE_EXISTING);
#else
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

constexpr QIODevice::OpenMode appending = QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text;

// Opens `file` (its name set) to append lines.
bool openAppending(QFile *file)
{
#ifdef Q_OS_WIN
    // Through a descriptor of the C runtime, which goes to the end before
    // each write (Qt's append goes there once), and whose handle
    // LineLock can lock.
    const HANDLE handle =
        CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(file->fileName()).utf16()),
                    GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        // Devices and pipes named by --log are opened as Qt opens them.
        if (GetFileType(handle) == FILE_TYPE_DISK) {
            const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_APPEND | _O_BINARY);
            if (descriptor != -1 && file->open(descriptor, appending, QFileDevice::AutoCloseHandle))
                return true;
            if (descriptor != -1)
                _close(descriptor);
            else
                CloseHandle(handle);
        } else {
            CloseHandle(handle);
        }
    }
#endif
    return file->open(appending);
}

// Held while a line is written. On Windows going to the end and writing
// there are two steps: two programs that write one log at the same time
// would write over each other's lines. A lock on a byte far past the end
// (never written) makes the other program wait. Elsewhere the system
// appends each write whole.
class LineLock
{
public:
    explicit LineLock(const QFile *file)
    {
#ifdef Q_OS_WIN
        if (file->handle() < 0)
            return;
        handle = reinterpret_cast<HANDLE>(_get_osfhandle(file->handle()));
        region.Offset = 0xfffffffe;
        region.OffsetHigh = 0x7fffffff;
        locked = handle != INVALID_HANDLE_VALUE && LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region);
#else
        Q_UNUSED(file)
#endif
    }
    ~LineLock()
    {
#ifdef Q_OS_WIN
        if (locked)
            UnlockFileEx(handle, 0, 1, 0, &region);
#endif
    }
    Q_DISABLE_COPY_MOVE(LineLock)

private:
#ifdef Q_OS_WIN
    HANDLE handle = INVALID_HANDLE_VALUE;
    OVERLAPPED region = {};
    bool locked = false;
#endif
};

// Whether the file at `path` is the one `file` writes to. After the other
// program renamed the log, this one still writes to the older file. Sizes
// through open files: a folder's entry may lag on Windows.
bool isFileAtPath(const QFile *file, const QString &path)
{
    QFile atPath(path);
    return atPath.open(QIODevice::ReadOnly) && atPath.size() == file->size();
}

// Set while this thread is in the handler: a message that Qt emits from
// there (opening, renaming) must not wait for the lock this thread holds.
thread_local bool inHandler = false;

} // namespace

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

    sizeLimit = sizeLimitOfEnvironment();
    checkStep = qBound<qint64>(1, sizeLimit / 16, largestCheckStep);
    logPath = filePath;
    logFile = new QFile(filePath);
    // A file that cannot be opened only means that lines are dropped.
    // A log that earlier runs left over the limit starts anew before the
    // first line, so a reader that notes where the log ends finds it there.
    if (openAppending(logFile))
        keepWithinLimit();

    qInstallMessageHandler(Logger::messageHandler);
}

void Logger::messageHandler(QtMsgType type, const QMessageLogContext &, const QString &msg)
{
    if (inHandler)
        return;
    inHandler = true;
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
        if (!sinceCheck.isValid() || sinceCheck.hasExpired(quietCheckMs))
            keepWithinLimit();
        const QByteArray bytes = line.toUtf8();
        {
            const LineLock lock(logFile);
            logFile->write(bytes);
            logFile->flush();
        }
        writtenSinceCheck += bytes.size();
        if (writtenSinceCheck >= checkStep)
            keepWithinLimit();
    }
    inHandler = false;
}

bool Logger::openLog(const QString &filePath)
{
    auto *next = new QFile(filePath);
    if (!openAppending(next)) {
        delete next;
        return false;
    }
    delete logFile;
    logFile = next;
    return true;
}

void Logger::keepWithinLimit()
{
    writtenSinceCheck = 0;
    sinceCheck.start();
    // A device or a pipe named by --log holds nothing to bound.
    if (logFile->isSequential())
        return;
    // The window and skelvo-cli write one log: when the other has renamed
    // it, this one still writes to Skelvo.log.1 and goes on in the new log.
    if (!isFileAtPath(logFile, logPath)) {
        // Where the log cannot be opened now, the lines go on where they went.
        openLog(logPath);
        return;
    }
    // The size through the open file: what all programs wrote to it.
    if (logFile->size() < sizeLimit)
        return;
    // Only a file of its own: never what a link named by --log points to.
    const QFileInfo onDisk(logPath);
    if (!onDisk.isFile() || onDisk.isSymLink())
        return;

    // One program renames at a time; the other finds the log new when it
    // looks again.
    QLockFile renaming(logPath + QStringLiteral(".lock"));
    if (!renaming.tryLock(0))
        return;
    const QString older = logPath + QStringLiteral(".1");
    // Looked at again with the lock held: the other program may have
    // renamed the log since.
    if (!isFileAtPath(logFile, logPath)) {
        openLog(logPath);
        return;
    }
#ifdef Q_OS_WIN
    // Windows renames no open file; nor does it while the other program
    // holds the log open, and then every line stays in the log and the
    // rename is tried again after the next lines.
    logFile->close();
    const bool renamed = replaceFile(logPath, older);
    if (!openLog(logPath)) {
        logFile->setFileName(renamed ? older : logPath);
        openAppending(logFile);
    }
#else
    // Renamed while open: until the new log opens, the lines go on in the
    // older one.
    if (replaceFile(logPath, older))
        openLog(logPath);
#endif
}
