#include "recordreader.h"

#include "recordwriter.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringDecoder>
#include <QStringList>

#include <functional>

namespace {

// The writer's members and columns; "local" came later and may be missing.
const QStringList requiredFields = {
    QStringLiteral("family"), QStringLiteral("ip"), QStringLiteral("name"),
    QStringLiteral("serial"), QStringLiteral("firmware"), QStringLiteral("mac"),
};
const QString localField = QStringLiteral("local");
// The search's marks, after the texts: "yes" or nothing.
const QStringList markFields = {QStringLiteral("conflict"), QStringLiteral("outside")};
const QString markOn = QStringLiteral("yes");

int lineAt(const QByteArray &document, qsizetype offset)
{
    return int(document.left(offset).count('\n')) + 1;
}

qsizetype firstNonSpace(const QByteArray &document)
{
    for (qsizetype i = 0; i < document.size(); ++i) {
        const char c = document.at(i);
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return i;
    }
    return -1;
}

// Fills a record from the fields by name; false with the reason when a
// field is missing or names no family.
bool toRecord(const std::function<bool(const QString &, QString *)> &field, BaseDeviceInfo *record, QString *error)
{
    // One place for each required field. The fixed indexes below follow the order of
    // requiredFields, so a new field there needs changes here too.
    QString values[6];
    for (int i = 0; i < requiredFields.size(); ++i) {
        if (!field(requiredFields.at(i), &values[i])) {
            *error = RecordReader::tr("no \"%1\" field").arg(requiredFields.at(i));
            return false;
        }
    }
    // familyType() gives None for a name it does not know. An empty name is accepted as None,
    // because the writer leaves the field empty for a type that has no family.
    record->deviceType = RecordWriter::familyType(values[0]);
    if (record->deviceType == DeviceType::None && !values[0].isEmpty()) {
        *error = RecordReader::tr("unknown family \"%1\"").arg(RecordWriter::visibleText(values[0]));
        return false;
    }
    record->ipAddress = values[1];
    record->name = values[2];
    record->serialNumber = values[3];
    record->firmwareVersion = values[4];
    record->macAddress = values[5];
    QString local;
    if (field(localField, &local))
        record->localAddress = local;
    return true;
}

bool objectToRow(const QJsonObject &object, int line, RecordReader::Row *row, QString *error)
{
    // A member that is missing or not a string counts as no field, so a serial written as the
    // number 12 is refused, while such a "local" is ignored.
    const auto field = [&object](const QString &name, QString *value) {
        const QJsonValue member = object.value(name);
        if (!member.isString())
            return false;
        *value = member.toString();
        return true;
    };
    row->line = line;
    return toRecord(field, &row->record, error);
}

// Where each element of a top-level JSON array begins; the document is
// known to be valid JSON.
QList<qsizetype> arrayElementStarts(const QByteArray &document)
{
    QList<qsizetype> starts;
    int depth = 0;
    bool inString = false;
    bool expectElement = false;
    for (qsizetype i = 0; i < document.size(); ++i) {
        const char c = document.at(i);
        if (inString) {
            // The character after a backslash is skipped, so an escaped quotation mark does not
            // end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        // Tested before the bracket below raises the depth, so an element that is itself an object
        // is noted at its opening brace: [{"a":1},{"b":2}] gives 1 and 9. The ']' test leaves an
        // empty array without starts.
        if (depth == 1 && expectElement && c != ']') {
            starts.append(i);
            expectElement = false;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth == 1)
                expectElement = true;
        } else if (c == ']' || c == '}') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectElement = true;
        }
    }
    return starts;
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// The field's text as RecordWriter::csvText wrote it, back to the device's
// text: the apostrophe in front of a formula comes off, \\ is a backslash,
// \xHH a control character and \uHHHH a bidirectional control. False, with
// the reason, for an escape the writer does not write.
bool fromCsvText(const QString &field, QString *text, QString *error)
{
    QString shown = field;
    if (shown.startsWith(u'\'') && RecordWriter::needsFormulaGuard(shown.mid(1)))
        shown.remove(0, 1);
    text->clear();
    text->reserve(shown.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        const QChar next = i + 1 < shown.size() ? shown.at(i + 1) : QChar();
        if (c != u'\\' || (next != u'\\' && next != u'x' && next != u'u')) {
            *text += c;
            continue;
        }
        if (next == u'\\') {
            *text += u'\\';
            ++i;
            continue;
        }
        const qsizetype digits = next == u'x' ? 2 : 4;
        const QString escape = shown.mid(i, 2 + digits);
        bool isHex = escape.size() == 2 + digits;
        for (qsizetype d = 2; isHex && d < escape.size(); ++d)
            isHex = isHexDigit(escape.at(d));
        const char16_t code = isHex ? char16_t(escape.mid(2).toUShort(nullptr, 16)) : 0;
        // \x stands for a control character only, \u for a bidirectional
        // control only: the writer doubles the backslash of any other.
        const bool written = isHex && RecordWriter::shownAsEscape(code) && (digits == 2) == (code <= 0xff);
        if (!written) {
            *error = RecordReader::tr("\"%1\" is not an escape the list writes (a backslash before x, u or \\ is doubled)")
                         .arg(RecordWriter::visibleText(escape));
            return false;
        }
        *text += QChar(code);
        i += 1 + digits;
    }
    return true;
}

} // namespace

