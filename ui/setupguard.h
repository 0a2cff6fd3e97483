#pragma once

#include "basedeviceinfo.h"
#include "outsidenetworks.h"

#include <QList>
#include <QString>

class QMessageBox;
class QWidget;

// What the window says before and while setting up a device it may not reach
// safely: other devices at its address, or its address outside the
// computer's networks.
namespace SetupGuard {

// Whether the family writes its settings to an address (which, in conflict,
// reaches any of the devices there), not by serial number.
bool setsByAddress(const BaseDeviceInfo &device);

// The box that refuses the setup, open (non-blocking) over parent; it
// deletes itself on close.
QMessageBox *refuse(QWidget *parent, const BaseDeviceInfo &device, const QList<BaseDeviceInfo> &others);

// Before settings are written to `address` for the device (an OrvelDevs
// device is written at the address it reports): true when no other device of
// `there`, the devices heard at that address, would take the write. Else the
// box that refuses it is open over parent and nothing may be written.
bool mayWriteAt(QWidget *parent, const BaseDeviceInfo &device, const QString &address,
                const QList<BaseDeviceInfo> &there);

// The check of mayWriteAt without its box: why nothing may be written to
// `address`, or an empty text when the write may go. For writes that report
// their outcome in a list of their own.
QString writeRefusal(const BaseDeviceInfo &device, const QString &address, const QList<BaseDeviceInfo> &there);

// The sentence a failed setup adds: the networks the device lies outside.
QString unreachableNote(const QList<WorkstationNetwork> &missed);

} // namespace SetupGuard
