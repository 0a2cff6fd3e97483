/*
 * Turns the names given with --interface into the set of interfaces a search may use, and prints
 * that set for the interfaces command. The resolve step must run first: it stores its result in
 * the request's interfaceChoice, and list reads only that, never the raw names. Both ask the
 * system for its usable interfaces at the moment they run, so list can still come up empty after
 * resolve succeeded. Exit statuses carry the outcome; resolve hands its texts back to the caller
 * and prints nothing itself.
 */
#include "interfacescommand.h"

#include "console.h"
#include "exitstatus.h"
#include "recordwriter.h"

#include <QNetworkInterface>

namespace {

// An interface of this system that `given` names, usable or not.
QString systemInterfaceNamed(const QString &given)
{
    // Null when the text is no address. The check in the loop needs that, because an entry with a
    // null address would otherwise equal it and match any mistyped name.
    const QHostAddress asAddress = InterfaceChoice::typedAddress(given);
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (iface.name().compare(given, Qt::CaseInsensitive) == 0
            || iface.humanReadableName().compare(given, Qt::CaseInsensitive) == 0)
            return iface.name();
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &entry : entries) {
            if (!asAddress.isNull() && entry.ip() == asAddress)
                return iface.name();
        }
    }
    // An empty result tells resolve that the name is a mistake, not an interface that is merely
    // down.
    return {};
}

QStringList addressTexts(const UsableInterface &iface)
{
    QStringList texts;
    for (const UsableInterface::Address &address : iface.addresses)
        texts.append(QStringLiteral("%1/%2").arg(address.ip.toString()).arg(address.prefixLength));
    return texts;
}

QByteArray jsonLine(const UsableInterface &iface)
{
    QByteArray addresses;
    for (const QString &text : addressTexts(iface))
        addresses += (addresses.isEmpty() ? "" : ",") + RecordWriter::jsonString(text);
    return "{\"name\":" + RecordWriter::jsonString(iface.name) + ",\"readableName\":"
           + RecordWriter::jsonString(iface.readableName) + ",\"type\":" + RecordWriter::jsonString(iface.type)
           + ",\"addresses\":[" + addresses + "]}\n";
}

} // namespace

// An unknown name ends the whole command, while a known but unusable one costs only a warning as
// long as another name is usable. With eth0 up and eth1 down, naming both searches eth0 and warns
// about eth1. Without any names the choice stays as the request had it.
int InterfacesCommand::resolve(CliRequest *request, QString *error, QStringList *warnings)
{
    const QList<UsableInterface> usable = InterfaceChoice::usableInterfaces();
    if (!request->interfaces.isEmpty()) {
        QStringList chosen;
        for (const QString &given : std::as_const(request->interfaces)) {
            const QStringList found = InterfaceChoice::matching(given, usable);
            if (!found.isEmpty()) {
                chosen += found;
                continue;
            }
            const QString known = systemInterfaceNamed(given);
            if (known.isEmpty()) {
                *error = tr("no such network interface: %1 (skelvo-cli interfaces lists them)")
                             .arg(RecordWriter::visibleText(given));
                // Returns before interfaceChoice is set; warnings gathered from earlier names stay
                // in the list for the caller to print.
                return ExitStatus::badUsage;
            }
            warnings->append(tr("warning: network interface %1 is not searched: it is down, a loopback or has no IPv4 address")
                                 .arg(RecordWriter::visibleText(given)));
        }
        // Still a choice when it holds no usable name: it searches nothing.
        request->interfaceChoice = InterfaceChoice::only(chosen.isEmpty() ? request->interfaces : chosen);
        if (chosen.isEmpty()) {
            *error = tr("none of the chosen network interfaces is usable (up, not a loopback, with an IPv4 address)");
            return ExitStatus::noInterface;
        }
    }
    if (request->interfaceChoice.applied(usable).isEmpty()) {
        *error = noUsableInterfaceText();
        return ExitStatus::noInterface;
    }
    return ExitStatus::success;
}

int InterfacesCommand::list(const CliRequest &request)
{
    const QList<UsableInterface> chosen = request.interfaceChoice.applied(InterfaceChoice::usableInterfaces());
    if (request.format == CliRequest::Format::Json) {
        for (const UsableInterface &iface : chosen)
            Console::out(jsonLine(iface));
        // With no interface the JSON output is empty, and only the status tells.
        return chosen.isEmpty() ? ExitStatus::noInterface : ExitStatus::success;
    }
    if (chosen.isEmpty())
        return ExitStatus::noInterface;

    const QStringList titles = {tr("NAME"), tr("READABLE NAME"), tr("TYPE"), tr("IPV4 ADDRESSES")};
    QList<QStringList> rows{titles};
    for (const UsableInterface &iface : chosen) {
        // A readable name is the user's to set, so may hold anything.
        rows.append({RecordWriter::visibleText(iface.name), RecordWriter::visibleText(iface.readableName), iface.type,
                     addressTexts(iface).join(QLatin1String(", "))});
    }
    QList<qsizetype> widths(titles.size(), 0);
    for (const QStringList &row : std::as_const(rows)) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = qMax(widths[i], row.at(i).size());
    }
    QByteArray out;
    for (const QStringList &row : std::as_const(rows)) {
        QString line;
        // Columns are two spaces apart, and the last is not padded, so lines carry no trailing
        // blanks. With wlan0 as the longest name, the first column takes 7 characters.
        for (qsizetype i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row.at(i).leftJustified(widths[i] + 2) : row.at(i);
        out += line.toUtf8() + '\n';
    }
    Console::out(out);
    return ExitStatus::success;
}

QString InterfacesCommand::noUsableInterfaceText()
{
    // Looked up in the SetupCommand context, not this class's own. Translations are found by
    // context and source text together, so changing either here loses the translated text.
    return QCoreApplication::translate("SetupCommand",
                                       "no usable network interface (an IPv4 address on an interface that is up)");
}
