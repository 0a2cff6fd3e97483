#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// An RFC 4180 reader, written from the RFC rather than from the writer, to
// read back what the project writes: quoted fields may hold commas, quotes
// (doubled) and line breaks. Returns false on a malformed document.
namespace Csv {
bool read(const QByteArray &document, QList<QStringList> *rows);
}
