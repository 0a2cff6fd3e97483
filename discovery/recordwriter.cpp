#include "recordwriter.h"

#include "families.h"

#include <QHostAddress>
#include <QStringList>
#include <QStringBuilder>

#include <algorithm>
#include <utility>

namespace RecordWriter {

namespace {

constexpr char csvLineEnd[] = "\r\n";
const QStringList fieldNames = {
    QStringLiteral("family"), QStringLiteral("ip"), QStringLiteral("name"), QStringLiteral("serial"),
    QStringLiteral("firmware"), QStringLiteral("mac"), QStringLiteral("local"),
};
// After the texts, in this order.
const QString conflictField = QStringLiteral("conflict");
const QString outsideField = QStringLiteral("outside");

QStringList fieldsOf(const BaseDeviceInfo &info)
{
    return {
        familyName(info.deviceType),
        withoutPadding(info.ipAddress),
        withoutPadding(info.name),
        withoutPadding(info.serialNumber),
        withoutPadding(info.firmwareVersion),
        withoutPadding(info.macAddress),
        withoutPadding(info.localAddress),
    };
}

// C0, DEL and C1: a terminal acts on them, a list draws them as boxes or not at all.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

// Marks, embeddings, overrides and isolates: they reorder the text around
// them as a reader sees it, so a line can show what it does not hold.
bool isBidiControl(char16_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

bool needsVisibleEscape(char16_t c)
{
    return isControl(c) || isBidiControl(c);
}

QString unicodeEscape(char16_t c)
{
    return QStringLiteral("\\u") % QString::number(c, 16).rightJustified(4, u'0');
}

QString visibleEscape(char16_t c)
{
    if (isBidiControl(c))
        return unicodeEscape(c);
    return QStringLiteral("\\x") % QString::number(c, 16).rightJustified(2, u'0');
}

void appendJsonString(QByteArray &out, const QString &text)
{
    out += '"';
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        switch (c) {
        case u'"': escaped += QLatin1String("\\\""); break;
        case u'\\': escaped += QLatin1String("\\\\"); break;
        case u'\b': escaped += QLatin1String("\\b"); break;
        case u'\f': escaped += QLatin1String("\\f"); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        case u'\t': escaped += QLatin1String("\\t"); break;
        default:
            // Beyond what JSON requires: escaped, the line neither acts on a
            // terminal nor reads reordered, and still parses to the same text.
            if (needsVisibleEscape(c))
                escaped += unicodeEscape(c);
            else
                escaped += ch;
        }
    }
    out += escaped.toUtf8();
    out += '"';
}

quint32 addressValue(const QString &text)
{
    // An address that is not dotted IPv4 sorts first, by its text below.
    const QHostAddress address(withoutPadding(text));
    return address.protocol() == QAbstractSocket::IPv4Protocol ? address.toIPv4Address() : 0;
}

} // namespace

QString familyName(qint32 deviceType)
{
    const Families::Family *family = Families::byCode(deviceType);
    return family ? QString(family->name) : QString();
}

qint32 familyType(const QString &name)
{
    const Families::Family *family = Families::byName(name);
    return family ? family->code : DeviceType::None;
}

QString withoutPadding(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QChar(u'\0'))
        --end;
    return end == text.size() ? text : text.left(end);
}

QString visibleText(const QString &text)
{
    const QString trimmed = withoutPadding(text);
    if (std::none_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return needsVisibleEscape(c.unicode()); }))
        return trimmed;
    QString shown;
    shown.reserve(trimmed.size() + 8);
    for (const QChar ch : trimmed) {
        if (needsVisibleEscape(ch.unicode()))
            shown += visibleEscape(ch.unicode());
        else
            shown += ch;
    }
    return shown;
}

bool shownAsEscape(char16_t c)
{
    return needsVisibleEscape(c);
}

QString csvText(const QString &text)
{
    const QString trimmed = withoutPadding(text);
    QString field;
    field.reserve(trimmed.size() + 8);
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        const char16_t c = trimmed.at(i).unicode();
        if (needsVisibleEscape(c)) {
            field += visibleEscape(c);
            continue;
        }
        field += QChar(c);
        if (c != u'\\' || i + 1 == trimmed.size())
            continue;
        // Only where a reader would take it for an escape: the file stays as
        // the table shows the text, and a path or a lone backslash reads as one.
        const char16_t next = trimmed.at(i + 1).unicode();
        if (next == u'x' || next == u'u' || next == u'\\' || needsVisibleEscape(next))
            field += u'\\';
    }
    if (needsFormulaGuard(field))
        field.prepend(u'\'');
    return field;
}

