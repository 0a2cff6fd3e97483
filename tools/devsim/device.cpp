/*
 * Turns the simulator's command line, and device definitions handed over one at a time, into
 * Options, Device and Faults values, and holds the help text that explains their syntax. A
 * definition is split into items by parseItems, gets a full set of family defaults from Builder,
 * has its own items laid over them by applyItems, and is then checked for an address clash and
 * stored by Builder::add. One Builder carries the used addresses and the per-family counts through
 * a whole command line, so the order of the definitions decides which defaults each device gets.
 * Bad input ends in a false return with a message in *error.
 */
#include "device.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <cmath>

namespace {

// First address of the range the lab makes local to the device namespace.
constexpr quint32 firstDeviceAddress = (10u << 24) | (232u << 16) | 1u;

// Limits for applyItems, in bytes after percent-decoding and not in characters: seven letters such
// as %C3%A9 already fill the 14 bytes of an old name.
constexpr int oldNameLength = 14;
constexpr int oldSerialLength = 16;
constexpr int newSecondPartRoom = 4;   // bytes 120..123
constexpr int newFirstPartRoom = 16;   // bytes 124..139
constexpr int newSerialRoom = 8;       // bytes 140..147
constexpr int orvelNameRoom = 65;      // bytes 19..83
constexpr qint64 defaultBigBytes = 4 * 1024 * 1024;
constexpr int defaultRestartMs = 2000;  // restart=yes: about what a small box takes to boot

// The result is bytes, so escapes such as %00 or a lone %FF survive, which a trip through QString
// could not promise. Items are split at the commas before this runs, which is why a comma inside a
// value has to be written %2C.
QByteArray percentDecoded(const QString &text)
{
    return QByteArray::fromPercentEncoding(text.toUtf8());
}

// Separators are dropped wherever they stand, so 02:5c:11:d1:ea:01, 02-5c-11-d1-ea-01 and
// 025c11d1ea01 give the same six bytes. *mac is written on success alone.
bool parseMac(const QString &text, QByteArray *mac)
{
    QString digits = text;
    digits.remove(QLatin1Char(':')).remove(QLatin1Char('-'));
    if (digits.size() != 12)
        return false;
    // fromHex skips characters it cannot read instead of failing, so a stray letter has to be
    // caught here; "zz5c11d1ea01" would otherwise give five bytes.
    for (QChar c : digits)
        if (!c.isDigit() && !QStringLiteral("abcdefABCDEF").contains(c))
            return false;
    *mac = QByteArray::fromHex(digits.toLatin1());
    return true;
}

// The limit is inclusive, and *value stays untouched on failure.
bool parseUnsigned(const QString &text, quint64 max, quint64 *value)
{
    bool ok = false;
    // Base 0 lets the prefix choose the base: 255 and 0xff are the same value, and a leading 0
    // means octal, so 010 is 8.
    const quint64 v = text.toULongLong(&ok, 0);
    if (!ok || v > max)
        return false;
    *value = v;
    return true;
}

// "4.20" -> 420; at most two digits after the point.
bool parseHundredths(const QString &text, quint16 *value)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // A point needs something on both sides: "4" and "4.2" pass, while "4.", ".5", "4.205" and
    // "4.2.0" are refused.
    if (parts.size() > 2 || parts.first().isEmpty() || (parts.size() == 2 && (parts[1].isEmpty() || parts[1].size() > 2)))
        return false;
    quint64 whole = 0, fraction = 0;
    if (!parseUnsigned(parts[0], 655, &whole))
        return false;
    // parseUnsigned also takes prefixed numbers such as 0x4, which are no version numbers, so the
    // characters themselves are checked as well.
    for (QChar c : parts.join(QString()))
        if (!c.isDigit())
            return false;
    if (parts.size() == 2) {
        // The fraction counts hundredths, so a single digit stands for tens: "4.2" gives 2, then
        // 20, and a total of 420 like "4.20", while "4.02" gives 402.
        fraction = parts[1].toULongLong();
        if (parts[1].size() == 1)
            fraction *= 10;
    }
    // A whole part of 655 has passed the check above, but the sum may still be too large for 16
    // bits: 655.35 gives 65535 and fits, 655.36 gives 65536 and is refused.
    const quint64 total = whole * 100 + fraction;
    if (total > 0xffff)
        return false;
    *value = quint16(total);
    return true;
}

// Orvel firmware: "1.a" is the hexadecimal major.minor form (format flag 1),
// a plain number is the decimal form (flag 0).
bool parseOrvelFirmware(const QString &text, quint32 *value, quint8 *flag)
{
    // The point alone selects the form: "10" is the decimal number ten with flag 0, "10.0" is
    // 0x00100000 with flag 1. Both outputs are written together once the whole text has proved
    // good.
    bool ok = false;
    if (text.contains(QLatin1Char('.'))) {
        const QStringList parts = text.split(QLatin1Char('.'));
        if (parts.size() != 2)
            return false;
        // Each part must fit 16 bits, as the major number becomes the upper half and the minor
        // number the lower: "1.a" gives 0x0001000a, and "1.10" gives 0x00010010, since the 10 is
        // hexadecimal too.
        const uint major = parts[0].toUInt(&ok, 16);
        if (!ok || major > 0xffff)
            return false;
        const uint minor = parts[1].toUInt(&ok, 16);
        if (!ok || minor > 0xffff)
            return false;
        *value = (major << 16) | minor;
        *flag = 1;
        return true;
    }
    const quint32 v = text.toUInt(&ok, 10);
    if (!ok)
        return false;
    *value = v;
    *flag = 0;
    return true;
}

// The suffixes are powers of 1024: "500k" gives 512000 bytes and "4M" gives 4194304. The text is
// taken by value because the suffix is cut off before the number is read; a bare "k" leaves
// nothing to read and fails.
bool parseSize(QString text, qint64 *bytes)
{
    qint64 factor = 1;
    if (text.endsWith(QLatin1Char('k'), Qt::CaseInsensitive))
        factor = 1024;
    else if (text.endsWith(QLatin1Char('M')) || text.endsWith(QLatin1Char('m')))
        factor = 1024 * 1024;
    if (factor != 1)
        text.chop(1);
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < 0 || v > 1024 * 1024 * 1024)
        return false;
    *bytes = v * factor;
    return true;
}

