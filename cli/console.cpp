/*
 * Sends results and messages to their streams through Startup::write, and keeps track of the
 * progress text on the terminal so that other messages don't run into it.
 */
#include "console.h"

#include "startup.h"

#include <cstdio>

#ifdef Q_OS_WIN
#include <io.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace Console {

namespace {
// Length of the progress text now shown; 0 when there is none to clear.
qsizetype progressWidth = 0;
}

void out(const QByteArray &bytes)
{
    Startup::write(Startup::Stream::Out, bytes);
}

void outLine(const QString &line)
{
    out(line.toUtf8() + '\n');
}

void errLine(const QString &line)
{
    errClearProgress();
    const QByteArray bytes = QByteArrayLiteral("skelvo-cli: ") + line.toUtf8() + '\n';
    Startup::write(Startup::Stream::Err, bytes);
}

bool errIsTerminal()
{
    return isatty(fileno(stderr)) != 0;
}

void errProgress(const QString &text)
{
    // Padded over the previous text: no terminal escape needed to clear it.
    QString line = text;
    // After 20 characters, a text of 15 gets 5 spaces.
    if (line.size() < progressWidth)
        line += QString(progressWidth - line.size(), u' ');
    progressWidth = text.size();
    const QByteArray bytes = '\r' + line.toUtf8();
    Startup::write(Startup::Stream::Err, bytes);
}

void errClearProgress()
{
    if (progressWidth == 0)
        return;
    const QByteArray bytes = '\r' + QByteArray(progressWidth, ' ') + '\r';
    // Reset so that a second call writes nothing.
    progressWidth = 0;
    Startup::write(Startup::Stream::Err, bytes);
}

} // namespace Console