bool RecordReader::read(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error)
{
    rows->clear();
    QByteArray text = document;
    // A spreadsheet may save its CSV with a byte order mark.
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    const qsizetype start = firstNonSpace(text);
    if (start < 0)
        return true;  // nothing found: an empty list
    // The writer writes UTF-8; a byte that is none would be read as U+FFFD,
    // another text than the one written.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    qsizetype lineStart = 0;
    int line = 1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != '\n')
            continue;
        const QString decoded = utf8.decode(QByteArrayView(text).sliced(lineStart, i - lineStart));
        if (utf8.hasError()) {
            *errorLine = line;
            *error = tr("bytes that are not UTF-8");
            return false;
        }
        Q_UNUSED(decoded);
        lineStart = i + 1;
        ++line;
    }
    const char first = text.at(start);
    if (first == '[' || first == '{')
        return readJson(text, rows, errorLine, error);
    return readCsv(text, rows, errorLine, error);
}

bool RecordReader::readJson(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error)
{
    const qsizetype start = firstNonSpace(document);
    // read() calls this only after it found a non-blank byte, so start is not -1.
    if (document.at(start) == '[') {
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(document, &parseError);
        if (parseError.error != QJsonParseError::NoError) {
            *errorLine = lineAt(document, parseError.offset);
            *error = tr("not valid JSON: %1").arg(parseError.errorString());
            return false;
        }
        const QList<qsizetype> starts = arrayElementStarts(document);
        const QJsonArray array = json.array();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // QJsonArray keeps no positions, so the line comes from the starts found in the text;
            // value() falls back to the start of the array.
            const int line = lineAt(document, starts.value(i, start));
            if (!array.at(i).isObject()) {
                *errorLine = line;
                *error = tr("not a device (a JSON object)");
                return false;
            }
            Row row;
            if (!objectToRow(array.at(i).toObject(), line, &row, error)) {
                *errorLine = line;
                return false;
            }
            rows->append(row);
        }
        return true;
    }

    // JSON Lines: one object on each line.
    int line = 0;
    for (const QByteArray &lineText : document.split('\n')) {
        ++line;
        if (lineText.trimmed().isEmpty())
            continue;
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(lineText, &parseError);
        if (parseError.error != QJsonParseError::NoError || !json.isObject()) {
            *errorLine = line;
            *error = parseError.error != QJsonParseError::NoError
                         ? tr("not valid JSON: %1").arg(parseError.errorString())
                         : tr("not a device (a JSON object)");
            return false;
        }
        Row row;
        if (!objectToRow(json.object(), line, &row, error)) {
            *errorLine = line;
            return false;
        }
        rows->append(row);
    }
    return true;
}