// Only the first dash divides: "NEW-001" gives NEW and 001, "A-B-C" gives A and B-C. With no dash
// the second part is emptied, so nothing of an earlier name stays behind.
void splitName(const QByteArray &name, QByteArray *first, QByteArray *second)
{
    const int dash = name.indexOf('-');
    *first = dash < 0 ? name : name.left(dash);
    *second = dash < 0 ? QByteArray() : name.mid(dash + 1);
}

QByteArray defaultMac(Family family, const QHostAddress &address)
{
    const quint32 ip = address.toIPv4Address();
    QByteArray mac(6, '\0');
    mac[0] = char(0x02);  // locally administered
    mac[1] = char(0x50 + int(family));
    for (int i = 0; i < 4; ++i)
        mac[2 + i] = char((ip >> (24 - 8 * i)) & 0xff);
    return mac;
}

// State that lasts while devices are being made. Addresses are recorded twice: usedAddresses
// covers all families and steers the choice of a free address, usedPerFamily finds clashes, since
// devices of different families may stand on one address. The finished devices go into *options,
// which the Builder does not own and which has to outlive it.
struct Builder
{
    Options *options;
    QSet<quint32> usedAddresses;
    QHash<int, QSet<quint32>> usedPerFamily;
    QHash<int, int> countPerFamily;
    quint32 nextAddress = firstDeviceAddress;

    // Finds an address but does not reserve it: until add() has recorded the device, a second call
    // returns the same one. Addresses taken by any family are skipped, even though a definition
    // may name such an address itself.
    QHostAddress freeAddress()
    {
        while (usedAddresses.contains(nextAddress))
            ++nextAddress;
        return QHostAddress(nextAddress);
    }

    // Gives a complete device, so that a definition needs no more than its family. The address
    // must be settled before the call, as the MAC and the held settings are derived from it.
    Device defaults(Family family, const QHostAddress &address)
    {
        // The first device of a family gets 1, as the hash starts a missing count at 0. Devices
        // with a name of their own are counted too: if the first old device is named by its
        // definition, the second is still OLD-DEV-2.
        const int k = ++countPerFamily[int(family)];
        Device d;
        d.family = family;
        d.address = address;
        switch (family) {
        case Family::Old:
            // The remainder keeps the number to six digits: with the eight bytes of "OLD-DEV-"
            // that is exactly the 14 bytes an old name may have.
            d.name = QByteArray("OLD-DEV-") + QByteArray::number(k % 1000000);
            d.serial = QByteArray("OLDSN") + QByteArray::number(k).rightJustified(6, '0');
            d.firmware = QStringLiteral("4.20");
            d.firmwareHundredths = 420;
            break;
        case Family::New:
            d.nameFirst = "NEW";
            // Three digits stay within the 4 bytes of the second part. The names start over after
            // a thousand devices, so k = 1001 is NEW-001 again; the serial runs on to N001001 and
            // still tells the two apart.
            d.nameSecond = QByteArray::number(k % 1000).rightJustified(3, '0');
            d.name = d.nameFirst + '-' + d.nameSecond;
            d.serial = QByteArray("N") + QByteArray::number(k % 1000000).rightJustified(6, '0');
            d.firmware = QStringLiteral("2.05");
            d.firmwareHundredths = 205;
            break;
        case Family::Tavik:
            d.nameFirst = "Tavik";
            d.nameSecond = QByteArray::number(k);
            d.name = d.nameFirst + '-' + d.nameSecond;
            d.serial = QByteArray("TV") + QByteArray::number(k).rightJustified(6, '0');
            d.firmware = QStringLiteral("1.07");
            d.firmwareText = "1.07";
            break;
        case Family::OrvelDevs:
            d.name = QByteArray("OrvelDev-") + QByteArray::number(k);
            // One byte is all there is, so the numbers wrap: k = 255 gives 255 and k = 256 gives
            // 0.
            d.serialByte = quint8(k % 256);
            d.firmware = QStringLiteral("1.10");
            // The same value and flag that parseOrvelFirmware makes of the text "1.10"; the text
            // and the number have to be changed together.
            d.firmwareValue = 0x00010010;
            d.firmwareFlag = 1;
            break;
        }
        d.mac = defaultMac(family, address);
        // Set for each family alike, though it is a tavik field. It is a copy and does not follow
        // the MAC by itself, so applyItems renews it when mac= is given.
        d.tavikField0 = d.mac.toHex();
        d.settings.ipMode = 0;
        d.settings.address = address.toString();
        d.settings.netmask = QStringLiteral("255.255.224.0");
        d.settings.gateway = QStringLiteral("10.232.31.254");
        return d;
    }

    // Refuses a second device of the same family on one address unless the later one has
    // sharesAddress; the flag of the earlier device is not asked. So shared=yes belongs in the
    // later definition. A refused device leaves no trace in the two address sets or the list.
    bool add(Device d, QString *error)
    {
        const quint32 ip = d.address.toIPv4Address();
        if (usedPerFamily[int(d.family)].contains(ip) && !d.sharesAddress) {
            *error = QStringLiteral("two %1 devices on %2").arg(simulatorName(d.family), d.address.toString());
            return false;
        }
        usedPerFamily[int(d.family)].insert(ip);
        usedAddresses.insert(ip);
        options->devices.append(d);
        return true;
    }
};

