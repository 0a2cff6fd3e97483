#include "interfacechoice.h"

#include "addressrules.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QUdpSocket>

namespace {

// Only a socket's own connect asks the route; no datagram leaves. Long
// enough for a system that answers it later than at once.
constexpr int routeLookupMs = 1000;
// Any port does for a route lookup; this one (discard) is never answered.
constexpr quint16 routeLookupPort = 9;

QString typeName(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    case QNetworkInterface::Ethernet:
        return QStringLiteral("ethernet");
    case QNetworkInterface::Wifi:
        return QStringLiteral("wifi");
    case QNetworkInterface::Virtual:
        return QStringLiteral("virtual");
    case QNetworkInterface::Ppp:
        return QStringLiteral("ppp");
    case QNetworkInterface::Unknown:
        return QStringLiteral("unknown");
    // Types known to Qt but not named here; "unknown" is kept for those the system could not tell.
    default:
        return QStringLiteral("other");
    }
}

bool holds(const UsableInterface::Address &network, const QHostAddress &target)
{
    return target.isInSubnet(network.ip, network.prefixLength);
}

} // namespace

InterfaceChoice InterfaceChoice::allBut(const QStringList &leftOutNames)
{
    InterfaceChoice choice;
    choice.mode = Mode::AllBut;
    choice.names = leftOutNames;
    // Sorted and without repeats, so choices of the same names hold equal lists whatever order
    // they were given in.
    choice.names.removeDuplicates();
    choice.names.sort();
    return choice;
}

InterfaceChoice InterfaceChoice::only(const QStringList &names)
{
    InterfaceChoice choice;
    choice.mode = Mode::Only;
    choice.names = names;
    choice.names.removeDuplicates();
    choice.names.sort();
    return choice;
}

bool InterfaceChoice::isEverything() const
{
    return mode == Mode::AllBut && names.isEmpty();
}

bool InterfaceChoice::includes(const QString &interfaceName) const
{
    // With "eth0" listed, AllBut refuses eth0 and accepts wlan0, and Only does the reverse. With
    // an empty list AllBut accepts everything and Only nothing.
    return names.contains(interfaceName) == (mode == Mode::Only);
}

QStringList InterfaceChoice::leftOut() const
{
    return mode == Mode::AllBut ? names : QStringList();
}

QList<UsableInterface> InterfaceChoice::applied(const QList<UsableInterface> &usable) const
{
    QList<UsableInterface> chosen;
    for (const UsableInterface &iface : usable) {
        if (includes(iface.name))
            chosen.append(iface);
    }
    return chosen;
}

QList<QHostAddress> InterfaceChoice::reachableTargets(const QList<QHostAddress> &targets,
                                                      const QList<UsableInterface> &usable) const
{
    // Spares the route lookups, each of which may wait up to routeLookupMs.
    if (isEverything())
        return targets;
    QList<QHostAddress> reachable;
    for (const QHostAddress &target : targets) {
        // Answered from the given list alone; the system is asked only about targets outside all
        // its subnets.
        QString through = interfaceOnLink(target, usable);
        if (through.isEmpty())
            through = routedInterface(target, usable);
        // A way out the system does not tell is left to it, as without a choice.
        if (through.isEmpty() || includes(through))
            reachable.append(target);
    }
    return reachable;
}

QList<UsableInterface> InterfaceChoice::usableInterfaces()
{
    QList<UsableInterface> usable;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        // The same test as in BaseDeviceWorker::usableAddresses. Change both together, or the
        // interfaces listed here differ from those that workers open sockets on.
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        UsableInterface entry{iface.name(), iface.humanReadableName(), typeName(iface.type()), {}};
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry &address : entries) {
            if (address.ip().protocol() == QAbstractSocket::IPv4Protocol)
                entry.addresses.append({address.ip(), address.prefixLength()});
        }
        if (!entry.addresses.isEmpty())
            usable.append(entry);
    }
    return usable;
}

QString InterfaceChoice::interfaceOnLink(const QHostAddress &target, const QList<UsableInterface> &usable)
{
    QString best;
    int bestPrefix = -1;
    for (const UsableInterface &iface : usable) {
        for (const UsableInterface::Address &address : iface.addresses) {
            if (address.prefixLength > bestPrefix && holds(address, target)) {
                best = iface.name;
                bestPrefix = address.prefixLength;
            }
        }
    }
    return best;
}

QString InterfaceChoice::routedInterface(const QHostAddress &target, const QList<UsableInterface> &usable)
{
    // The source address the system picks for the route names its interface.
    QUdpSocket probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    probe.connectToHost(target, routeLookupPort);
    if (probe.state() != QAbstractSocket::ConnectedState && !probe.waitForConnected(routeLookupMs))
        return {};
    const QHostAddress source = probe.localAddress();
    probe.abort();
    for (const UsableInterface &iface : usable) {
        for (const UsableInterface::Address &address : iface.addresses) {
            if (address.ip.isEqual(source, QHostAddress::ConvertV4MappedToIPv4))
                return iface.name;
        }
    }
    return {};
}

QHostAddress InterfaceChoice::typedAddress(const QString &given)
{
    // Read as the address rules read it: the system's own reading takes
    // 010 for octal and short forms such as 10.1 for whole addresses.
    const QString canonical = AddressRules::canonical(given);
    return canonical.isNull() ? QHostAddress() : QHostAddress(canonical);
}

QStringList InterfaceChoice::matching(const QString &given, const QList<UsableInterface> &usable)
{
    const QHostAddress asAddress = typedAddress(given);
    QStringList found;
    for (const UsableInterface &iface : usable) {
        bool named = iface.name.compare(given, Qt::CaseInsensitive) == 0
                     || iface.readableName.compare(given, Qt::CaseInsensitive) == 0;
        for (const UsableInterface::Address &address : iface.addresses)
            named = named || (!asAddress.isNull() && address.ip == asAddress);
        if (named)
            found.append(iface.name);
    }
    return found;
}

QString InterfaceChoice::describe(const QList<UsableInterface> &interfaces)
{
    QStringList parts;
    for (const UsableInterface &iface : interfaces) {
        QStringList ips;
        for (const UsableInterface::Address &address : iface.addresses)
            ips.append(address.ip.toString());
        parts.append(QStringLiteral("%1 (%2)").arg(iface.readableName, ips.join(QLatin1String(", "))));
    }
    return parts.join(QLatin1String(", "));
}
