#include "outsidenetworks.h"

#include <QNetworkInterface>

namespace {

// Bits of the host part that a directed broadcast sets: a /30 or wider.
constexpr int smallestBroadcastHostBits = 2;

quint32 maskOf(int prefixLength)
{
    return prefixLength <= 0 ? 0 : ~quint32(0) << (32 - qMin(prefixLength, 32));
}

bool isIPv4(const QHostAddress &address)
{
    return address.protocol() == QAbstractSocket::IPv4Protocol;
}

// Records carry dotted quads; these are read without QHostAddress's general
// parser, which a burst would otherwise run twice a reply. Anything else takes
// the general way.
QHostAddress addressOf(QStringView text)
{
    quint32 value = 0;
    int parts = 0;
    int digits = 0;
    quint32 part = 0;
    for (const QChar c : text) {
        // A leading zero may be octal to the general parser.
        if (c >= u'0' && c <= u'9' && digits < 3 && !(digits == 1 && part == 0)) {
            part = part * 10 + quint32(c.unicode() - u'0');
            ++digits;
        } else if (c == u'.' && digits > 0 && parts < 3 && part <= 255) {
            value = value << 8 | part;
            ++parts;
            part = 0;
            digits = 0;
        } else {
            return QHostAddress(text.toString());
        }
    }
    if (parts != 3 || digits == 0 || part > 255)
        return QHostAddress(text.toString());
    return QHostAddress(value << 8 | part);
}

} // namespace

QString WorkstationNetwork::networkText() const
{
    const QHostAddress network(address.toIPv4Address() & maskOf(prefixLength));
    return network.toString() + u'/' + QString::number(prefixLength);
}

bool WorkstationNetwork::contains(const QHostAddress &other) const
{
    const quint32 mask = maskOf(prefixLength);
    return isIPv4(other) && (other.toIPv4Address() & mask) == (address.toIPv4Address() & mask);
}

QList<WorkstationNetwork> OutsideNetworks::workstationNetworks()
{
    QList<WorkstationNetwork> found;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = iface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            if (isIPv4(entry.ip()) && entry.prefixLength() >= 0)
                found.append({entry.ip(), entry.prefixLength()});
        }
    }
    return found;
}

OutsideNetworks::OutsideNetworks(const QList<WorkstationNetwork> &networks, const QList<QHostAddress> &searched)
    : networks(networks)
    , searched(searched)
{
}

QList<WorkstationNetwork> OutsideNetworks::missed(const QString &device, const QStringList &heardThrough) const
{
    const QHostAddress deviceAddress = addressOf(device);
    if (!isIPv4(deviceAddress) || inSearchedRange(deviceAddress))
        return {};
    QList<WorkstationNetwork> outside;
    for (const QString &local : heardThrough) {
        const QHostAddress localAddress = addressOf(local);
        for (const WorkstationNetwork &network : networks) {
            if (network.address != localAddress)
                continue;
            if (network.contains(deviceAddress))
                return {};
            outside.append(network);
            break;
        }
    }
    return outside;
}

bool OutsideNetworks::inSearchedRange(const QHostAddress &device) const
{
    const quint32 value = device.toIPv4Address();
    for (const QHostAddress &target : searched) {
        const quint32 broadcast = target.toIPv4Address();
        if (value == broadcast)
            return true;
        // A directed broadcast ends in ones; the devices of its network share
        // everything before them.
        int hostBits = 0;
        while (hostBits < 32 && (broadcast >> hostBits) & 1u)
            ++hostBits;
        if (hostBits >= smallestBroadcastHostBits && hostBits < 32 && (value | ~maskOf(32 - hostBits)) == broadcast)
            return true;
    }
    return false;
}
