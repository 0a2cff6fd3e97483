#pragma once

#include "basedeviceinfo.h"

#include <QList>
#include <QString>

// New addresses for several devices at once: counted up from a first
// address, past every address that is taken, and the devices that cannot be
// given one with the reason.
namespace AssignmentPlan {

struct Input
{
    bool automatic = false;
    quint32 first = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
};

enum class Refusal {
    None,
    NoSettings,     // the old and the new binary families
    SharedAddress,  // an OrvelDevs device: its settings would reach whichever device answers first
    NetworkFull,    // the numbering has run past the end of the network
    SharedSerial,   // a Tavik device: another answering elsewhere has its serial number
};

struct Row
{
    BaseDeviceInfo device;
    QString newAddress;  // empty with automatic addressing or a refusal
    Refusal refusal = Refusal::None;
    QString twinAt;  // SharedSerial: where the other device answers
};

// One row per device of `selected`, in its order. `heard` is every record
// the search heard; `own` this computer's addresses.
QList<Row> plan(const QList<BaseDeviceInfo> &selected, const QList<BaseDeviceInfo> &heard,
                const QList<quint32> &own, const Input &input);

// Whether the family's settings can be written.
bool hasSettings(qint32 deviceType);

// The first address of the network of `address`/`mask`, from its first
// host on, that is none of the taken ones: nothing heard answers from it,
// it is none of `own`, not `gateway`; 0 when there is none.
quint32 firstFree(quint32 address, quint32 mask, const QList<BaseDeviceInfo> &heard, const QList<quint32> &own,
                  quint32 gateway = 0);

// The same device: family, serial number and MAC address.
bool sameDevice(const BaseDeviceInfo &a, const BaseDeviceInfo &b);

// The reason as the preview shows it.
QString refusalText(const Row &row);

} // namespace AssignmentPlan
