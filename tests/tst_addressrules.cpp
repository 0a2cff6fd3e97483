/*
 * Checks the text rules for IPv4 addresses and masks as AddressRules applies them, on plain
 * strings without a dialog. One table feeds isAddress(), isMask() and canonical() with the same
 * text, so the three can't drift apart unnoticed. A second table covers editorText(), which is
 * more lenient: it keeps the usable octets of a bad address where canonical() refuses the whole.
 */
#include "addressrules.h"

#include <QTest>

class TestAddressRules : public QObject
{
    Q_OBJECT

private slots:
    void typed_data();
    void typed();
    void editorText_data();
    void editorText();
};

void TestAddressRules::typed_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("address");
    QTest::addColumn<bool>("mask");
    // What a command connects to and names: null where the rules refuse.
    QTest::addColumn<QString>("canonical");

    QTest::addRow("address") << QStringLiteral("10.232.0.4") << true << false << QStringLiteral("10.232.0.4");
    QTest::addRow("edges 0 and 255") << QStringLiteral("0.0.0.255") << true << false << QStringLiteral("0.0.0.255");
    // Leading zeros are dropped and the octets stay decimal: 010 is 10, not the 8 that an octal
    // reading would give.
    QTest::addRow("leading zeros as typed") << QStringLiteral("010.001.02.3") << true << false << QStringLiteral("10.1.2.3");
    // 224 is 11100000 in binary, so the ones run on for 8 + 8 + 3 = 19 bits. Every valid mask is a
    // valid address too.
    QTest::addRow("mask /19") << QStringLiteral("255.255.224.0") << true << true << QStringLiteral("255.255.224.0");
    QTest::addRow("mask /32") << QStringLiteral("255.255.255.255") << true << true << QStringLiteral("255.255.255.255");
    QTest::addRow("mask /1") << QStringLiteral("128.0.0.0") << true << true << QStringLiteral("128.0.0.0");
    // A valid address but no mask: at least the top bit must be set, as in the /1 case above.
    QTest::addRow("mask all zeros") << QStringLiteral("0.0.0.0") << true << false << QStringLiteral("0.0.0.0");
    QTest::addRow("mask with a hole") << QStringLiteral("255.0.255.0") << true << false << QStringLiteral("255.0.255.0");
    QTest::addRow("mask not from the top") << QStringLiteral("0.255.255.255") << true << false << QStringLiteral("0.255.255.255");
    QTest::addRow("octet 256") << QStringLiteral("10.0.0.256") << false << false << QString();
    // The value would be 1, but an octet may have at most three digits.
    QTest::addRow("four digits") << QStringLiteral("10.0.0.0001") << false << false << QString();
    QTest::addRow("three parts") << QStringLiteral("10.0.1") << false << false << QString();
    QTest::addRow("five parts") << QStringLiteral("10.0.0.1.5") << false << false << QString();
    QTest::addRow("empty part") << QStringLiteral("10..0.1") << false << false << QString();
    QTest::addRow("final dot") << QStringLiteral("10.0.0.") << false << false << QString();
    QTest::addRow("sign") << QStringLiteral("+10.0.0.1") << false << false << QString();
    QTest::addRow("space") << QStringLiteral("10.0.0. 1") << false << false << QString();
    QTest::addRow("final space") << QStringLiteral("10.0.0.1 ") << false << false << QString();
    // Worth its own case because a regular expression that ends in $ also matches just before a
    // final line break.
    QTest::addRow("final line break") << QStringLiteral("10.0.0.1\n") << false << false << QString();
    QTest::addRow("hexadecimal") << QStringLiteral("0x0a.0.0.1") << false << false << QString();
    QTest::addRow("name") << QStringLiteral("localhost") << false << false << QString();
    QTest::addRow("empty") << QString() << false << false << QString();
    QTest::addRow("leading zeros in the last octet") << QStringLiteral("10.232.0.050") << true << false
                                                     << QStringLiteral("10.232.0.50");
    QTest::addRow("leading zeros in every octet") << QStringLiteral("010.232.000.050") << true << false
                                                   << QStringLiteral("10.232.0.50");
    QTest::addRow("three zeros") << QStringLiteral("000.000.000.000") << true << false << QStringLiteral("0.0.0.0");
    // These characters are the digits 1 and 0 to Unicode-aware checks such as QChar::isDigit();
    // only ASCII digits may pass.
    QTest::addRow("Arabic-Indic digits") << QStringLiteral("\u0661\u0660.0.0.1") << false << false << QString();
}

void TestAddressRules::typed()
{
    QFETCH(QString, text);
    QFETCH(bool, address);
    QFETCH(bool, mask);
    QFETCH(QString, canonical);
    QCOMPARE(AddressRules::isAddress(text), address);
    QCOMPARE(AddressRules::isMask(text), mask);
    QCOMPARE(AddressRules::canonical(text), canonical);
    // QCOMPARE treats a null and an empty QString as equal, so the line above can't tell them
    // apart. Callers may test for null, and this pins it.
    QCOMPARE(AddressRules::canonical(text).isNull(), !address);
}

// What a dialog's editor holds once given a reported or pasted address.
void TestAddressRules::editorText_data()
{
    QTest::addColumn<QString>("given");
    // The dots belong to the editor and always remain: a dropped octet leaves its place empty, as
    // in "10..0.4", and an empty editor reads "...".
    QTest::addColumn<QString>("held");

    QTest::addRow("canonical") << QStringLiteral("10.232.0.4") << QStringLiteral("10.232.0.4");
    QTest::addRow("leading zeros dropped") << QStringLiteral("010.001.0.04") << QStringLiteral("10.1.0.4");
    QTest::addRow("out of range left empty") << QStringLiteral("10.300.0.4") << QStringLiteral("10..0.4");
    QTest::addRow("not a number left empty") << QStringLiteral("10.x.0.4") << QStringLiteral("10..0.4");
    // With three parts it isn't clear which octet is absent, so none is kept.
    QTest::addRow("not four parts gives an empty editor") << QStringLiteral("10.0.4") << QStringLiteral("...");
    QTest::addRow("empty") << QString() << QStringLiteral("...");
}

void TestAddressRules::editorText()
{
    QFETCH(QString, given);
    QFETCH(QString, held);
    QCOMPARE(AddressRules::editorText(given), held);
}

QTEST_GUILESS_MAIN(TestAddressRules)
#include "tst_addressrules.moc"