bool RecordReader::splitCsv(const QString &text, CsvText form, QList<QStringList> *records, QList<int> *recordLines,
                            int *errorLine, QString *error, QChar separator)
{
    // RFC 4180: quoted fields hold commas and doubled quotes; a carriage
    // return only ends a line. A line feed alone ends one too: the file may
    // have passed a tool that changes line ends. A list as the writer writes
    // it holds no line break or other control character in a field (those
    // are escapes); a spreadsheet may put line breaks and tabs in a quoted cell.
    const bool cellsMayBreak = form == CsvText::Spreadsheet;
    QStringList fields;
    QString field;
    bool quoted = false;
    bool fieldWasQuoted = false;
    int line = 1;
    int recordStart = 1;
    int quoteLine = 0;
    const auto fail = [&](const QString &reason) {
        *errorLine = line;
        *error = reason;
        return false;
    };
    const auto endRecord = [&] {
        fields.append(field);
        const bool blank = fields.size() == 1 && fields.first().isEmpty() && !fieldWasQuoted;
        // A blank line holds no record; the list's writer writes none.
        if (blank && form == CsvText::List)
            return false;
        if (!blank) {
            records->append(fields);
            recordLines->append(recordStart);
        }
        fields.clear();
        field.clear();
        fieldWasQuoted = false;
        return true;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' && !quoted) {
            if (i + 1 == text.size() || text.at(i + 1) != u'\n')
                return fail(tr("a carriage return without a line feed"));
            continue;
        }
        if (c == u'\n' && !quoted) {
            if (!endRecord())
                return fail(tr("a blank line"));
            recordStart = ++line;
            continue;
        }
        if (quoted && cellsMayBreak && (c == u'\n' || c == u'\r' || c == u'\t')) {
            if (c == u'\n')
                ++line;
            field += c;
            continue;
        }
        if (RecordWriter::shownAsEscape(c.unicode())) {
            if (c == u'\r' || c == u'\n')
                return fail(tr("a line break inside a quoted field"));
            return fail(tr("a control character (%1) written as itself rather than as an escape")
                            .arg(RecordWriter::visibleText(QString(c))));
        }
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            if (!field.isEmpty() || fieldWasQuoted)
                return fail(tr("a quotation mark inside an unquoted field"));
            quoted = true;
            fieldWasQuoted = true;
            quoteLine = line;
        } else if (c == separator) {
            fields.append(field);
            field.clear();
            fieldWasQuoted = false;
        } else if (fieldWasQuoted) {
            return fail(tr("text after a quoted field"));
        } else {
            field += c;
        }
    }
    if (quoted) {
        *errorLine = quoteLine;
        *error = tr("a quoted field that never ends");
        return false;
    }
    if (!field.isEmpty() || !fields.isEmpty() || fieldWasQuoted)
        endRecord();  // not blank
    return true;
}

bool RecordReader::readCsv(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error)
{
    QList<QStringList> records;
    QList<int> recordLines;
    if (!splitCsv(QString::fromUtf8(document), CsvText::List, &records, &recordLines, errorLine, error))
        return false;
    if (records.isEmpty())
        return true;

    const QStringList header = records.first();
    QHash<QString, qsizetype> column;
    for (qsizetype i = 0; i < header.size(); ++i) {
        if (column.contains(header.at(i))) {
            *errorLine = recordLines.first();
            *error = tr("the header names the column \"%1\" twice").arg(RecordWriter::visibleText(header.at(i)));
            return false;
        }
        column.insert(header.at(i), i);
    }
    for (const QString &name : requiredFields) {
        if (!column.contains(name)) {
            *errorLine = recordLines.first();
            *error = tr("not a device list: the header has no \"%1\" column").arg(name);
            return false;
        }
    }
    for (qsizetype r = 1; r < records.size(); ++r) {
        const QStringList &values = records.at(r);
        const int recordLine = recordLines.at(r);
        if (values.size() != header.size()) {
            *errorLine = recordLine;
            *error = tr("%1 fields where the header has %2").arg(values.size()).arg(header.size());
            return false;
        }
        for (const QString &mark : markFields) {
            const QString value = values.value(column.value(mark, -1));
            if (!value.isEmpty() && value != markOn) {
                *errorLine = recordLine;
                *error = tr("\"%1\" where the \"%2\" column holds \"yes\" or nothing")
                             .arg(RecordWriter::visibleText(value), mark);
                return false;
            }
        }
        QStringList texts;
        for (const QString &value : values) {
            QString text;
            if (!fromCsvText(value, &text, error)) {
                *errorLine = recordLine;
                return false;
            }
            texts.append(text);
        }
        const auto field = [&](const QString &name, QString *value) {
            const auto it = column.constFind(name);
            if (it == column.cend())
                return false;
            *value = texts.at(it.value());
            return true;
        };
        Row row;
        row.line = recordLine;
        if (!toRecord(field, &row.record, error)) {
            *errorLine = recordLine;
            return false;
        }
        rows->append(row);
    }
    return true;
}
