#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

// One IPv4 address of the computer with its netmask, as the system reports it.
struct WorkstationNetwork
{
    QHostAddress address;
    int prefixLength = 32;

    // "10.20.0.0/16"
    QString networkText() const;
    bool contains(const QHostAddress &other) const;
};

// Whether a device lies outside the networks of the computer's addresses that
// heard it: usually a box with a factory address that answered a broadcast,
// whose web page and TCP settings are out of reach until it has an address in
// one of them. A device in the range of an address the user asked to search
// (a host or a directed broadcast behind a router) is reached by routing and
// is not outside.
class OutsideNetworks
{
public:
    // The IPv4 addresses of the interfaces that are up and not loopbacks.
    static QList<WorkstationNetwork> workstationNetworks();

    explicit OutsideNetworks(const QList<WorkstationNetwork> &networks, const QList<QHostAddress> &searched = {});

    // The networks of the hearing addresses, one for each; empty when the
    // device is inside one of them, in a searched range, or when no hearing
    // address is one of the computer's (nothing to judge by).
    QList<WorkstationNetwork> missed(const QString &device, const QStringList &heardThrough) const;
    // Whether missed() is not empty, without making the list: a burst asks
    // it once a reply.
    bool isOutside(const QString &device, const QStringList &heardThrough) const;

private:
    // A network in the form a burst compares quickly, with its place in
    // networks.
    struct IPv4Network
    {
        quint32 address;
        quint32 mask;
        qsizetype index;
    };

    // True when the device is outside; missedBy, when given, receives the
    // networks that missed it.
    bool judge(const QString &device, const QStringList &heardThrough, QList<WorkstationNetwork> *missedBy) const;
    bool inSearchedRange(quint32 device) const;

    QList<WorkstationNetwork> networks;
    QList<IPv4Network> ipv4Networks;
    QList<QHostAddress> searched;
};