// "key=value,key=value" into its items, each key known and given once.
bool parseItems(const QString &definition, QHash<QString, QString> *fields, QString *error)
{
    // The hash has no fixed order, so the keys are also kept as they were given; the message about
    // an unknown key then names the first one in the text.
    QStringList order;
    for (const QString &item : definition.split(QLatin1Char(','))) {
        const int eq = item.indexOf(QLatin1Char('='));
        // Catches an item without "=" as well as one with nothing before it. A trailing comma or
        // an empty definition produces an empty item and fails here too, while "name=" passes with
        // an empty value.
        if (eq <= 0) {
            *error = QStringLiteral("device item \"%1\" is not key=value").arg(item);
            return false;
        }
        const QString key = item.left(eq);
        if (fields->contains(key)) {
            *error = QStringLiteral("device key \"%1\" given twice").arg(key);
            return false;
        }
        // Only the first "=" divides the item, so the value may contain more of them.
        fields->insert(key, item.mid(eq + 1));
        order.append(key);
    }
    static const QStringList known = {
        QStringLiteral("family"), QStringLiteral("ip"), QStringLiteral("name"), QStringLiteral("name1"),
        QStringLiteral("name2"), QStringLiteral("serial"), QStringLiteral("fw"), QStringLiteral("fwflag"),
        QStringLiteral("mac"), QStringLiteral("f0"), QStringLiteral("ipmode"), QStringLiteral("netmask"),
        QStringLiteral("gateway"), QStringLiteral("reported"), QStringLiteral("confirmend"), QStringLiteral("fault"),
        QStringLiteral("shared"), QStringLiteral("restart"), QStringLiteral("automatic")};
    // Unknown keys are looked for once all items have been split, so a malformed or repeated item
    // is reported before an unknown key that stands in front of it.
    for (const QString &key : order)
        if (!known.contains(key)) {
            *error = QStringLiteral("unknown device key \"%1\"").arg(key);
            return false;
        }
    return true;
}

// *address is overwritten even when the text is bad, so the caller has to drop it on a false
// return. Host names are not looked up and fail, as does an IPv6 address such as fe80::1.
bool parseAddress(const QString &text, QHostAddress *address, QString *error)
{
    bool ok = false;
    *address = QHostAddress(text);
    address->toIPv4Address(&ok);
    if (!ok)
        *error = QStringLiteral("bad ip \"%1\"").arg(text);
    return ok;
}

bool applyItems(const QHash<QString, QString> &fields, Device &d, QString *error);

// The steps depend on each other: the family and address are needed for the defaults, the items go
// on top of the defaults, and add() comes last because it reads the sharesAddress that shared=yes
// sets. A bad definition thus never reaches the device list.
bool parseDevice(const QString &definition, Builder *builder, QString *error)
{
    QHash<QString, QString> fields;
    if (!parseItems(definition, &fields, error))
        return false;

    Family family;
    if (!familyFromName(fields.value(QStringLiteral("family")), &family)) {
        *error = QStringLiteral("device needs family=old|new|tavik|orvel");
        return false;
    }
    QHostAddress address;
    if (fields.contains(QStringLiteral("ip"))) {
        if (!parseAddress(fields.value(QStringLiteral("ip")), &address, error))
            return false;
    } else {
        address = builder->freeAddress();
    }
    Device d = builder->defaults(family, address);
    return applyItems(fields, d, error) && builder->add(d, error);
}

