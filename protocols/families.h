#pragma once

#include <QLatin1String>
#include <QList>
#include <QString>

class BaseDeviceWorker;

// The device families, one row each. Everything that lists, names or starts
// the families reads this table; a new family adds its folder and one row.
namespace Families {

struct Family
{
    qint32 code;  // DeviceType, stamped into every record of the family
    // In listings, CSV and JSON, and skelvo-cli's --family.
    QLatin1String name;
    // A worker without a parent or a thread; the caller owns it.
    BaseDeviceWorker *(*createWorker)();
    // Its devices serve a page at http://address/, so their rows open it.
    bool opensWebPage;
};

// In search order: the order a search starts the families and a listing
// shows them. Defined alone in familytable.cpp, so that a test can link a
// table of its own in its place.
const QList<Family> &all();

// The rows of the families this program knows, in search order: what all()
// holds.
QList<Family> knownFamilies();

// Null for a code or name of no family.
const Family *byCode(qint32 code);
const Family *byName(const QString &name);

// The place in search order; after every family for an unknown code.
qsizetype searchPosition(qint32 code);

} // namespace Families
