/*
 * Checks how a choice of network interfaces decides what is searched, against one fixed laptop
 * instead of the computer's own adapters. The helper network() builds that laptop from text, and
 * the tests ask which interfaces a choice keeps, which interface leads to a target address, and
 * which one a typed name or address means. Qt Test calls each _data() function first and then runs
 * the matching test once per row. The laptop is shared, so changing an address or the order of its
 * entries changes expected values in several tests.
 */
#include "interfacechoice.h"

#include <QTest>

namespace {

// Addresses are written as "address/prefix length", and their order is kept, which describe()
// shows in its result.
UsableInterface network(const QString &name, const QString &readable, const QStringList &addresses)
{
    UsableInterface iface{name, readable, QStringLiteral("ethernet"), {}};
    for (const QString &text : addresses) {
        const auto parsed = QHostAddress::parseSubnet(text);
        iface.addresses.append({QHostAddress(text.section(u'/', 0, 0)), parsed.second});
    }
    return iface;
}

// A laptop: wired, Wi-Fi with two addresses, and a virtual switch whose
// network lies inside the wired one's wider network.
const QList<UsableInterface> laptop = {
    network(QStringLiteral("eth0"), QStringLiteral("Ethernet"), {QStringLiteral("10.1.2.3/16")}),
    network(QStringLiteral("wlan0"), QStringLiteral("Wi-Fi"), {QStringLiteral("192.168.1.5/24"), QStringLiteral("192.168.7.5/24")}),
    network(QStringLiteral("vsw0"), QStringLiteral("vEthernet (Default Switch)"), {QStringLiteral("10.1.200.1/24")}),
};

// Keeps the order of the list, so a comparison with expected names also checks the order.
QStringList namesOf(const QList<UsableInterface> &interfaces)
{
    QStringList names;
    for (const UsableInterface &iface : interfaces)
        names.append(iface.name);
    return names;
}

} // namespace

class TestInterfaceChoice : public QObject
{
    Q_OBJECT

private slots:
    void applied_data();
    void applied();
    void onLink_data();
    void onLink();
    void matching_data();
    void matching();
    void targetsOnLink_data();
    void targetsOnLink();
    void describe();
};

void TestInterfaceChoice::applied_data()
{
    QTest::addColumn<InterfaceChoice>("choice");
    QTest::addColumn<QStringList>("searched");
    QTest::addColumn<bool>("everything");

    // In the laptop's order, because the lists are compared element by element.
    const QStringList all = {QStringLiteral("eth0"), QStringLiteral("wlan0"), QStringLiteral("vsw0")};
    QTest::addRow("nothing chosen searches all") << InterfaceChoice() << all << true;
    QTest::addRow("nothing left out is nothing chosen") << InterfaceChoice::allBut({}) << all << true;
    QTest::addRow("one left out") << InterfaceChoice::allBut({QStringLiteral("vsw0")})
                                  << QStringList{QStringLiteral("eth0"), QStringLiteral("wlan0")} << false;
    // All three interfaces are searched, yet isEverything() is false: it tells whether something
    // was chosen, not whether the result happens to be complete.
    QTest::addRow("an absent one left out searches every present one")
        << InterfaceChoice::allBut({QStringLiteral("tap9")}) << all << false;
    QTest::addRow("only one") << InterfaceChoice::only({QStringLiteral("wlan0")}) << QStringList{QStringLiteral("wlan0")} << false;
    // The choice does not fall back to all interfaces when none of its names is present.
    QTest::addRow("only an absent one searches none") << InterfaceChoice::only({QStringLiteral("tap9")}) << QStringList() << false;
    // "Ethernet" is the readable name of eth0, so leaving it out by that name removes nothing.
    QTest::addRow("names are the system's, not readable ones")
        << InterfaceChoice::allBut({QStringLiteral("Ethernet")}) << all << false;
}

void TestInterfaceChoice::applied()
{
    QFETCH(InterfaceChoice, choice);
    QFETCH(QStringList, searched);
    QFETCH(bool, everything);
    QCOMPARE(namesOf(choice.applied(laptop)), searched);
    QCOMPARE(choice.isEverything(), everything);
    // includes() answers for one name what applied() answers for a list; the two must agree for
    // each interface.
    for (const UsableInterface &iface : laptop)
        QCOMPARE(choice.includes(iface.name), searched.contains(iface.name));
}

