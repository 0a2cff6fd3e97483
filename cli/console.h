#pragma once

#include <QByteArray>
#include <QString>

// The command's own output: results on standard output, messages and the
// progress line on standard error, each written and flushed at once so a
// script reading a pipe sees a line as soon as it is complete.
namespace Console {

void out(const QByteArray &bytes);
void outLine(const QString &line);
void errLine(const QString &line);  // "skelvo-cli: " and the line

// A progress display belongs on a terminal only, never in a log a script keeps.
bool errIsTerminal();
void errProgress(const QString &text);  // rewrites the current line
void errClearProgress();

} // namespace Console
