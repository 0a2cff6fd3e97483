#pragma once

#include "basedeviceinfo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

// Reads back a list of found devices as RecordWriter writes it: CSV with its
// header, JSON Lines (skelvo-cli scan --format json) or one JSON array (the
// window's export). A CSV field reads back as the device's text, as JSON
// carries it: escapes such as \x1b and \u202e become their characters, a
// doubled backslash one backslash, and the apostrophe in front of a formula
// comes off. A CSV that the writer cannot have written (a carriage return
// that ends no line, a raw control character, an escape it does not write,
// a row of another width) is refused with its line.
class RecordReader
{
    Q_DECLARE_TR_FUNCTIONS(RecordReader)

public:
    struct Row
    {
        BaseDeviceInfo record;
        int line = 0;  // where the row or object begins, from 1
    };

    // False for a document of neither form or with a row that is not a
    // device, with the reason in *error and its line in *errorLine.
    static bool read(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error);

    // What a CSV field may hold: a list as RecordWriter writes it (no raw
    // control character), or a spreadsheet's cells (line breaks and tabs
    // inside quotes).
    enum class CsvText { List, Spreadsheet };
    // The records of an RFC 4180 text (no byte order mark), each with the
    // line it begins on, from 1; a blank line holds none. False with the
    // reason and its line for a text that is not CSV. Spreadsheets in
    // locales with a decimal comma separate their fields with semicolons.
    static bool splitCsv(const QString &text, CsvText form, QList<QStringList> *records, QList<int> *recordLines,
                         int *errorLine, QString *error, QChar separator = u',');

private:
    static bool readCsv(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error);
    static bool readJson(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error);
};
