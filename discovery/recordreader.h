#pragma once

#include "basedeviceinfo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>

// Reads back a list of found devices as RecordWriter writes it: CSV with its
// header, JSON Lines (skelvo-cli scan --format json) or one JSON array (the
// window's export). What the writer changed for safety stays as written (a
// control character shown as \x1b is read as those four characters), except
// the apostrophe put in front of a CSV field that a spreadsheet would run as
// a formula, which is taken off again.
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

private:
    static bool readCsv(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error);
    static bool readJson(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error);
};
