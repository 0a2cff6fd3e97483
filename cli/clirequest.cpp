#include "clirequest.h"

#include "addressrules.h"
#include "families.h"
#include "recordwriter.h"
#include "searchloop.h"

#include <QCommandLineParser>
#include <QRegularExpression>

#include <algorithm>

namespace {

constexpr int maximumSeconds = 3600;
// Two searches: one lost reply on a busy network is not a vanished device.
constexpr int defaultMissed = 2;
constexpr int maximumMissed = 1000;
// apply's search only has to hear the planned devices, which answer at once.
constexpr int applySearchSeconds = 3;

// "old, new, tavik or orveldevs": every family's name, in search order.
QString familyChoices()
{
    // The list must hold at least one family, since takeLast needs an element. With exactly one,
    // its name is returned alone, without a comma or an "or".
    QStringList names;
    for (const Families::Family &family : Families::all())
        names.append(family.name);
    const QString last = names.takeLast();
    //: The end of a list of names: "old, new, tavik" and "orveldevs".
    return names.isEmpty() ? last : CliParser::tr("%1 or %2").arg(names.join(QLatin1String(", ")), last);
}

struct Options
{
    QCommandLineOption seconds{QStringLiteral("seconds"),
                               CliParser::tr("Search for N seconds (1 to 3600, default %1; apply: %2).")
                                   .arg(SearchLoop::defaultMs / 1000)
                                   .arg(applySearchSeconds),
                               QStringLiteral("N")};
    QCommandLineOption family{QStringLiteral("family"),
                              CliParser::tr("Search only this family: %1 (repeatable).").arg(familyChoices()),
                              QStringLiteral("F")};
    QCommandLineOption format{QStringLiteral("format"),
                              CliParser::tr("Output: table (default), json (one object per line) or csv (scan only)."),
                              QStringLiteral("FORMAT")};
    QCommandLineOption missed{QStringLiteral("missed"),
                              CliParser::tr("watch: a device vanishes after K searches in a row without it (1 to "
                                            "%1, default %2).")
                                  .arg(maximumMissed)
                                  .arg(defaultMissed),
                              QStringLiteral("K")};
    QCommandLineOption all{QStringLiteral("all"), CliParser::tr("List every reply, not one line per device.")};
    QCommandLineOption target{QStringLiteral("target"),
                              CliParser::tr("Also probe this unicast or directed-broadcast address (repeatable)."),
                              QStringLiteral("ADDRESS")};
    QCommandLineOption networkInterface{QStringLiteral("interface"),
                                 CliParser::tr("scan, watch, set tavik, apply: search only through this network "
                                               "interface: its name, readable name or one of its addresses "
                                               "(repeatable)."),
                                 QStringLiteral("NAME")};
    QCommandLineOption automatic{QStringLiteral("automatic"), CliParser::tr("set: obtain the address automatically.")};
    QCommandLineOption ip{QStringLiteral("ip"), CliParser::tr("set: the fixed IP address."), QStringLiteral("A")};
    QCommandLineOption mask{QStringLiteral("mask"), CliParser::tr("set: the subnet mask."), QStringLiteral("M")};
    QCommandLineOption gateway{QStringLiteral("gateway"), CliParser::tr("set: the default gateway."),
                               QStringLiteral("G")};
    QCommandLineOption serial{QStringLiteral("serial"),
                              CliParser::tr("set orveldevs: only if the device at ADDRESS has serial number S."),
                              QStringLiteral("S")};
    QCommandLineOption noCheck{QStringLiteral("no-check"),
                               CliParser::tr("set orveldevs: connect without first looking which devices answer from "
                                             "ADDRESS. Where several share the address, the settings reach whichever "
                                             "answers the connection first, which may be the wrong device.")};
    QCommandLineOption dryRun{QStringLiteral("dry-run"),
                              CliParser::tr("apply: check the plan and print it; send nothing but the search's probes.")};
    QCommandLineOption verify{QStringLiteral("verify"),
                              CliParser::tr("apply: afterwards, search again for up to S seconds until every written "
                                            "device answers from its new address."),
                              QStringLiteral("S")};
    QCommandLineOption log{QStringLiteral("log"), CliParser::tr("Write log lines to FILE instead of the program's log."),
                           QStringLiteral("FILE")};
};

void setUp(QCommandLineParser &parser, const Options &options)
{
    parser.setApplicationDescription(CliParser::tr(
        "Finds devices of every Skelvo family on every IPv4 network and sets up Tavik and OrvelDevs devices.\n"
        "\n"
        "Commands:\n"
        "  scan [--seconds N] [--family F]... [--format table|json|csv] [--all] [--target ADDRESS]...\n"
        "       [--interface NAME]...\n"
        "      Search and list the devices found.\n"
        "  watch [--seconds N] [--family F]... [--target ADDRESS]... [--missed K] [--format json|table]\n"
        "        [--interface NAME]...\n"
        "      Search again and again until interrupted; print each device that appears, changes or vanishes.\n"
        "  compare OLD NEW [--format table|json]\n"
        "      Compare two device lists (CSV or JSON from scan or the window's Save list).\n"
        "  interfaces [--format table|json] [--interface NAME]...\n"
        "      List the network interfaces a scan searches.\n"
        "  get ADDRESS\n"
        "      Print the network settings of the OrvelDevs device at ADDRESS as JSON.\n"
        "  set tavik SERIAL (--automatic | --ip A --mask M --gateway G) [--interface NAME]...\n"
        "  set orveldevs ADDRESS [--serial S | --no-check] (--automatic | --ip A --mask M --gateway G)\n"
        "      Give a device new network settings. Before connecting, set orveldevs searches for 2 s for\n"
        "      OrvelDevs devices at ADDRESS and refuses when more than one answers from it.\n"
        "  apply PLAN [--dry-run] [--verify S] [--seconds N] [--format table|json] [--interface NAME]...\n"
        "      Give many devices new network settings from a CSV plan with the columns family (tavik or\n"
        "      orveldevs), serial, ip (an address or automatic), mask and gateway (empty with automatic), and\n"
        "      optionally mac. Searches for N s (default 3), checks the whole plan, then writes one device\n"
        "      after another as set does. Nothing is written when a row is refused: two rows with one\n"
        "      address, an address another device answers from, a device planned twice, or an OrvelDevs\n"
        "      device on an address it shares.\n"
        "\n"
        "Exit status: 0 success (scan: at least one device; compare: no difference; apply: every row applied,\n"
        "and verified with --verify); 1 nothing found, no answer in time or no connection (compare: the lists\n"
        "differ; apply: a row not found, failed or not verified); 2 bad usage, an unreadable list or a malformed\n"
        "plan; 3 the device answered with an error; 4 no usable network interface; 5 set orveldevs: more than one\n"
        "device, or not the device with --serial, answers from ADDRESS (nothing was sent); apply: the checks\n"
        "refused the plan (nothing was sent); 130 interrupted (apply: after the device in progress)."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({options.seconds, options.family, options.format, options.all, options.target, options.missed,
                       options.networkInterface, options.automatic, options.ip, options.mask, options.gateway,
                       options.serial, options.noCheck, options.dryRun, options.verify, options.log});
    parser.addPositionalArgument(QStringLiteral("command"),
                                 CliParser::tr("scan, watch, compare, interfaces, get, set or apply, and its arguments."),
                                 QStringLiteral("command [arguments]"));
}

// The set command separates its fields with commas and its check number is
// taken over the serial number's Latin-1 bytes while the command goes out
// as UTF-8: only printable ASCII without a comma reaches the device as typed.
bool isSendableSerial(const QString &serialNumber)
{
    // The accepted range runs from the space, 0x20, to the tilde, 0x7e. An empty text passes too,
    // since no character fails the test, so the caller has to refuse that case itself.
    return std::all_of(serialNumber.cbegin(), serialNumber.cend(),
                       [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != u','; });
}

// Reads a whole number from 1 to maximum. The count may already hold an out-of-range number when
// this returns false, so callers must not use it then.
bool parseCount(const QString &text, int maximum, int *count)
{
    // One to four digits and nothing else: signs, decimal points and units are refused, and toInt
    // cannot overflow. "0060" is accepted as 60, while "0" fits the pattern but fails the range
    // check below.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    if (!digits.match(text).hasMatch())
        return false;
    *count = text.toInt();
    return *count >= 1 && *count <= maximum;
}

bool parseSeconds(const QString &text, int *seconds)
{
    return parseCount(text, maximumSeconds, seconds);
}

// Exact lowercase names only. An unknown name leaves the request's format as it was. Csv is
// accepted here for every caller, so a command that cannot print it has to refuse it afterwards,
// as watch and compare do.
bool parseFormat(const QString &format, CliRequest *request, QString *error)
{
    if (format == QLatin1String("table"))
        request->format = CliRequest::Format::Table;
    else if (format == QLatin1String("json"))
        request->format = CliRequest::Format::Json;
    else if (format == QLatin1String("csv"))
        request->format = CliRequest::Format::Csv;
    else {
        *error = CliParser::tr("unknown format: %1 (table, json or csv)").arg(format);
        return false;
    }
    return true;
}

// What a search is, the same for scan and watch: its length, families,
// output form and extra targets.
// Checked against the system's interfaces later (InterfacesCommand::resolve),
// for every command that takes the option.
void takeInterfaces(const QCommandLineParser &parser, const Options &options, CliRequest *request)
{
    request->interfaces = parser.values(options.networkInterface);
}

// Fills the part of the request that scan and watch share. It stops at the first mistake with the
// error set, and the fields read before that keep their new values, so a request is usable only
// after true.
bool parseSearch(const QCommandLineParser &parser, const Options &options, CliRequest *request, QString *error)
{
    // The default is kept in milliseconds, the request in whole seconds. It is set first so that
    // it stands when --seconds is absent.
    request->seconds = SearchLoop::defaultMs / 1000;
    // In the message the number is inserted before the typed text. The other way round, a typed
    // "%1" would be taken for a marker and replaced.
    if (parser.isSet(options.seconds) && !parseSeconds(parser.value(options.seconds), &request->seconds)) {
        *error = CliParser::tr("--seconds needs a whole number from 1 to %1: %2")
                     .arg(maximumSeconds)
                     .arg(parser.value(options.seconds));
        return false;
    }
    for (const QString &name : parser.values(options.family)) {
        const Families::Family *family = Families::byName(name);
        if (!family) {
            *error = CliParser::tr("unknown family: %1 (%2)").arg(name, familyChoices());
            return false;
        }
        // A family named twice is kept once, so it is not listed twice in the request.
        if (!request->families.contains(family->code))
            request->families.append(family->code);
    }
    // The order on the command line does not matter: "--family tavik --family old --family tavik"
    // ends as old, then tavik. Sorting goes by search position and not by the value of the code.
    std::sort(request->families.begin(), request->families.end(), [](qint32 a, qint32 b) {
        return Families::searchPosition(a) < Families::searchPosition(b);
    });
    // Without --format nothing is assigned, and the request keeps the format it came with.
    if (parser.isSet(options.format) && !parseFormat(parser.value(options.format), request, error))
        return false;
    request->allReplies = parser.isSet(options.all);
    takeInterfaces(parser, options, request);
    for (const QString &target : parser.values(options.target)) {
        quint32 value = 0;
        if (!AddressRules::parseTyped(target, &value)) {
            *error = CliParser::tr("--target needs an IPv4 address: %1").arg(target);
            return false;
        }
        request->targets.append(QHostAddress(value));
    }
    return true;
}

bool parseSettings(const QCommandLineParser &parser, const Options &options, CliRequest *request, QString *error)
{
    request->automatic = parser.isSet(options.automatic);
    const bool anyFixed = parser.isSet(options.ip) || parser.isSet(options.mask) || parser.isSet(options.gateway);
    if (request->automatic && anyFixed) {
        *error = CliParser::tr("--automatic and a fixed address exclude each other");
        return false;
    }
    if (request->automatic)
        return true;
    if (!parser.isSet(options.ip) || !parser.isSet(options.mask) || !parser.isSet(options.gateway)) {
        *error = CliParser::tr("give --automatic, or all of --ip, --mask and --gateway");
        return false;
    }
    const QString ip = parser.value(options.ip);
    const QString mask = parser.value(options.mask);
    const QString gateway = parser.value(options.gateway);
    if (!AddressRules::isAddress(ip)) {
        *error = CliParser::tr("not an IPv4 address: %1").arg(ip);
        return false;
    }
    if (!AddressRules::isMask(mask)) {
        *error = CliParser::tr("not a subnet mask (four numbers 0-255, ones then zeros): %1").arg(mask);
        return false;
    }
    if (!AddressRules::isAddress(gateway)) {
        *error = CliParser::tr("not an IPv4 address: %1").arg(gateway);
        return false;
    }
    request->ipAddress = AddressRules::canonical(ip);
    request->subnetMask = AddressRules::canonical(mask);
    request->gateway = AddressRules::canonical(gateway);
    return true;
}

} // namespace

bool CliParser::parse(const QStringList &arguments, CliRequest *request, QString *error)
{
    QCommandLineParser parser;
    const Options options;
    setUp(parser, options);
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    request->logFile = parser.value(options.log);
    if (parser.isSet(QStringLiteral("help"))) {
        request->command = CliRequest::Command::Help;
        return true;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        request->command = CliRequest::Command::Version;
        return true;
    }

    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        *error = tr("no command given (scan, watch, compare, interfaces, get, set or apply); see --help");
        return false;
    }
    const QString command = positional.first();

    // Options that belong to another command are a mistake, not a no-op.
    const QList<const QCommandLineOption *> scanOptions = {&options.seconds, &options.family, &options.format,
                                                          &options.all, &options.target, &options.missed};
    const QList<const QCommandLineOption *> searchOptions = {&options.seconds, &options.family, &options.all,
                                                            &options.target, &options.missed};
    const QList<const QCommandLineOption *> scanOnlyOptions = {&options.all};
    const QList<const QCommandLineOption *> watchOnlyOptions = {&options.missed};
    const QList<const QCommandLineOption *> setOptions = {&options.automatic, &options.ip, &options.mask,
                                                         &options.gateway};
    const QList<const QCommandLineOption *> addressCheckOptions = {&options.serial, &options.noCheck};
    const QList<const QCommandLineOption *> applyOptions = {&options.dryRun, &options.verify};
    auto refuseOptions = [&](const QList<const QCommandLineOption *> &foreign) {
        for (const QCommandLineOption *option : foreign) {
            if (parser.isSet(*option)) {
                *error = tr("--%1 does not belong to \"%2\"").arg(option->names().constFirst(), command);
                return false;
            }
        }
        return true;
    };

    if (command == QLatin1String("scan") || command == QLatin1String("watch")) {
        const bool watch = command == QLatin1String("watch");
        request->command = watch ? CliRequest::Command::Watch : CliRequest::Command::Scan;
        if (positional.size() != 1) {
            *error = tr("%1 takes no arguments: %2").arg(command, positional.at(1));
            return false;
        }
        if (!refuseOptions(setOptions) || !refuseOptions(addressCheckOptions) || !refuseOptions(applyOptions)
            || !refuseOptions(watch ? scanOnlyOptions : watchOnlyOptions))
            return false;
        if (!parseSearch(parser, options, request, error))
            return false;
        if (watch && request->format == CliRequest::Format::Csv) {
            *error = tr("watch prints events as json or table, not csv");
            return false;
        }
        if (watch) {
            request->missed = defaultMissed;
            if (parser.isSet(options.missed) && !parseCount(parser.value(options.missed), maximumMissed, &request->missed)) {
                *error = tr("--missed needs a whole number from 1 to %1: %2")
                             .arg(maximumMissed)
                             .arg(parser.value(options.missed));
                return false;
            }
        }
        return true;
    }

    if (command == QLatin1String("compare")) {
        request->command = CliRequest::Command::Compare;
        if (!refuseOptions(setOptions) || !refuseOptions(searchOptions) || !refuseOptions(addressCheckOptions)
            || !refuseOptions({&options.networkInterface}) || !refuseOptions(applyOptions))
            return false;
        if (positional.size() != 3) {
            *error = tr("usage: compare OLD NEW");
            return false;
        }
        request->oldFile = positional.at(1);
        request->newFile = positional.at(2);
        if (parser.isSet(options.format) && !parseFormat(parser.value(options.format), request, error))
            return false;
        if (request->format == CliRequest::Format::Csv) {
            *error = tr("compare prints a table or json, not csv");
            return false;
        }
        return true;
    }

    if (command == QLatin1String("interfaces")) {
        request->command = CliRequest::Command::Interfaces;
        if (positional.size() != 1) {
            *error = tr("interfaces takes no arguments: %1").arg(positional.at(1));
            return false;
        }
        if (!refuseOptions(searchOptions) || !refuseOptions(setOptions) || !refuseOptions(addressCheckOptions)
            || !refuseOptions(applyOptions))
            return false;
        if (parser.isSet(options.format)) {
            const QString format = parser.value(options.format);
            if (format == QLatin1String("table"))
                request->format = CliRequest::Format::Table;
            else if (format == QLatin1String("json"))
                request->format = CliRequest::Format::Json;
            else {
                *error = tr("unknown format for interfaces: %1 (table or json)").arg(format);
                return false;
            }
        }
        takeInterfaces(parser, options, request);
        return true;
    }

    if (command == QLatin1String("get")) {
        request->command = CliRequest::Command::Get;
        if (!refuseOptions(scanOptions) || !refuseOptions(setOptions) || !refuseOptions(addressCheckOptions)
            || !refuseOptions({&options.networkInterface}) || !refuseOptions(applyOptions))
            return false;
        if (positional.size() != 2) {
            *error = tr("usage: get ADDRESS");
            return false;
        }
        // Typed once, used everywhere in one form: the check, the
        // connection and every message name the same box.
        request->address = AddressRules::canonical(positional.at(1));
        if (request->address.isNull()) {
            *error = tr("not an IPv4 address: %1").arg(positional.at(1));
            return false;
        }
        return true;
    }

    if (command == QLatin1String("apply")) {
        request->command = CliRequest::Command::Apply;
        if (!refuseOptions(setOptions) || !refuseOptions(addressCheckOptions)
            || !refuseOptions({&options.family, &options.all, &options.target, &options.missed}))
            return false;
        if (positional.size() != 2) {
            *error = tr("usage: apply PLAN [--dry-run] [--verify S]");
            return false;
        }
        request->planFile = positional.at(1);
        request->seconds = applySearchSeconds;
        if (parser.isSet(options.seconds) && !parseSeconds(parser.value(options.seconds), &request->seconds)) {
            *error = tr("--seconds needs a whole number from 1 to %1: %2")
                         .arg(maximumSeconds)
                         .arg(parser.value(options.seconds));
            return false;
        }
        if (parser.isSet(options.format)) {
            const QString format = parser.value(options.format);
            if (format == QLatin1String("table"))
                request->format = CliRequest::Format::Table;
            else if (format == QLatin1String("json"))
                request->format = CliRequest::Format::Json;
            else {
                *error = tr("unknown format for apply: %1 (table or json)").arg(format);
                return false;
            }
        }
        request->dryRun = parser.isSet(options.dryRun);
        if (parser.isSet(options.verify)) {
            if (request->dryRun) {
                *error = tr("--verify has nothing to verify after --dry-run");
                return false;
            }
            if (!parseSeconds(parser.value(options.verify), &request->verifySeconds)) {
                *error = tr("--verify needs a whole number of seconds from 1 to %1: %2")
                             .arg(maximumSeconds)
                             .arg(parser.value(options.verify));
                return false;
            }
        }
        takeInterfaces(parser, options, request);
        return true;
    }

    if (command == QLatin1String("set")) {
        if (!refuseOptions(scanOptions) || !refuseOptions(applyOptions))
            return false;
        if (positional.size() != 3) {
            *error = tr("usage: set tavik SERIAL ... or set orveldevs ADDRESS ...");
            return false;
        }
        const QString family = positional.at(1);
        if (family == QLatin1String("tavik")) {
            // A Tavik device is set by its serial number, whatever its address.
            const QString setTavik = QStringLiteral("set tavik");
            for (const QCommandLineOption *option : addressCheckOptions) {
                if (parser.isSet(*option)) {
                    *error = tr("--%1 does not belong to \"%2\"").arg(option->names().constFirst(), setTavik);
                    return false;
                }
            }
            request->command = CliRequest::Command::SetTavik;
            request->serialNumber = positional.at(2);
            if (request->serialNumber.isEmpty()) {
                *error = tr("the serial number is empty");
                return false;
            }
            if (!isSendableSerial(request->serialNumber)) {
                *error = tr("a Tavik serial number is printable ASCII without a comma: %1")
                             .arg(RecordWriter::visibleText(request->serialNumber));
                return false;
            }
            takeInterfaces(parser, options, request);
        } else if (family == QLatin1String("orveldevs")) {
            request->command = CliRequest::Command::SetOrvelDevs;
            // A connection to one address goes where the system routes it.
            if (parser.isSet(options.networkInterface)) {
                *error = tr("--interface does not belong to \"set orveldevs\"");
                return false;
            }
            // Typed once, used everywhere in one form: the check, the
            // connection and every message name the same box.
            request->address = AddressRules::canonical(positional.at(2));
            if (request->address.isNull()) {
                *error = tr("not an IPv4 address: %1").arg(positional.at(2));
                return false;
            }
            request->checkAddress = !parser.isSet(options.noCheck);
            if (parser.isSet(options.serial)) {
                if (!request->checkAddress) {
                    *error = tr("--serial needs the check that --no-check skips");
                    return false;
                }
                request->expectedSerial = parser.value(options.serial);
                if (request->expectedSerial.isEmpty()) {
                    *error = tr("the serial number is empty");
                    return false;
                }
            }
        } else {
            *error = tr("only tavik and orveldevs devices can be set up, not: %1").arg(family);
            return false;
        }
        return parseSettings(parser, options, request, error);
    }

    *error = tr("unknown command: %1 (scan, watch, compare, interfaces, get, set or apply)").arg(command);
    return false;
}

// Needs no earlier call of parse: it sets up a parser of its own, and the text does not depend on
// which options were given.
QString CliParser::helpText()
{
    QCommandLineParser parser;
    const Options options;
    setUp(parser, options);
    return parser.helpText();
}
