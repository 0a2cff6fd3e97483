#include "commandline.h"

#include "startup.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

QCommandLineOption describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(CommandLine::tr(
        "Finds network devices of every Skelvo family on every IPv4 network of this computer and lists them;\n"
        "Tavik and OrvelDevs devices can be given new network settings.\n"
        "Every start broadcasts discovery probes on all network interfaces."));
    // -reverse must stay one word for Qt, not -r -e -v -e...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    return parser.addHelpOption();
}

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help = describe(parser);
    QCommandLineOption version = parser.addVersionOption();
};

// Windows starts a GUI program without a console: its text goes to the
// console of the program that started it, if there is one (a cmd window),
// or to where its output was redirected; otherwise into a message box.
void present(const QString &text, Startup::Stream stream)
{
#ifdef Q_OS_WIN
    const DWORD which = stream == Startup::Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    const HANDLE handle = GetStdHandle(which);
    const bool redirected = handle && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
    if (!redirected) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) {
            const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
            SetStdHandle(which, console);
        } else {
            const UINT icon = stream == Startup::Stream::Out ? MB_ICONINFORMATION : MB_ICONERROR;
            MessageBoxW(nullptr, reinterpret_cast<const wchar_t *>(text.utf16()),
                        reinterpret_cast<const wchar_t *>(QCoreApplication::applicationName().utf16()),
                        MB_OK | MB_TOPMOST | MB_SETFOREGROUND | icon);
            return;
        }
    }
    Startup::write(stream, text.toUtf8());
#else
    std::fputs(text.toLocal8Bit().constData(), stream == Startup::Stream::Out ? stdout : stderr);
    std::fflush(stream == Startup::Stream::Out ? stdout : stderr);
#endif
}

} // namespace

void CommandLine::answerHelpOrVersion(const QStringList &arguments)
{
    Parser p;
    // Qt's own options are not known yet: they are left for the full start.
    p.parser.parse(arguments);
    QString text;
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all")))
        text = p.parser.helpText();
    else if (p.parser.isSet(p.version))
        text = QCoreApplication::applicationName() + QLatin1Char(' ') + QCoreApplication::applicationVersion()
               + QLatin1Char('\n');
    else
        return;
    present(text, Startup::Stream::Out);
    std::exit(0);
}

std::optional<int> CommandLine::refuseUnknown(const QStringList &arguments)
{
    Parser p;
    QString problem;
    if (!p.parser.parse(arguments))
        problem = p.parser.errorText();
    else if (!p.parser.positionalArguments().isEmpty())
        problem = tr("Unexpected argument: %1").arg(p.parser.positionalArguments().constFirst());
    if (problem.isEmpty())
        return std::nullopt;
    const QString text = problem + QLatin1Char('\n')
                         + tr("Run \"%1 --help\" to see the options.").arg(QCoreApplication::applicationName())
                         + QLatin1Char('\n');
    present(text, Startup::Stream::Err);
    return usageError;
}