// The items other than family and ip, on top of what the device holds.
bool applyItems(const QHash<QString, QString> &fields, Device &d, QString *error)
{
    // The device is changed in place, item by item, and a failure may leave it half changed;
    // callers therefore pass a device they can throw away. The items are read in the fixed order
    // below, whatever their order in the definition, and where two touch the same field the later
    // block wins.
    const Family family = d.family;
    const auto has = [&](const char *key) { return fields.contains(QLatin1String(key)); };
    const auto text = [&](const char *key) { return fields.value(QLatin1String(key)); };
    const auto fail = [&](const QString &message) {
        *error = message;
        return false;
    };

    // name= fills both parts first, so name1= and name2= can then replace one of them:
    // "name=A-B,name2=C" gives the parts A and C. d.name itself keeps the text A-B.
    if (has("name")) {
        d.name = percentDecoded(text("name"));
        splitName(d.name, &d.nameFirst, &d.nameSecond);
    }
    if (has("name1"))
        d.nameFirst = percentDecoded(text("name1"));
    if (has("name2"))
        d.nameSecond = percentDecoded(text("name2"));
    if (has("mac") && !parseMac(text("mac"), &d.mac))
        return fail(QStringLiteral("bad mac \"%1\"").arg(text("mac")));
    // A new MAC carries this field along unless f0= is given as well. When a running device is
    // changed, mac= alone thus also replaces a value that an earlier f0= had set.
    if (has("f0"))
        d.tavikField0 = percentDecoded(text("f0"));
    else if (has("mac"))
        d.tavikField0 = d.mac.toHex();
    if (has("confirmend"))
        d.tavikConfirmationEnd = percentDecoded(text("confirmend"));
    if (has("serial")) {
        if (family == Family::OrvelDevs) {
            quint64 v = 0;
            if (!parseUnsigned(text("serial"), 255, &v))
                return fail(QStringLiteral("orvel serial is one byte, 0..255 or 0x00..0xff"));
            d.serialByte = quint8(v);
        } else {
            d.serial = percentDecoded(text("serial"));
        }
    }
    if (has("fw")) {
        // The text is kept as written, next to the form its family uses: "4.21" becomes 421
        // hundredths for old and new, stays bytes for tavik, and becomes a value with a format
        // flag for orvel.
        d.firmware = text("fw");
        switch (family) {
        case Family::Old:
        case Family::New:
            if (!parseHundredths(d.firmware, &d.firmwareHundredths))
                return fail(QStringLiteral("fw must be 0.00..655.35 for the %1 family").arg(simulatorName(family)));
            break;
        case Family::Tavik:
            d.firmwareText = percentDecoded(d.firmware);
            break;
        case Family::OrvelDevs:
            if (!parseOrvelFirmware(d.firmware, &d.firmwareValue, &d.firmwareFlag))
                return fail(QStringLiteral("orvel fw is MAJOR.MINOR in hex or a decimal number"));
            break;
        }
    }
    // Has to come after fw=, which sets the flag by itself: "fw=1.a,fwflag=0" keeps the value
    // 0x0001000a but ends with flag 0, a pair that fw= alone cannot make.
    if (has("fwflag")) {
        quint64 v = 0;
        if (!parseUnsigned(text("fwflag"), 255, &v))
            return fail(QStringLiteral("fwflag is one byte"));
        d.firmwareFlag = quint8(v);
    }
    if (has("ipmode")) {
        bool ok = false;
        d.settings.ipMode = text("ipmode").toInt(&ok);
        if (!ok)
            return fail(QStringLiteral("ipmode is a number"));
    }
    if (has("netmask"))
        d.settings.netmask = QString::fromUtf8(percentDecoded(text("netmask")));
    if (has("gateway"))
        d.settings.gateway = QString::fromUtf8(percentDecoded(text("gateway")));
    // Changes what the settings hold but leaves d.address alone, so a device can report an address
    // other than the one it was given. In a change that has both ip= and reported=, the settings
    // end up with the reported one.
    if (has("reported")) {
        bool ok = false;
        d.reportedAddress = QHostAddress(text("reported"));
        d.reportedAddress.toIPv4Address(&ok);
        if (!ok)
            return fail(QStringLiteral("bad reported address \"%1\"").arg(text("reported")));
        d.settings.address = d.reportedAddress.toString();
    }
    // parseFaults adds to what is there, so faults given in a change join those the device already
    // has.
    if (has("fault") && !parseFaults(text("fault"), &d.faults, error))
        return false;
    if (has("shared")) {
        if (text("shared") != QLatin1String("yes"))
            return fail(QStringLiteral("shared takes yes"));
        d.sharesAddress = true;
    }
    // The milliseconds are limited to 3600000, one hour, so the conversion to int cannot overflow.
    // The families without a restart are refused openly, as the item would otherwise be accepted
    // without effect.
    if (has("restart")) {
        quint64 ms = 0;
        if (family != Family::OrvelDevs && family != Family::Tavik)
            return fail(QStringLiteral("restart is for tavik and orvel devices"));
        if (text("restart") == QLatin1String("yes"))
            d.restartMs = defaultRestartMs;
        else if (parseUnsigned(text("restart"), 3600000, &ms))
            d.restartMs = int(ms);
        else
            return fail(QStringLiteral("restart takes yes or milliseconds"));
    }
    if (has("automatic") && !parseAddress(text("automatic"), &d.automaticAddress, error))
        return false;

    // The lengths are checked last and on the finished device, so it does not matter whether a
    // text came from name=, from name1= and name2= or from an earlier definition. A text that
    // fills its room exactly is allowed: a second part of "0001" passes for the new family,
    // "00001" does not.
    switch (family) {
    case Family::Old:
        if (d.name.size() > oldNameLength || d.serial.size() > oldSerialLength)
            return fail(QStringLiteral("old family: name holds 14 bytes, serial 16"));
        break;
    case Family::New:
        if (d.nameSecond.size() > newSecondPartRoom || d.nameFirst.size() > newFirstPartRoom
            || d.serial.size() > newSerialRoom)
            return fail(QStringLiteral("new family: second name part holds 4 bytes, first part 16, serial 8"));
        break;
    case Family::Tavik:
        break;
    case Family::OrvelDevs:
        if (d.name.size() > orvelNameRoom)
            return fail(QStringLiteral("orvel family: name holds 65 bytes"));
        break;
    }
    return true;
}

// Makes COUNT devices from defaults alone. A failure part of the way leaves the devices already
// added in the list; parseCommandLine then gives up as a whole.
bool parseGenerate(const QString &definition, Builder *builder, QString *error)
{
    const QStringList parts = definition.split(QLatin1Char(':'));
    Family family;
    bool ok = false;
    // value(1) gives an empty string when there is no second part, so the count can be read before
    // the number of parts is checked; toInt then clears ok.
    const int count = parts.value(1).toInt(&ok);
    if (parts.size() < 2 || parts.size() > 3 || !familyFromName(parts[0], &family) || !ok || count < 1 || count > 8190) {
        *error = QStringLiteral("--generate needs FAMILY:COUNT[:FIRSTIP], COUNT 1..8190");
        return false;
    }
    if (parts.size() == 3) {
        const quint32 first = QHostAddress(parts[2]).toIPv4Address(&ok);
        if (!ok) {
            *error = QStringLiteral("bad first address \"%1\"").arg(parts[2]);
            return false;
        }
        builder->nextAddress = first;
    }
    for (int i = 0; i < count; ++i) {
        // With a first address the run is strictly consecutive: an address that the same family
        // already uses makes add() fail, one used by another family is simply shared. Without it,
        // used addresses of all families are skipped.
        const QHostAddress address = parts.size() == 3 ? QHostAddress(builder->nextAddress) : builder->freeAddress();
        if (!builder->add(builder->defaults(family, address), error))
            return false;
        // With a first address nothing else moves the position on, and the next round would get
        // the same address again.
        builder->nextAddress = address.toIPv4Address() + 1;
    }
    return true;
}

} // namespace

// Reads one definition against devices that already exist, without touching their list. The
// Builder is fed with their addresses and counts, so clashes are found and default names go on:
// with two old devices present, the next one is OLD-DEV-3.
bool parseAddedDevice(const QString &definition, const QList<Device> &existing, Device *device, QString *error)
{
    Options scratch;
    // nextAddress is not listed and keeps its initial value, so the search for a free address
    // starts at the bottom of the range each time and finds the first gap among the existing
    // devices.
    Builder builder{&scratch, {}, {}, {}};
    for (const Device &d : existing) {
        builder.usedAddresses.insert(d.address.toIPv4Address());
        builder.usedPerFamily[int(d.family)].insert(d.address.toIPv4Address());
        ++builder.countPerFamily[int(d.family)];
    }
    if (!parseDevice(definition, &builder, error))
        return false;
    *device = scratch.devices.constLast();
    return true;
}

