#include "commandline.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

QCommandLineOption describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(CommandLine::tr(
        "Finds network devices of the old and new binary protocols, Tavik and OrvelDevs on every IPv4 network\n"
        "of this computer and lists them; Tavik and OrvelDevs devices can be given new network settings.\n"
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

} // namespace

void CommandLine::answerHelpOrVersion(const QStringList &arguments)
{
    Parser p;
    // Qt's own options are not known yet: they are left for the full start.
    p.parser.parse(arguments);
    if (p.parser.isSet(p.help) || p.parser.isSet(QStringLiteral("help-all")))
        p.parser.showHelp(0);
    if (p.parser.isSet(p.version))
        p.parser.showVersion();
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
    std::fputs(text.toLocal8Bit().constData(), stderr);
    return usageError;
}
