/*
 * Takes one command line from parsing to the process's exit status. Help, version, compare and
 * interfaces answer directly and return without an event loop. The other commands run as objects
 * on the event loop, started by a zero timer and ended when their finished signal passes its
 * status to QCoreApplication::exit. What can be refused early is refused first: the arguments,
 * then the plan file, then the interfaces, each with a line on standard error and its own status.
 */
#include "applycommand.h"
#include "clirequest.h"
#include "comparecommand.h"
#include "console.h"
#include "exitstatus.h"
#include "interfacescommand.h"
#include "logger.h"
#include "quitsignalcatcher.h"
#include "scancommand.h"
#include "setupcommand.h"
#include "startup.h"
#include "translations.h"
#include "watchcommand.h"

#include <QCoreApplication>
#include <QTimer>

int main(int argc, char *argv[])
{
    Startup::binaryStandardStreams();
    QCoreApplication app(argc, argv);
    // The window's names: the same log file and folder.
    Startup::nameApplication();
    // Needs the application object, and must precede the first text shown: tr returns the
    // untranslated source text while no translator is installed.
    Translations::install();

    // Everything is checked before the first socket opens.
    CliRequest request;
    QString error;
    if (!CliParser::parse(app.arguments(), &request, &error)) {
        Console::errLine(error);
        return ExitStatus::badUsage;
    }
    switch (request.command) {
    case CliRequest::Command::Help:
        Console::out(CliParser::helpText().toUtf8());
        return ExitStatus::success;
    case CliRequest::Command::Version:
        Console::outLine(QStringLiteral("skelvo-cli ") + QCoreApplication::applicationVersion());
        return ExitStatus::success;
    // Only help and version are complete here; every other command goes on to the checks below.
    default:
        break;
    }

    // Reads two files and sends nothing.
    if (request.command == CliRequest::Command::Compare)
        return CompareCommand::run(request);

    // A malformed plan sends nothing, not even a probe.
    QList<AddressPlan::Row> plan;
    // The plan is read once here, and the rows are handed to ApplyCommand later.
    if (request.command == CliRequest::Command::Apply && !ApplyCommand::readPlan(request.planFile, &plan, &error)) {
        Console::errLine(error);
        return ExitStatus::badUsage;
    }

    if (request.logFile.isEmpty())
        Logger::init();
    else
        Logger::init(request.logFile);

    // The commands that broadcast: through the chosen interfaces, or none.
    if (request.command == CliRequest::Command::Scan || request.command == CliRequest::Command::Watch
        || request.command == CliRequest::Command::SetTavik || request.command == CliRequest::Command::Apply
        || request.command == CliRequest::Command::Interfaces) {
        // Warnings are printed whether or not resolving succeeded, and before the error, so the
        // user sees about every name checked up to the failure.
        QStringList warnings;
        const int status = InterfacesCommand::resolve(&request, &error, &warnings);
        for (const QString &warning : std::as_const(warnings))
            Console::errLine(warning);
        if (status != ExitStatus::success) {
            Console::errLine(error);
            return status;
        }
    }
    if (request.command == CliRequest::Command::Interfaces)
        return InterfacesCommand::list(request);

    // Lives on the stack beside the event loop and is connected before the loop runs, so a quit
    // request reaches the command's interrupt and the command can still print what it has.
    QuitSignalCatcher interrupts;
    QObject *command = nullptr;
    if (request.command == CliRequest::Command::Scan) {
        auto *scan = new ScanCommand(request, &app);
        QObject::connect(&interrupts, &QuitSignalCatcher::quitRequested, scan, &ScanCommand::interrupt);
        // Queued, so exit is called from the event loop after the code that emitted finished has
        // returned. The zero timer matters for the same reason: start runs once exec is running,
        // and a call to exit before that would have no effect.
        QObject::connect(scan, &ScanCommand::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
        QTimer::singleShot(0, scan, &ScanCommand::start);
        command = scan;
    } else if (request.command == CliRequest::Command::Watch) {
        auto *watch = new WatchCommand(request, &app);
        QObject::connect(&interrupts, &QuitSignalCatcher::quitRequested, watch, &WatchCommand::interrupt);
        QObject::connect(watch, &WatchCommand::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
        QTimer::singleShot(0, watch, &WatchCommand::start);
        command = watch;
    } else if (request.command == CliRequest::Command::Apply) {
        auto *apply = new ApplyCommand(request, plan, &app);
        QObject::connect(&interrupts, &QuitSignalCatcher::quitRequested, apply, &ApplyCommand::interrupt);
        QObject::connect(apply, &ApplyCommand::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
        QTimer::singleShot(0, apply, &ApplyCommand::start);
        command = apply;
    } else {
        // Get and both set commands end up here. Of these only set tavik had its interfaces
        // resolved above, since the other two go to one given address.
        auto *setup = new SetupCommand(request, &app);
        QObject::connect(&interrupts, &QuitSignalCatcher::quitRequested, setup, &SetupCommand::interrupt);
        QObject::connect(setup, &SetupCommand::finished, &app, &QCoreApplication::exit, Qt::QueuedConnection);
        QTimer::singleShot(0, setup, &SetupCommand::start);
        command = setup;
    }
    // The commands' own statuses come back through here, for example 130 after an interrupted
    // scan.
    const int status = app.exec();
    // Sockets close and the log's last lines are written before the process ends.
    delete command;
    return status;
}
