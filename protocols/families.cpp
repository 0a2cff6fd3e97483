/*
 * Holds the rows of the family table and the lookups over it. The lookups go through all() rather
 * than knownFamilies(), so they follow whichever table is linked, and the pointers they return
 * point into that list.
 */
#include "families.h"

#include "new/newprotocolworker.h"
#include "old/oldprotocolworker.h"
#include "orveldevs/orveldevsworker.h"
#include "tavik/tavikworker.h"

namespace Families {

namespace {

// Gives each worker class a plain function whose address fits Family::createWorker.
template <class Worker>
BaseDeviceWorker *create()
{
    return new Worker;
}

} // namespace

QList<Family> knownFamilies()
{
    return {
        {DeviceType::OldProtocol, QLatin1String("old"), &create<OldProtocolWorker>, true},
        {DeviceType::NewProtocol, QLatin1String("new"), &create<NewProtocolWorker>, true},
        {DeviceType::Tavik, QLatin1String("tavik"), &create<TavikWorker>, false},
        {DeviceType::OrvelDevs, QLatin1String("orveldevs"), &create<OrvelDevsWorker>, true},
    };
}

const Family *byCode(qint32 code)
{
    for (const Family &family : all()) {
        if (family.code == code)
            return &family;
    }
    return nullptr;
}

const Family *byName(const QString &name)
{
    for (const Family &family : all()) {
        if (family.name == name)
            return &family;
    }
    return nullptr;
}

qsizetype searchPosition(qint32 code)
{
    const Family *family = byCode(code);
    // Pointer distance from the first row: Tavik, the third, gives 2, and an unknown code gives 4
    // with these four rows.
    return family ? family - all().constData() : all().size();
}

} // namespace Families
