#include "outsidenetworks.h"

#include <QNetworkInterface>

#include <optional>

namespace {

// Bits of the host part that a directed broadcast sets: a /30 or wider.
constexpr int smallestBroadcastHostBits = 2;

// A shift by 32 is undefined for a 32-bit value, so a prefix of 0 gets its zero mask separately.
// 16 gives 0xffff0000, and lengths above 32 count as 32.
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
std::optional<quint32> ipv4Of(QStringView text)
{
    quint32 value = 0;
    int parts = 0;
    int digits = 0;
    quint32 part = 0;
    const auto generalWay = [text]() -> std::optional<quint32> {
        const QHostAddress address(text.toString());
        if (!isIPv4(address))
            return std::nullopt;
        return address.toIPv4Address();
    };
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
            return generalWay();
        }
    }
    // The last part has no dot behind it, so its digits and range are checked here.
    if (parts != 3 || digits == 0 || part > 255)
        return generalWay();
    return value << 8 | part;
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
            // prefixLength() is -1 when the netmask is not known, which leaves no network to
            // compare with.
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
    // Only an IPv4 network can hold a device or match a hearing address.
    for (qsizetype i = 0; i < networks.size(); ++i) {
        const WorkstationNetwork &network = networks.at(i);
        // A /32 (a VPN adapter's, say) has no network a device could be
        // outside of.
        if (isIPv4(network.address) && network.prefixLength < 32)
            ipv4Networks.append({network.address.toIPv4Address(), maskOf(network.prefixLength), i});
    }
}

QList<WorkstationNetwork> OutsideNetworks::missed(const QString &device, const QStringList &heardThrough) const
{
    QList<WorkstationNetwork> outside;
    // judge() may have added networks before it met one that holds the device, so the list counts
    // only when it returns true.
    return judge(device, heardThrough, &outside) ? outside : QList<WorkstationNetwork>();
}

bool OutsideNetworks::isOutside(const QString &device, const QStringList &heardThrough) const
{
    return judge(device, heardThrough, nullptr);
}

bool OutsideNetworks::judge(const QString &device, const QStringList &heardThrough, QList<WorkstationNetwork> *missedBy) const
{
    const std::optional<quint32> deviceAddress = ipv4Of(device);
    if (!deviceAddress || inSearchedRange(*deviceAddress))
        return false;
    bool outside = false;
    for (const QString &local : heardThrough) {
        const std::optional<quint32> localAddress = ipv4Of(local);
        if (!localAddress)
            continue;
        for (const IPv4Network &network : ipv4Networks) {
            if (network.address != *localAddress)
                continue;
            if ((*deviceAddress & network.mask) == (network.address & network.mask))
                return false;
            outside = true;
            if (missedBy)
                missedBy->append(networks.at(network.index));
            break;
        }
    }
    return outside;
}

bool OutsideNetworks::inSearchedRange(quint32 value) const
{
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
