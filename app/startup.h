#pragma once

#include <QByteArray>

// What both programs do first, so that they agree on it.
namespace Startup {

// Organisation "Orvel Engineering", application "Skelvo" and the version:
// the log and settings folders are derived from them. Needs the application
// object.
void nameApplication();

// Windows: standard output and error take bytes as they are, with no "\r"
// added before "\n" (a CSV's lines end "\r\n", not "\r\r\n").
void binaryStandardStreams();

enum class Stream { Out, Err };

// Writes UTF-8 text to standard output or error and flushes it: as bytes to a
// pipe or a file, as characters to a Windows console, whose code page need
// not be UTF-8.
void write(Stream stream, const QByteArray &utf8);

} // namespace Startup
