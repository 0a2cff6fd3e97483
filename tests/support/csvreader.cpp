/*
 * Splits a UTF-8 document into rows of fields in one pass, one character at a time. Three flags
 * carry the state of the current field, and a comma or CRLF outside quotes closes it and resets
 * them.
 */
#include "csvreader.h"

namespace Csv {

bool read(const QByteArray &document, QList<QStringList> *rows)
{
    const QString text = QString::fromUtf8(document);
    // Rows finished before an error stay in the list, so check the result before using them.
    rows->clear();
    QStringList row;
    QString field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the current field was quoted and has closed
    bool fieldStarted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == u'"') {
                // A doubled quote stands for one: "a""b" reads as a"b.
                if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                    wasQuoted = true;
                }
            } else {
                field += c;
            }
            continue;
        }
        if (c == u'"') {
            if (fieldStarted)
                return false;  // a quote inside an unquoted field
            quoted = true;
            fieldStarted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
            fieldStarted = wasQuoted = false;
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            row.append(field);
            rows->append(row);
            row.clear();
            field.clear();
            fieldStarted = wasQuoted = false;
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            return false;  // a bare line break outside quotes
        } else {
            if (wasQuoted)
                return false;  // text after a closing quote
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        return false;
    // The last row may lack its CRLF. "a," gives two fields, the second empty; an empty document
    // gives no rows.
    if (fieldStarted || !row.isEmpty()) {
        row.append(field);
        rows->append(row);
    }
    return true;
}

} // namespace Csv