// Works on a copy and stores it once all items have been accepted, so a failed change leaves the
// device as it was. The items use the syntax of a definition, and fields without an item keep
// their present values rather than going back to defaults.
bool changeDevice(const QString &items, Device *device, QString *error)
{
    QHash<QString, QString> fields;
    if (!parseItems(items, &fields, error))
        return false;
    // parseItems knows this key, so it has to be refused here. The family decides how the other
    // items are read and which fields are filled, and a device that switched would lack the fields
    // of its new family.
    if (fields.contains(QStringLiteral("family"))) {
        *error = QStringLiteral("a device keeps its family");
        return false;
    }
    Device changed = *device;
    if (fields.contains(QStringLiteral("ip"))) {
        if (!parseAddress(fields.value(QStringLiteral("ip")), &changed.address, error))
            return false;
        // The held settings follow the address; a reported= in the same change is applied later
        // and replaces this. The MAC stays, even if it was derived from the old address.
        changed.settings.address = changed.address.toString();
    }
    if (!applyItems(fields, changed, error))
        return false;
    *device = changed;
    return true;
}

// The gaps, the rpc delay and the rpc-big size are left out: they are details of a fault whose own
// flag is tested here, and some have a value even when no fault is set. A delay or count of 0 is
// no fault, so late:0 alone gives false.
bool Faults::any() const
{
    return silent || garbage || lateMs || firstAnswerLateMs || split || lengthChange || badHeader || badChecksum || flood || floodForMs
           || noRpc
           || rpcSilent || rpcGarbage || rpcLate || rpcSplitMarkerFirst || rpcSplitMarkerSecond || rpcError
           || rpcErrorBare || rpcFalse || rpcIdSpace || rpcReset || rpcBig;
}

// Uses the words of the fault syntax, in a fixed order and not the order given: "split+late:500"
// comes back as "late:500+split:0". The methods of the rpc faults are not written, so
// rpc-error@set reads just rpc-error.
QString Faults::describe() const
{
    QStringList items;
    if (silent) items << QStringLiteral("silent");
    if (garbage) items << QStringLiteral("garbage");
    if (lateMs) items << QStringLiteral("late:%1").arg(lateMs);
    if (firstAnswerLateMs) items << QStringLiteral("late-first:%1").arg(firstAnswerLateMs);
    if (split) items << QStringLiteral("split:%1").arg(splitGapMs);
    if (lengthChange < 0) items << QStringLiteral("short");
    if (lengthChange > 0) items << QStringLiteral("long");
    if (badHeader) items << QStringLiteral("bad-header");
    if (badChecksum) items << QStringLiteral("bad-checksum");
    if (flood) items << QStringLiteral("flood:%1").arg(flood);
    if (floodForMs) items << QStringLiteral("flood-for:%1").arg(floodForMs);
    if (noRpc) items << QStringLiteral("no-rpc");
    if (rpcSilent) items << QStringLiteral("rpc-silent");
    if (rpcGarbage) items << QStringLiteral("rpc-garbage");
    if (rpcLate) items << QStringLiteral("rpc-late:%1").arg(rpcLateMs);
    if (rpcSplitMarkerFirst) items << QStringLiteral("rpc-split-first");
    if (rpcSplitMarkerSecond) items << QStringLiteral("rpc-split-second");
    if (rpcError) items << QStringLiteral("rpc-error");
    if (rpcErrorBare) items << QStringLiteral("rpc-error-bare");
    if (rpcFalse) items << QStringLiteral("rpc-false");
    if (rpcIdSpace) items << QStringLiteral("rpc-id-space");
    if (rpcReset) items << QStringLiteral("rpc-reset");
    if (rpcBig) items << QStringLiteral("rpc-big:%1").arg(rpcBigBytes);
    return items.join(QLatin1Char('+'));
}

