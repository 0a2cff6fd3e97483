/*
 * Runs a table of cases through OutsideNetworks, which tells which of the computer's networks a
 * heard device does not belong to. Each row gives the device's address, the computer addresses it
 * was heard through and the addresses that were searched. The test body builds one OutsideNetworks
 * from three fixed networks and the row's searched addresses, then compares the networks it
 * returns, written as text, with the row's last column. The expected texts therefore hold only for
 * the networks listed in missed().
 */
#include "outsidenetworks.h"

#include <QTest>

// Which devices lie outside the networks of the computer's addresses that
// heard them.
class tst_OutsideNetworks : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs missed_data() with missed() by name and runs the body once for each row.
    void missed_data();
    void missed();
};

void tst_OutsideNetworks::missed_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QStringList>("heardThrough");
    QTest::addColumn<QStringList>("searched");
    QTest::addColumn<QStringList>("missed");  // "network (heard through)"

    const QStringList first{QStringLiteral("10.20.0.1")};
    QTest::addRow("inside a /16") << QStringLiteral("10.20.200.9") << first << QStringList() << QStringList();
    QTest::addRow("factory address elsewhere")
        << QStringLiteral("192.168.1.100") << first << QStringList() << QStringList{QStringLiteral("10.20.0.0/16 10.20.0.1")};
    QTest::addRow("next to a /24")
        << QStringLiteral("192.168.2.1") << QStringList{QStringLiteral("192.168.1.5")} << QStringList()
        << QStringList{QStringLiteral("192.168.1.0/24 192.168.1.5")};
    QTest::addRow("inside one of two hearing addresses")
        << QStringLiteral("192.168.1.9") << QStringList{QStringLiteral("10.20.0.1"), QStringLiteral("192.168.1.5")}
        << QStringList() << QStringList();
    QTest::addRow("outside both hearing addresses")
        << QStringLiteral("172.16.0.9") << QStringList{QStringLiteral("10.20.0.1"), QStringLiteral("192.168.1.5")}
        << QStringList()
        << QStringList{QStringLiteral("10.20.0.0/16 10.20.0.1"), QStringLiteral("192.168.1.0/24 192.168.1.5")};
    QTest::addRow("heard through no address of this computer")
        << QStringLiteral("172.16.0.9") << QStringList{QStringLiteral("10.99.0.1")} << QStringList() << QStringList();
    QTest::addRow("behind a router, searched by its address")
        << QStringLiteral("10.30.40.41") << first << QStringList{QStringLiteral("10.30.40.41")} << QStringList();
    QTest::addRow("behind a router, searched by its network's broadcast")
        << QStringLiteral("10.30.40.41") << first << QStringList{QStringLiteral("10.30.40.255")} << QStringList();
    QTest::addRow("another network than the searched broadcast's")
        << QStringLiteral("10.30.41.41") << first << QStringList{QStringLiteral("10.30.40.255")}
        << QStringList{QStringLiteral("10.20.0.0/16 10.20.0.1")};
    QTest::addRow("another host than the searched one")
        << QStringLiteral("10.30.40.40") << first << QStringList{QStringLiteral("10.30.40.42")}
        << QStringList{QStringLiteral("10.20.0.0/16 10.20.0.1")};
    // Every digit counts: 192.168.19.255 would be in the /24 were the 9 lost.
    QTest::addRow("three-digit parts, inside")
        << QStringLiteral("192.168.1.255") << QStringList{QStringLiteral("192.168.1.5")} << QStringList() << QStringList();
    QTest::addRow("three-digit parts, outside")
        << QStringLiteral("192.168.19.255") << QStringList{QStringLiteral("192.168.1.5")} << QStringList()
        << QStringList{QStringLiteral("192.168.1.0/24 192.168.1.5")};
    // Text that is no IPv4 address gives an empty result rather than counting as outside.
    QTest::addRow("not an address: a part above 255")
        << QStringLiteral("192.168.1.256") << QStringList{QStringLiteral("192.168.1.5")} << QStringList() << QStringList();
    // A VPN adapter's /32 has no network to be outside of.
    QTest::addRow("heard through a /32 only") << QStringLiteral("172.16.0.9") << QStringList{QStringLiteral("10.8.0.6")}
                                              << QStringList() << QStringList();
    // The /32 adds no entry of its own, but it does not hide the /24 either.
    QTest::addRow("heard through a /32 and a /24 it is outside")
        << QStringLiteral("172.16.0.9") << QStringList{QStringLiteral("10.8.0.6"), QStringLiteral("192.168.1.5")}
        << QStringList() << QStringList{QStringLiteral("192.168.1.0/24 192.168.1.5")};
    QTest::addRow("not an address: five parts")
        << QStringLiteral("10.20.0.9.1") << first << QStringList() << QStringList();
}

void tst_OutsideNetworks::missed()
{
    QFETCH(QString, device);
    QFETCH(QStringList, heardThrough);
    QFETCH(QStringList, searched);
    QFETCH(QStringList, missed);

    // Prefix lengths 16, 24 and 32 give the rows a wide network, a narrow one and one that holds a
    // single address.
    const QList<WorkstationNetwork> networks = {{QHostAddress(QStringLiteral("10.20.0.1")), 16},
                                                {QHostAddress(QStringLiteral("192.168.1.5")), 24},
                                                {QHostAddress(QStringLiteral("10.8.0.6")), 32}};
    QList<QHostAddress> targets;
    for (const QString &address : searched)
        targets.append(QHostAddress(address));
    const OutsideNetworks outside(networks, targets);
    QStringList found;
    for (const WorkstationNetwork &network : outside.missed(device, heardThrough))
        found << network.networkText() + u' ' + network.address.toString();
    // The lists are compared in order, so a row that expects two networks also fixes which comes
    // first.
    QCOMPARE(found, missed);
    // The yes-or-no answer must agree with the list: outside exactly when at least one network is
    // reported.
    QCOMPARE(outside.isOutside(device, heardThrough), !missed.isEmpty());
}

QTEST_GUILESS_MAIN(tst_OutsideNetworks)
#include "tst_outsidenetworks.moc"
