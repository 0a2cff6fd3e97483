#pragma once

#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// One interface a search can use: up, not a loopback, with IPv4 addresses.
struct UsableInterface
{
    struct Address
    {
        QHostAddress ip;
        int prefixLength = 0;
    };

    QString name;          // the system's name ("eth0"), what a choice remembers
    QString readableName;  // what a person recognises ("Ethernet", "Wi-Fi")
    QString type;          // "ethernet", "wifi", "virtual", ...
    QList<Address> addresses;
};

// Which of the usable interfaces a search uses: all of them (the default),
// all but some left out by name (the window), or only some (skelvo-cli's
// --interface). Names of interfaces that are not there now stay in the
// choice, so an adapter left out is still left out when it comes back, and
// one never seen before is searched.
class InterfaceChoice
{
public:
    InterfaceChoice() = default;
    static InterfaceChoice allBut(const QStringList &leftOutNames);
    static InterfaceChoice only(const QStringList &names);

    bool isEverything() const;
    bool includes(const QString &interfaceName) const;
    // Left out by the window's choice; empty for `only`.
    QStringList leftOut() const;

    QList<UsableInterface> applied(const QList<UsableInterface> &usable) const;

    // Of the extra targets, those whose way out is through an included
    // interface: on its network, or routed through it by the system. With
    // everything chosen, all of them.
    QList<QHostAddress> reachableTargets(const QList<QHostAddress> &targets,
                                         const QList<UsableInterface> &usable) const;

    // The interfaces a search could use now, in the system's order.
    static QList<UsableInterface> usableInterfaces();

    // The usable interface whose network holds `target` (the longest prefix
    // wins), or an empty name.
    static QString interfaceOnLink(const QHostAddress &target, const QList<UsableInterface> &usable);

    // Names of the usable interfaces that `given` names: a name, a readable
    // name (either in any case) or one of its IPv4 addresses.
    static QStringList matching(const QString &given, const QList<UsableInterface> &usable);
    // The IPv4 address a typed text names, as the address editors read it;
    // null when it names none.
    static QHostAddress typedAddress(const QString &given);

    // "Ethernet (10.1.2.3), Wi-Fi (192.168.1.5)"
    static QString describe(const QList<UsableInterface> &interfaces);

    bool operator==(const InterfaceChoice &other) const { return mode == other.mode && names == other.names; }

private:
    enum class Mode { AllBut, Only };

    // The system's route to an address that is on none of the networks.
    static QString routedInterface(const QHostAddress &target, const QList<UsableInterface> &usable);

    Mode mode = Mode::AllBut;
    QStringList names;
};

Q_DECLARE_METATYPE(InterfaceChoice)
