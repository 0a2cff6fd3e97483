/*
 * Names the application and writes text to its standard streams, choosing on each call between
 * characters for a Windows console and unchanged bytes for anything else.
 */
#include "startup.h"

#include "version.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

namespace Startup {

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SKELVO_VERSION));
}

void binaryStandardStreams()
{
#ifdef Q_OS_WIN
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
}

void write(Stream stream, const QByteArray &utf8)
{
    FILE *file = stream == Stream::Out ? stdout : stderr;
#ifdef Q_OS_WIN
    HANDLE handle = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    DWORD mode = 0;
    // GetConsoleMode fails for a pipe or a file, which leaves them to the byte path below.
    if (handle && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        // WriteConsoleW bypasses the C stream's buffer, so text still waiting there must go out
        // first to keep its order.
        fflush(file);
        const QString text = QString::fromUtf8(utf8);
        const auto *characters = reinterpret_cast<const wchar_t *>(text.utf16());
        // Counts UTF-16 units, not bytes: "é" is two bytes in utf8 but one here.
        DWORD left = DWORD(text.size());
        while (left > 0) {
            DWORD written = 0;
            // Stopping at zero written keeps the loop from spinning forever.
            if (!WriteConsoleW(handle, characters, left, &written, nullptr) || written == 0)
                return;
            characters += written;
            left -= written;
        }
        return;
    }
#endif
    fwrite(utf8.constData(), 1, size_t(utf8.size()), file);
    fflush(file);
}

} // namespace Startup