// Adds to *faults and never clears it, which lets several texts be merged into one device. A
// repeated number replaces the earlier one, while method scopes add up:
// "rpc-error@get+rpc-error@set" covers both. Empty text is valid and changes nothing. On failure
// the items before the bad one have already been applied.
bool parseFaults(const QString &text, Faults *faults, QString *error)
{
    for (const QString &item : text.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        QString body = item;
        unsigned scope = RpcAnyMethod;
        const int at = body.indexOf(QLatin1Char('@'));
        if (at >= 0) {
            // A written scope starts from nothing and collects one bit per method, so "@get/set"
            // leaves reboot alone. "rpc-error@" with nothing after it gives one empty method name
            // and is refused.
            scope = 0;
            for (const QString &method : body.mid(at + 1).split(QLatin1Char('/'))) {
                if (method == QLatin1String("get"))
                    scope |= RpcConfigGet;
                else if (method == QLatin1String("set"))
                    scope |= RpcConfigSet;
                else if (method == QLatin1String("reboot"))
                    scope |= RpcReboot;
                else {
                    *error = QStringLiteral("fault scope \"%1\" is not get, set or reboot").arg(method);
                    return false;
                }
            }
            // The scope has to go before the argument is cut out: "rpc-late:500@set" becomes
            // "rpc-late:500", and the number is then plain 500.
            body.truncate(at);
        }
        const QString name = body.section(QLatin1Char(':'), 0, 0);
        const QString argument = body.section(QLatin1Char(':'), 1);
        const bool hasArgument = body.contains(QLatin1Char(':'));
        bool ok = true;
        // The argument of rpc-big may have a suffix, as in 4M, which toInt would refuse; it is
        // left to parseSize further down.
        const bool sizeArgument = name == QLatin1String("rpc-big");
        const int number = hasArgument && !sizeArgument ? argument.toInt(&ok) : 0;
        // A colon with nothing behind it, as in "late:", also ends here, because an empty string
        // is no number.
        if (!ok || number < 0) {
            *error = QStringLiteral("fault \"%1\" needs a non-negative number").arg(item);
            return false;
        }
        if (at >= 0 && !name.startsWith(QLatin1String("rpc-"))) {
            *error = QStringLiteral("only rpc-* faults take a @scope");
            return false;
        }
        // Without this list a number given to a fault that has no use for it, such as "silent:5",
        // would be dropped without a word.
        const bool takesNumber = name == QLatin1String("late") || name == QLatin1String("late-first") || name == QLatin1String("split")
                                 || name == QLatin1String("flood") || name == QLatin1String("flood-for")
                                 || name == QLatin1String("rpc-late")
                                 || name.startsWith(QLatin1String("rpc-split-")) || name == QLatin1String("rpc-big");
        if (hasArgument && !takesNumber) {
            *error = QStringLiteral("fault \"%1\" takes no argument").arg(name);
            return false;
        }
        // The faults that cannot do without a number test hasArgument as well, so a bare "late"
        // matches no branch and is reported as unknown. split may stand alone and then has a gap
        // of 0.
        if (name == QLatin1String("silent")) faults->silent = true;
        else if (name == QLatin1String("garbage")) faults->garbage = true;
        else if (name == QLatin1String("late") && hasArgument) faults->lateMs = number;
        else if (name == QLatin1String("late-first") && hasArgument) faults->firstAnswerLateMs = number;
        else if (name == QLatin1String("split")) { faults->split = true; faults->splitGapMs = number; }
        else if (name == QLatin1String("short")) faults->lengthChange = -1;
        else if (name == QLatin1String("long")) faults->lengthChange = 1;
        else if (name == QLatin1String("bad-header")) faults->badHeader = true;
        else if (name == QLatin1String("bad-checksum")) faults->badChecksum = true;
        else if (name == QLatin1String("flood") && hasArgument) faults->flood = number;
        else if (name == QLatin1String("flood-for") && hasArgument) faults->floodForMs = number;
        else if (name == QLatin1String("no-rpc")) faults->noRpc = true;
        else if (name == QLatin1String("rpc-silent")) faults->rpcSilent |= scope;
        else if (name == QLatin1String("rpc-garbage")) faults->rpcGarbage |= scope;
        else if (name == QLatin1String("rpc-late") && hasArgument) { faults->rpcLate |= scope; faults->rpcLateMs = number; }
        else if (name == QLatin1String("rpc-split-first")) {
            // Both rpc-split faults share one gap, whatever their methods; a number replaces it
            // for both, and without a number the present gap stays.
            faults->rpcSplitMarkerFirst |= scope;
            if (hasArgument) faults->rpcSplitGapMs = number;
        } else if (name == QLatin1String("rpc-split-second")) {
            faults->rpcSplitMarkerSecond |= scope;
            if (hasArgument) faults->rpcSplitGapMs = number;
        } else if (name == QLatin1String("rpc-error")) faults->rpcError |= scope;
        else if (name == QLatin1String("rpc-error-bare")) faults->rpcErrorBare |= scope;
        else if (name == QLatin1String("rpc-false")) faults->rpcFalse |= scope;
        else if (name == QLatin1String("rpc-id-space")) faults->rpcIdSpace |= scope;
        else if (name == QLatin1String("rpc-reset")) faults->rpcReset |= scope;
        else if (name == QLatin1String("rpc-big")) {
            faults->rpcBig |= scope;
            // Set before the argument is read, so that a plain rpc-big goes back to 4 MiB even if
            // an earlier item had given another size.
            faults->rpcBigBytes = defaultBigBytes;
            if (hasArgument && !parseSize(argument, &faults->rpcBigBytes)) {
                *error = QStringLiteral("rpc-big takes a size such as 4M or 500k");
                return false;
            }
        } else {
            *error = QStringLiteral("unknown fault \"%1\" (see --help)").arg(item);
            return false;
        }
    }
    return true;
}

namespace {

// Names the four devices that parseCommandLine makes when none are asked for; their addresses
// follow from firstDeviceAddress and the order of allFamilies(), so a change there has to be made
// here too.
const char *const description = R"(Imitates network devices of the four families for the Skelvo test lab. Run it
only inside the lab's device namespace (scripts/lab.sh), where the range
10.232.0.0/19 is local: every device answers from its own address there.
Without --device or --generate it starts one device of each family on
10.232.0.1 (old), .2 (new), .3 (tavik) and .4 (orvel).)";

// What follows the generated list of options.
const char *const epilog = R"(
Families: old (UDP 30718), new (UDP 51455), tavik (UDP 10001 discovery,
10000 settings), orvel or orveldevs (UDP 23 discovery, TCP 2353 JSON-RPC).

Device DEF: comma-separated key=value items; every text value is
percent-decoded as UTF-8 bytes, so %2C is a comma, %25 a percent sign, %0A a
line end, %22 a quotation mark, %C3%A9 an e with acute accent.
  family=FAM     required
  ip=A.B.C.D     default: next free address from 10.232.0.1
  name=TEXT      old: 14 bytes at most; orvel: 65 bytes at most.
                 new and tavik: split at the first '-' into the first and
                 the second part (no '-': all first part, second empty).
                 new: first part 16 bytes, second part 4 bytes at most; a
                 part that fills its room goes without a terminating zero.
                 tavik: the parts are the fields F1 and F2.
  name1=, name2= the first and second name part (new, tavik) explicitly
  serial=TEXT    old: 16 bytes at most; new: 8; tavik: any text.
                 orvel: one byte, 0..255 or 0x00..0xff
  fw=VERSION     old, new: 0.00..655.35, sent as hundredths; tavik: the text
                 of field F4; orvel: MAJOR.MINOR in hexadecimal (format flag
                 1, e.g. 1.a) or a decimal number (format flag 0)
  fwflag=N       orvel: the format flag byte as given
  mac=HEX        six bytes, e.g. 02:5c:11:d1:ea:01 or 025c11d1ea01
  f0=TEXT        tavik: field F0 (default: the MAC as 12 hex digits)
  confirmend=TEXT
                 tavik: bytes the confirmation carries after the serial
                 number, e.g. %0D%0A, %00%00 or %20 (default: none)
  ipmode=N, netmask=A.B.C.D, gateway=A.B.C.D
                 settings held in memory (orvel config.get; tavik);
                 defaults 0, 255.255.224.0, 10.232.31.254
  reported=A.B.C.D
                 orvel: the inet_address config.get reports; the service
                 listens on this address too
  restart=MS|yes orvel: a reboot restarts the device: silent for MS ms (yes:
                 2000), then it answers discovery and connections from the
                 address its settings hold. tavik: MS ms after a confirmed
                 set command the device restarts by itself and answers from
                 its new address. Default: no restart, the address stays.
                 The new address must be local to the device side (the lab's
                 device range or its range inside the workstation network).
  automatic=A.B.C.D
                 the address a restart with automatic addressing gives
                 (default: the device keeps its address)
  fault=FAULTS   see below
  shared=yes     the device may answer from the address of an earlier device
                 of its family (an address conflict): broadcasts reach both,
                 probes and connections to the address the earlier one only.
                 Give it a mac= and serial= of its own.