void TestInterfaceChoice::onLink_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("through");

    QTest::addRow("host on the wired network") << QStringLiteral("10.1.9.9") << QStringLiteral("eth0");
    QTest::addRow("wired directed broadcast") << QStringLiteral("10.1.255.255") << QStringLiteral("eth0");
    QTest::addRow("the narrower network wins") << QStringLiteral("10.1.200.77") << QStringLiteral("vsw0");
    QTest::addRow("narrower network's broadcast") << QStringLiteral("10.1.200.255") << QStringLiteral("vsw0");
    // Only the second address of wlan0 has this network, so looking at the first address alone
    // would miss it.
    QTest::addRow("second address's network") << QStringLiteral("192.168.7.255") << QStringLiteral("wlan0");
    QTest::addRow("behind a router") << QStringLiteral("10.20.30.255") << QString();
}

void TestInterfaceChoice::onLink()
{
    QFETCH(QString, target);
    QFETCH(QString, through);
    QCOMPARE(InterfaceChoice::interfaceOnLink(QHostAddress(target), laptop), through);
}

void TestInterfaceChoice::matching_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QStringList>("found");

    QTest::addRow("system name") << QStringLiteral("wlan0") << QStringList{QStringLiteral("wlan0")};
    QTest::addRow("readable name") << QStringLiteral("Wi-Fi") << QStringList{QStringLiteral("wlan0")};
    QTest::addRow("readable name in another case") << QStringLiteral("wi-fi") << QStringList{QStringLiteral("wlan0")};
    QTest::addRow("readable name with spaces") << QStringLiteral("vEthernet (Default Switch)") << QStringList{QStringLiteral("vsw0")};
    QTest::addRow("second address") << QStringLiteral("192.168.7.5") << QStringList{QStringLiteral("wlan0")};
    QTest::addRow("an address on the network is not the interface") << QStringLiteral("10.1.2.4") << QStringList();
    // Typed as the editors read it: decimal, four parts.
    QTest::addRow("address with leading zeros") << QStringLiteral("192.168.007.005") << QStringList{QStringLiteral("wlan0")};
    QTest::addRow("octal reading of leading zeros is not it") << QStringLiteral("0300.0250.7.5") << QStringList();
    // Some parsers put a last part into the remaining 16 bits: 1797 is 7 * 256 + 5, again
    // 192.168.7.5. Four parts are required here.
    QTest::addRow("short form is no address") << QStringLiteral("192.168.1797") << QStringList();
    QTest::addRow("part of a name") << QStringLiteral("eth") << QStringList();
    QTest::addRow("unknown") << QStringLiteral("tap9") << QStringList();
}

void TestInterfaceChoice::matching()
{
    QFETCH(QString, given);
    QFETCH(QStringList, found);
    QCOMPARE(InterfaceChoice::matching(given, laptop), found);
}

// Targets on one of the networks are decided without asking the system.
void TestInterfaceChoice::targetsOnLink_data()
{
    QTest::addColumn<InterfaceChoice>("choice");
    QTest::addColumn<QStringList>("kept");

    // One target for each interface: eth0, vsw0 and wlan0. The same three are built as addresses
    // in targetsOnLink(), so change both together.
    const QStringList targets = {QStringLiteral("10.1.255.255"), QStringLiteral("10.1.200.9"), QStringLiteral("192.168.1.255")};
    QTest::addRow("nothing chosen keeps all") << InterfaceChoice() << targets;
    QTest::addRow("virtual switch left out") << InterfaceChoice::allBut({QStringLiteral("vsw0")})
                                             << QStringList{QStringLiteral("10.1.255.255"), QStringLiteral("192.168.1.255")};
    QTest::addRow("only Wi-Fi") << InterfaceChoice::only({QStringLiteral("wlan0")}) << QStringList{QStringLiteral("192.168.1.255")};
}

void TestInterfaceChoice::targetsOnLink()
{
    QFETCH(InterfaceChoice, choice);
    QFETCH(QStringList, kept);
    const QList<QHostAddress> targets = {QHostAddress(QStringLiteral("10.1.255.255")), QHostAddress(QStringLiteral("10.1.200.9")),
                                         QHostAddress(QStringLiteral("192.168.1.255"))};
    QStringList result;
    for (const QHostAddress &target : choice.reachableTargets(targets, laptop))
        result.append(target.toString());
    QCOMPARE(result, kept);
}

void TestInterfaceChoice::describe()
{
    // The first two interfaces only. Each is given by its readable name with all its addresses,
    // not the system name and without prefix lengths.
    QCOMPARE(InterfaceChoice::describe(laptop.mid(0, 2)), QStringLiteral("Ethernet (10.1.2.3), Wi-Fi (192.168.1.5, 192.168.7.5)"));
    QCOMPARE(InterfaceChoice::describe({}), QString());
}

QTEST_GUILESS_MAIN(TestInterfaceChoice)
#include "tst_interfacechoice.moc"
