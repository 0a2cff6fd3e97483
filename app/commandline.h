#pragma once

#include <QCoreApplication>
#include <QStringList>

#include <optional>

// The window program's own options. --help and --version are answered before
// the window, its search and its sockets exist, from a plain application
// object so that no display is needed; anything the program does not know is
// refused with exit status 2 once Qt has taken its own options (-platform,
// -style, ...) off the command line.
class CommandLine
{
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    static constexpr int usageError = 2;

    // Prints the help or the version and ends the process with status 0 when
    // either was asked for; returns otherwise.
    static void answerHelpOrVersion(const QStringList &arguments);
    // Reports an unknown option or an argument and returns usageError.
    static std::optional<int> refuseUnknown(const QStringList &arguments);
};