Defaults: names OLD-DEV-k, NEW-kkk, Tavik-k, OrvelDev-k; serials OLDSNkkkkkk,
Nkkkkkk, TVkkkkkk, k mod 256; firmware 4.20, 2.05, 1.07, 1.10; MAC
02:5X:<four address bytes> with X the family (0 old .. 3 orvel).

FAULTS: items joined by '+', e.g. fault=late:500+split or
--fault orvel:rpc-reset@set.
 Discovery replies (every UDP reply of the device, also tavik confirmations):
  silent           no reply (a tavik set command is then not applied)
  garbage          37 pseudo-random bytes instead of the reply
  late:MS          the reply MS milliseconds late
  late-first:MS    old: the first answer alone MS milliseconds late, so the
                   device answers another device's detail request first
  split[:MS]       the reply in two datagrams (halves), MS apart
  short, long      the reply one byte short, or one zero byte long
  bad-header       old: byte 3 flipped; new: byte 0 flipped; tavik: lower-case
                   prefix; orvel: length byte 3 with command byte 1
  bad-checksum     orvel: checksum one off
  flood:COUNT      COUNT garbage datagrams of 1..300 bytes before the reply
  flood-for:MS     after the reply, garbage datagrams of 1..300 bytes to the
                   asker as fast as the kernel takes them, for MS ms (a new
                   request from the same asker extends it); then one line
                   "flood FAM DEVICE-IP -> IP:PORT: N datagrams in MS ms"
 Configuration service (orvel); each rpc-* item may end in @get, @set,
 @reboot or a '/'-joined list of them (default: every method):
  no-rpc           nothing listens on the device's address: connection refused
  rpc-silent       read the request, never answer
  rpc-garbage      answer bytes that are not JSON but hold the "id":N marker
  rpc-late:MS      answer MS milliseconds late
  rpc-split-first[:MS]   answer in two writes MS (default 300) apart, the
                   marker in the first (only the closing brace in the second)
  rpc-split-second[:MS]  likewise, the first write ends before the marker
  rpc-error        "error":{"code":-32000,"message":"Settings rejected by device"}
  rpc-error-bare   "error":{}
  rpc-false        "result":false
  rpc-id-space     write "id": N with a space after the colon
  rpc-reset        reset the connection on receipt of the request
  rpc-big[:SIZE]   config.get result with a "padding" member of SIZE bytes
                   (e.g. 500k, 4M; default 4M)

Service answers are compact: {"jsonrpc":"2.0","result":...,"id":N} with the
request's id. config.get reports inet_ipmode, inet_address, inet_netmask and
inet_gateway; config.set stores them (answer true); reboot answers true and
closes the connection. Requests are read as complete JSON objects, however
they are split, and several may follow on one connection.

Output, one line each, flushed; text from the wire is printed with every byte
outside printable ASCII, and the backslash, as \xNN:
  devsim ready: N devices (old a, new b, tavik c, orvel d), L rpc listeners
  reply FAM KIND DEVICE-IP -> IP:PORT [FAULTS]      (not with --quiet)
  silent FAM KIND DEVICE-IP -> IP:PORT              (not with --quiet)
  probe FAM KIND from IP:PORT to DEST: R replies, S silent
  ignored port P from IP:PORT to DEST: N bytes BYTES
  tavik-set RESULT DEVICE-IP|- from IP:PORT: BYTES
        RESULT: applied, bad-crc, silent, unknown-serial, malformed
  connection LOCAL-IP from IP:PORT                  (a TCP connection accepted)
  rpc LOCAL-IP METHOD from IP:PORT [FAULTS]: BYTES  (METHOD (not-json) if so)
  settings DEVICE-IP ipmode=N address=A netmask=M gateway=G
  restart FAM DEVICE-IP: silent for MS ms           (restart=, on its reboot)
  restarted FAM OLD-IP -> NEW-IP[: cannot listen on NEW-IP]
  devsim stopped
  control COMMAND ...: done | error: REASON
A probe sent to one device's own address is answered by that device only.

Control (--control): one command per line on standard input, each answered
by one "control" line; the end of input ends the commands, not the simulator.
  add DEF                 a device joins (DEF as for --device); it answers
                          discovery and settings datagrams, but gets no
                          configuration service of its own
  remove FAM IP           the device of family FAM at IP stops answering
  change FAM IP ITEMS     ITEMS (key=value,... as in DEF, all but family)
                          change the device, e.g. name=Pump%202,fw=4.21 or
                          ip=10.232.0.40
Errors go to standard error; the exit code is then 1. SIGTERM and SIGINT end
the simulator cleanly.
)";

// The options, shared by the parsing and the help text.
struct CommandLine
{
    // The option members below have their initial values before this body runs, so they can be
    // handed to the parser here. help is an ordinary option and not the parser's built-in one,
    // because the text shown for it also needs the epilog.
    CommandLine()
    {
        parser.setApplicationDescription(QString::fromUtf8(description));
        parser.addOptions({device, generate, fault, quiet, pace, control, help});
    }

