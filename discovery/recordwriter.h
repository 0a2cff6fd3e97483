#pragma once

#include "basedeviceinfo.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

// Found devices as text for people, scripts and spreadsheets: one writer for
// the console command and the window's export, so both say the same.
//
// Every field is the record's text with its trailing NUL padding removed.
// CSV follows RFC 4180 (CRLF, quotes doubled) with the header
// family,ip,name,serial,firmware,mac,local,conflict,outside; its fields are shown as the table
// shows them (visibleText), except that a backslash which would read as the
// start of an escape is doubled (csvText), and a field that a spreadsheet
// would run as a formula is written with a leading apostrophe. So every text
// reads back as it was (RecordReader). JSON keeps every character:
// besides what JSON requires, DEL, C1 and bidirectional controls are written
// as \u escapes, so a JSON line neither acts on a terminal nor reads reordered.
namespace RecordWriter {

// What is known of a device from the whole search rather than its reply:
// another device answers from its address (AddressConflicts), or it lies
// outside the networks of the computer that heard it (OutsideNetworks).
// JSON writes them as true or false, CSV as "yes" or empty.
struct Marks
{
    bool conflict = false;
    bool outside = false;
    friend bool operator==(const Marks &a, const Marks &b) { return a.conflict == b.conflict && a.outside == b.outside; }
    friend bool operator!=(const Marks &a, const Marks &b) { return !(a == b); }
};

enum class Format {
    Csv,
    JsonLines,  // one object per line
    JsonArray,  // the same objects as one JSON document
};

// The family's name in the family table; empty for any other code.
QString familyName(qint32 deviceType);
// The code of the family with this name, or DeviceType::None.
qint32 familyType(const QString &name);

QString withoutPadding(const QString &text);

// withoutPadding, then every control character (C0, DEL, C1) as a visible
// escape such as \x1b, and every bidirectional control (U+061C, U+200E,
// U+200F, U+202A to U+202E, U+2066 to U+2069) as one such as \u202e: device
// texts must not act on a terminal or a list, nor reorder a line.
QString visibleText(const QString &text);
// Whether visibleText shows this character as an escape.
bool shownAsEscape(char16_t c);

// A text as a CSV field holds it before quoting: visibleText, with a
// backslash doubled where it comes before x, u or another backslash (or an
// escape), so "\\x01" is a backslash and "x01" while "\x01" is one
// control character; other backslashes stay single, as the table shows them.
// Then an apostrophe in front where needsFormulaGuard says so.
QString csvText(const QString &text);
// A field that begins with =, +, - or @ and holds more is run by a
// spreadsheet as a formula; one that begins with apostrophes in front of
// such a field would read back without one. Both get an apostrophe in front.
bool needsFormulaGuard(const QString &field);

// Identity of one device: family, IP address, MAC address, serial number and
// name. Replies with equal keys are the same device heard again; so are a
// reply without a MAC address and one with it (DistinctDevices).
QString deviceKey(const BaseDeviceInfo &info);

// Family in search order (unknown codes after every family), then IP address
// numerically.
bool listingLessThan(const BaseDeviceInfo &a, const BaseDeviceInfo &b);
void sortForListing(QList<BaseDeviceInfo> &records);

// A text as a JSON string, quotes included.
QByteArray jsonString(const QString &text);

QJsonObject toJson(const BaseDeviceInfo &info, Marks marks = {});
QByteArray jsonObject(const BaseDeviceInfo &info, Marks marks = {});  // compact, members in header order
// The reply's own fields only: for events about one device (watch, compare),
// where the marks of one whole search do not belong.
QByteArray fieldsJsonObject(const BaseDeviceInfo &info);
QByteArray jsonLine(const BaseDeviceInfo &info, Marks marks = {});    // jsonObject and a line feed

QByteArray csvHeader();
QByteArray csvLine(const BaseDeviceInfo &info, Marks marks = {});
QString csvField(const QString &text);

// The records in the given order, as a whole file; marks[i] belongs to
// records[i], a record without one has none.
QByteArray document(const QList<BaseDeviceInfo> &records, Format format, const QList<Marks> &marks = {});

} // namespace RecordWriter