bool needsFormulaGuard(const QString &field)
{
    // A lone sign is a harmless value. A tab or line end in front is an
    // escape by now.
    static const QString formulaStarts = QStringLiteral("=+-@");
    qsizetype start = 0;
    while (start < field.size() && field.at(start) == u'\'')
        ++start;
    return field.size() - start > 1 && formulaStarts.contains(field.at(start));
}

QString deviceKey(const BaseDeviceInfo &info)
{
    // Each text with its length in front: no text can imitate a separator.
    QString key = QString::number(info.deviceType);
    for (const QString *text : {&info.ipAddress, &info.macAddress, &info.serialNumber, &info.name})
        key += u'|' % QString::number(text->size()) % u':' % *text;
    return key;
}

bool listingLessThan(const BaseDeviceInfo &a, const BaseDeviceInfo &b)
{
    if (a.deviceType != b.deviceType) {
        const qsizetype left = Families::searchPosition(a.deviceType);
        const qsizetype right = Families::searchPosition(b.deviceType);
        return left != right ? left < right : a.deviceType < b.deviceType;
    }
    const quint32 left = addressValue(a.ipAddress);
    const quint32 right = addressValue(b.ipAddress);
    if (left != right)
        return left < right;
    return a.ipAddress < b.ipAddress;
}

void sortForListing(QList<BaseDeviceInfo> &records)
{
    std::stable_sort(records.begin(), records.end(), listingLessThan);
}

QByteArray jsonString(const QString &text)
{
    QByteArray out;
    appendJsonString(out, text);
    return out;
}

QJsonObject toJson(const BaseDeviceInfo &info, Marks marks)
{
    const QStringList fields = fieldsOf(info);
    QJsonObject object;
    for (int i = 0; i < fieldNames.size(); ++i)
        object.insert(fieldNames.at(i), fields.at(i));
    object.insert(conflictField, marks.conflict);
    object.insert(outsideField, marks.outside);
    return object;
}

QByteArray fieldsJsonObject(const BaseDeviceInfo &info)
{
    const QStringList fields = fieldsOf(info);
    QByteArray out;
    out.reserve(160);
    out += '{';
    for (int i = 0; i < fieldNames.size(); ++i) {
        if (i)
            out += ',';
        appendJsonString(out, fieldNames.at(i));
        out += ':';
        appendJsonString(out, fields.at(i));
    }
    out += '}';
    return out;
}

QByteArray jsonObject(const BaseDeviceInfo &info, Marks marks)
{
    QByteArray out = fieldsJsonObject(info);
    out.chop(1);
    for (const auto &[name, on] : {std::pair{&conflictField, marks.conflict}, std::pair{&outsideField, marks.outside}}) {
        out += ',';
        appendJsonString(out, *name);
        out += on ? ":true" : ":false";
    }
    out += '}';
    return out;
}

QByteArray jsonLine(const BaseDeviceInfo &info, Marks marks)
{
    return jsonObject(info, marks) + '\n';
}

QString csvField(const QString &text)
{
    // A file that is shown on a terminal, or opened in a program that draws
    // control characters, must not act on them or reorder the line.
    QString field = csvText(text);
    if (field.contains(u',') || field.contains(u'"')) {
        field.replace(QLatin1String("\""), QLatin1String("\"\""));
        field = u'"' % field % u'"';
    }
    return field;
}

QByteArray csvHeader()
{
    return (fieldNames + QStringList{conflictField, outsideField}).join(u',').toUtf8() + csvLineEnd;
}

QByteArray csvLine(const BaseDeviceInfo &info, Marks marks)
{
    QStringList fields = fieldsOf(info);
    for (QString &field : fields)
        field = csvField(field);
    const QString yes = QStringLiteral("yes");
    fields << (marks.conflict ? yes : QString()) << (marks.outside ? yes : QString());
    return fields.join(u',').toUtf8() + csvLineEnd;
}

QByteArray document(const QList<BaseDeviceInfo> &records, Format format, const QList<Marks> &marks)
{
    const auto marksOf = [&marks](qsizetype i) { return marks.value(i); };
    QByteArray out;
    switch (format) {
    case Format::Csv:
        out += csvHeader();
        for (qsizetype i = 0; i < records.size(); ++i)
            out += csvLine(records.at(i), marksOf(i));
        break;
    case Format::JsonLines:
        for (qsizetype i = 0; i < records.size(); ++i)
            out += jsonLine(records.at(i), marksOf(i));
        break;
    case Format::JsonArray:
        out += '[';
        for (qsizetype i = 0; i < records.size(); ++i) {
            out += i ? ",\n  " : "\n  ";
            out += jsonObject(records.at(i), marksOf(i));
        }
        out += records.isEmpty() ? "]\n" : "\n]\n";
        break;
    }
    return out;
}

} // namespace RecordWriter
