/*
 * Decides whether a device's settings may be opened or written when its address could lead to
 * another device, and words the message when they may not. refuse() shows the conflict before the
 * settings open; writeRefusal() and mayWriteAt() both rest on refusalText() and differ in that the
 * first only returns the text and the second also shows it. The boxes open without blocking, so an
 * answer is returned while the message is still on screen.
 */
#include "setupguard.h"

#include "addressconflicts.h"
#include "addressrules.h"
#include "recordwriter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

namespace SetupGuard {

bool setsByAddress(const BaseDeviceInfo &device)
{
    return device.deviceType == DeviceType::OrvelDevs;
}

// Lists `others` just as it comes: unlike refusalText(), nothing here drops this device from it,
// so the caller passes the other devices only.
QMessageBox *refuse(QWidget *parent, const BaseDeviceInfo &device, const QList<BaseDeviceInfo> &others)
{
    const QString address = RecordWriter::visibleText(device.ipAddress);
    QString devices = QCoreApplication::translate("SetupGuard", "This device: %1").arg(AddressConflicts::describe(device));
    // Both texts go into one arg() call, so a "%1" inside a device's description is not taken for
    // a place marker.
    for (const BaseDeviceInfo &other : others)
        devices += QLatin1String("\n") + QCoreApplication::translate("SetupGuard", "Also at %1: %2")
                                             .arg(address, AddressConflicts::describe(other));

    auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("SetupGuard", "Address in conflict"),
                                QCoreApplication::translate("SetupGuard",
                                                            "Other devices answer from %1 too. This device's settings are not "
                                                            "opened: they would reach whichever device answers first.")
                                    .arg(address),
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("conflictRefusal"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(devices + QLatin1String("\n\n")
                            + QCoreApplication::translate(
                                "SetupGuard",
                                "Give the other devices new addresses first, then search again. Tavik devices are "
                                "set by serial number, so their settings stay available here."));
    // Device texts stay literal there too.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    // The box deletes itself when closed, so the caller must not keep the pointer beyond that.
    return box;
}

namespace {

// Why a write to `address` must not go, with the devices it would reach
// besides this one; an empty text when it may.
QString refusalText(const BaseDeviceInfo &device, const QString &address, const QList<BaseDeviceInfo> &there,
                    QString *devices)
{
    // Null when `address` is not an IPv4 address, which the tests below rely on.
    const QString canonical = AddressRules::canonical(address);
    // A device that reports no address cannot be written; the connection
    // says so itself.
    if (canonical == RecordWriter::withoutPadding(device.ipAddress) || address.isEmpty())
        return QString();
    // `there` may include this device itself. If the record is listed at .5 and the device reports
    // .9, with `there` holding this device and one more, `others` ends up with one entry and the
    // write is refused; with this device alone it stays empty and the write may go.
    QList<BaseDeviceInfo> others;
    for (const BaseDeviceInfo &other : there) {
        if (AddressConflicts::distinct(other, device))
            others.append(other);
    }
    // Both returns of an empty text come before `devices` is filled, so it keeps its old value
    // when the write may go.
    if (!canonical.isNull() && others.isEmpty())
        return QString();

    const QString reported = RecordWriter::visibleText(canonical.isNull() ? address : canonical);
    if (devices)
        *devices = QCoreApplication::translate("SetupGuard", "This device: %1").arg(AddressConflicts::describe(device));
    // An unreadable address is refused even with no other device there, and then `devices` names
    // this device only.
    if (canonical.isNull()) {
        return QCoreApplication::translate("SetupGuard",
                                           "The device reports \"%1\" as its address, which is not an IPv4 address. "
                                           "Its settings were not written.")
            .arg(reported);
    }
    if (devices) {
        for (const BaseDeviceInfo &other : std::as_const(others))
            *devices += QLatin1String("\n") + QCoreApplication::translate("SetupGuard", "Also at %1: %2")
                                                   .arg(reported, AddressConflicts::describe(other));
    }
    // A single arg() fills both places of %1.
    return QCoreApplication::translate("SetupGuard",
                                       "The device reports %1 as its address, and other devices answer from %1. "
                                       "Its settings were not written: they would reach whichever device answers "
                                       "first.")
        .arg(reported);
}

} // namespace

QString writeRefusal(const BaseDeviceInfo &device, const QString &address, const QList<BaseDeviceInfo> &there)
{
    return refusalText(device, address, there, nullptr);
}

// Returns true without showing anything when the write may go; on false the user is already being
// told, so the caller only has to stop.
bool mayWriteAt(QWidget *parent, const BaseDeviceInfo &device, const QString &address,
                const QList<BaseDeviceInfo> &there)
{
    QString devices;
    const QString text = refusalText(device, address, there, &devices);
    if (text.isEmpty())
        return true;
    auto *box = new QMessageBox(QMessageBox::Warning, QCoreApplication::translate("SetupGuard", "Address in conflict"),
                                text, QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("reportedAddressRefusal"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(devices);
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return false;
}

// Joins the networks into one sentence, so `missed` needs at least one entry for it to read
// properly.
QString unreachableNote(const QList<WorkstationNetwork> &missed)
{
    QStringList networks;
    for (const WorkstationNetwork &network : missed)
        networks << network.networkText();
    return QCoreApplication::translate("SetupGuard",
                                       "The device is not in this computer's network %1, so it cannot be reached until "
                                       "it has an address there.")
        .arg(networks.join(QLatin1String(", ")));
}

} // namespace SetupGuard