    QCommandLineOption device{QStringLiteral("device"), QStringLiteral("Add one device (repeatable), DEF below."),
                              QStringLiteral("DEF")};
    QCommandLineOption generate{QStringLiteral("generate"),
                                QStringLiteral("Add COUNT devices of family FAM with default texts, on consecutive "
                                               "addresses from FIRSTIP (or the next free ones from 10.232.0.1)."),
                                QStringLiteral("FAM:COUNT[:FIRSTIP]")};
    QCommandLineOption fault{QStringLiteral("fault"),
                             QStringLiteral("Add FAULTS to every device of family FAM (FAM may be \"all\")."),
                             QStringLiteral("FAM:FAULTS")};
    QCommandLineOption quiet{{QStringLiteral("quiet"), QStringLiteral("q")},
                             QStringLiteral("Print only the one summary line per probe, not a line per replying device.")};
    QCommandLineOption pace{QStringLiteral("pace"),
                            QStringLiteral("Send at most COUNT datagrams every MS milliseconds (default: as fast as "
                                           "the kernel takes them)."),
                            QStringLiteral("COUNT:MS")};
    QCommandLineOption control{QStringLiteral("control"),
                               QStringLiteral("Read commands from standard input while running (see Control below).")};
    QCommandLineOption help{{QStringLiteral("help"), QStringLiteral("h")}, QStringLiteral("Show this text.")};
    QCommandLineParser parser;
};

} // namespace

// Needs no parsed command line: it sets up the options afresh and joins the parser's own list with
// the epilog.
QString helpText()
{
    CommandLine commandLine;
    return commandLine.parser.helpText() + QString::fromUtf8(epilog);
}

// A true return means one of two things: with *helpRequested set, *options has not been filled in
// and only the help is wanted; otherwise *options is complete. On false the options may be partly
// filled and should not be used.
bool parseCommandLine(const QStringList &arguments, Options *options, bool *helpRequested, QString *error)
{
    CommandLine commandLine;
    QCommandLineParser &parser = commandLine.parser;
    // parse() reports errors to the caller, whereas process() would print them and end the program
    // itself. Help is looked at before the result, so --help works even next to a mistyped option.
    const bool parsed = parser.parse(arguments);
    *helpRequested = parser.isSet(commandLine.help);
    if (*helpRequested)
        return true;
    if (!parsed) {
        *error = parser.errorText() + QStringLiteral(" (see --help)");
        return false;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unknown argument \"%1\" (see --help)").arg(parser.positionalArguments().first());
        return false;
    }
    options->quiet = parser.isSet(commandLine.quiet);
    options->control = parser.isSet(commandLine.control);

    // Devices take the next free address in the order they are given, so
    // --device and --generate are read in their order on the command line.
    Builder builder{options, {}, {}, {}};
    // values() holds the texts of one option, optionNames() each use of an option in order, and
    // the two counters bring them together. For "--device A --generate G --device B" the names are
    // device, generate, device, and the texts are taken as A, G, B.
    const QStringList definitions = parser.values(commandLine.device);
    const QStringList generated = parser.values(commandLine.generate);
    qsizetype nextDefinition = 0;
    qsizetype nextGenerated = 0;
    for (const QString &name : parser.optionNames()) {
        // Compared with all names of the option, as optionNames() gives the name that was typed.
        if (commandLine.device.names().contains(name)) {
            if (!parseDevice(definitions.at(nextDefinition++), &builder, error))
                return false;
        } else if (commandLine.generate.names().contains(name)) {
            if (!parseGenerate(generated.at(nextGenerated++), &builder, error))
                return false;
        }
    }

    // Faults are collected first and applied at the very end, so --fault may stand before the
    // devices it is meant for and reaches the default devices too.
    QList<QPair<QString, QString>> familyFaults;
    for (const QString &value : parser.values(commandLine.fault)) {
        const int colon = value.indexOf(QLatin1Char(':'));
        Family family;
        const QString who = value.left(colon);
        // A colon at position 0 or none at all fails first, so familyFromName is not asked about
        // an empty name.
        if (colon <= 0 || (who != QLatin1String("all") && !familyFromName(who, &family))) {
            *error = QStringLiteral("--fault needs FAMILY:FAULTS or all:FAULTS");
            return false;
        }
        // A trial run into a value that is thrown away: it finds mistakes while an error can still
        // be returned. The text itself is kept, because parsing it again into a device's Faults is
        // how the two are merged.
        Faults checked;
        if (!parseFaults(value.mid(colon + 1), &checked, error))
            return false;
        familyFaults.append({who.toLower(), value.mid(colon + 1)});
    }

    // With several --pace options each is checked and the last one counts. "100" without a second
    // part fails because value(1) is empty, and 0 is refused for both numbers.
    for (const QString &value : parser.values(commandLine.pace)) {
        const QStringList parts = value.split(QLatin1Char(':'));
        bool okCount = false, okMs = false;
        options->paceCount = parts.value(0).toInt(&okCount);
        options->paceMs = parts.value(1).toInt(&okMs);
        if (parts.size() != 2 || !okCount || !okMs || options->paceCount < 1 || options->paceMs < 1) {
            *error = QStringLiteral("--pace needs COUNT:MS, both at least 1");
            return false;
        }
    }

    // Applies also when other options such as --fault were given. add() records each address
    // before the next freeAddress() call, so the devices land on consecutive addresses from
    // 10.232.0.1.
    if (definitions.isEmpty() && generated.isEmpty()) {
        for (Family family : allFamilies())
            if (!builder.add(builder.defaults(family, builder.freeAddress()), error))
                return false;
    }
    // A family-wide fault joins each device's own faults.
    for (const auto &entry : familyFaults) {
        // The initial value is never used: for "all" the comparison below is cut short, and
        // otherwise familyFromName replaces it.
        Family family = Family::Old;
        const bool all = entry.first == QLatin1String("all");
        if (!all)
            familyFromName(entry.first, &family);
        // The result can be ignored, as the same text has passed the trial run above. Where both
        // give a number the family-wide one wins: a device with fault=late:100 under --fault
        // all:late:500 answers 500 ms late.
        for (Device &d : options->devices)
            if (all || d.family == family)
                parseFaults(entry.second, &d.faults, error);
    }
    return true;
}
