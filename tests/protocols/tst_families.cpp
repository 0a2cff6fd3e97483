/*
 * Compares the family table with an independent list of expectations. For each row, looking up by
 * code and by name must lead to the same entry, and the worker that entry creates must decode a
 * sample reply into a record bearing the entry's code. The other tests cover the table as a whole:
 * its order, lookups that must find nothing, and codes and names that must not repeat.
 */
#include "datagrams.h"
#include "families.h"
#include "new/newprotocolworker.h"
#include "old/oldprotocolworker.h"
#include "orveldevs/orveldevsworker.h"
#include "tavik/tavikworker.h"

#include <QSet>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <typeinfo>

// The family table: search order, names and codes as records and scripts
// know them, the worker each row starts, and which rows open a web page.
class tst_Families : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void rows_data();
    void rows();
    void searchOrder();
    void lookUpWhatIsNoFamily_data();
    void lookUpWhatIsNoFamily();
    void codesAndNamesAreUnique();
};

// Also registers BaseDeviceInfo as a metatype, which the signal spy in rows() relies on to keep
// the record it receives.
void tst_Families::initTestCase()
{
    initProtocolTest();
}

// Position and code happen to be equal in all four rows, but they are checked separately: one is
// the place in the table, the other the number stamped on records.
void tst_Families::rows_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("workerType");
    QTest::addColumn<bool>("opensWebPage");
    // A reply each family's decoder accepts, to see the code it stamps.
    QTest::addColumn<QByteArray>("reply");

    // The type name comes from typeid in this same build, because its spelling differs between
    // compilers. The replies are a few leading bytes plus filler up to the length used here: 5 +
    // 125 = 130 bytes in this row, 8 + 196 = 204 for the new protocol and 3 + 81 = 84 for
    // OrvelDevs. Tavik's is plain text separated by commas.
    QTest::addRow("old protocol") << 0 << 0 << QStringLiteral("old") << QByteArray(typeid(OldProtocolWorker).name())
                                  << true << QByteArray::fromHex("000000d2ff") + QByteArray(125, 'A');
    QTest::addRow("new protocol") << 1 << 1 << QStringLiteral("new") << QByteArray(typeid(NewProtocolWorker).name())
                                  << true << QByteArray::fromHex("e1980000c0000009") + QByteArray(196, 'A');
    QTest::addRow("Tavik") << 2 << 2 << QStringLiteral("tavik") << QByteArray(typeid(TavikWorker).name()) << false
                           << QByteArray("IDENTIFY:x,Model,A,1234,1.07");
    QTest::addRow("OrvelDevs") << 3 << 3 << QStringLiteral("orveldevs") << QByteArray(typeid(OrvelDevsWorker).name())
                               << true << QByteArray::fromHex("118002") + QByteArray(81, 'A');
}

void tst_Families::rows()
{
    QFETCH(int, position);
    QFETCH(int, code);
    QFETCH(QString, name);
    QFETCH(QByteArray, workerType);
    QFETCH(bool, opensWebPage);
    QFETCH(QByteArray, reply);

    const Families::Family *byCode = Families::byCode(code);
    QVERIFY(byCode);
    // These comparisons are of addresses, not contents: both lookups must return the entry inside
    // the table itself, not a copy of it.
    QCOMPARE(byCode, Families::byName(name));
    QCOMPARE(byCode, &Families::all().at(position));
    QCOMPARE(Families::searchPosition(code), position);
    QCOMPARE(QString(byCode->name), name);
    QCOMPARE(byCode->opensWebPage, opensWebPage);

    const std::unique_ptr<BaseDeviceWorker> worker(byCode->createWorker());
    QVERIFY(worker);
    // A worker with a parent would have a second owner beside the unique_ptr, and Qt refuses to
    // move an object with a parent to another thread.
    QCOMPARE(worker->parent(), nullptr);
    // Dereferencing gives the type of the object actually created, not BaseDeviceWorker, so a row
    // wired to the wrong worker is caught.
    QCOMPARE(QByteArray(typeid(*worker).name()), workerType);

    QSignalSpy found(worker.get(), &BaseDeviceWorker::dataReady);
    // The decoder is called directly on this thread and the count is read right after it, so the
    // record must be reported before the call returns.
    worker->processIncomingDatagram(datagramFrom(reply, QStringLiteral("192.168.1.20")));
    QCOMPARE(found.count(), 1);
    QCOMPARE(found.at(0).at(0).value<BaseDeviceInfo>().deviceType, code);
}

void tst_Families::searchOrder()
{
    QStringList names;
    for (const Families::Family &family : Families::all())
        names.append(family.name);
    QCOMPARE(names, (QStringList{QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("tavik"),
                                 QStringLiteral("orveldevs")}));
    // The program's table holds the families it knows, no more (a test may
    // link a table of its own).
    QStringList known;
    for (const Families::Family &family : Families::knownFamilies())
        known.append(family.name);
    QCOMPARE(known, names);
}

void tst_Families::lookUpWhatIsNoFamily_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::addRow("no type") << int(DeviceType::None) << QString();
    // "orvel" is only the beginning of "orveldevs", so a lookup that accepted prefixes would fail
    // here.
    QTest::addRow("code of no row") << 1000 << QStringLiteral("orvel");
    QTest::addRow("names are exact") << 99 << QStringLiteral("OLD");
    QTest::addRow("no padding") << -2 << QStringLiteral("old ");
}

void tst_Families::lookUpWhatIsNoFamily()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(Families::byCode(code), nullptr);
    QCOMPARE(Families::byName(name), nullptr);
    // Unknown codes list after every family.
    QCOMPARE(Families::searchPosition(code), Families::all().size());
}

// A set drops duplicates, so two rows sharing a code would leave three codes against four rows.
void tst_Families::codesAndNamesAreUnique()
{
    QSet<qint32> codes;
    QSet<QString> names;
    for (const Families::Family &family : Families::all()) {
        codes.insert(family.code);
        names.insert(family.name);
        QVERIFY(family.createWorker);
    }
    QCOMPARE(codes.size(), Families::all().size());
    QCOMPARE(names.size(), Families::all().size());
}

QTEST_GUILESS_MAIN(tst_Families)
#include "tst_families.moc"
