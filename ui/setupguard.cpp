/*
 * Decides which devices are set up through their address, and words the two messages for a device
 * that is hard to reach that way. The functions keep no state: the caller finds the conflicting
 * devices or the missed networks and passes them in. Texts that come from devices are shown
 * literally, never as markup.
 */
#include "setupguard.h"

#include "addressconflicts.h"
#include "recordwriter.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>

namespace SetupGuard {

bool setsByAddress(const BaseDeviceInfo &device)
{
    return device.deviceType == DeviceType::OrvelDevs;
}

QMessageBox *refuse(QWidget *parent, const BaseDeviceInfo &device, const QList<BaseDeviceInfo> &others)
{
    const QString address = RecordWriter::visibleText(device.ipAddress);
    QString devices = QCoreApplication::translate("SetupGuard", "This device: %1").arg(AddressConflicts::describe(device));
    // Adds one line for each other device. Both values go into a single arg() call, which replaces
    // in one pass, so a %1 or %2 inside the address or a description is not taken for a place
    // marker.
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
    // Has to come before the lookup below, because the message box creates its informative label
    // when this text is set.
    box->setInformativeText(devices + QLatin1String("\n\n")
                            + QCoreApplication::translate(
                                "SetupGuard",
                                "Give the other devices new addresses first, then search again. Tavik devices are "
                                "set by serial number, so their settings stay available here."));
    // Device texts stay literal there too.
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    // The box is gone once closed, so a caller that keeps the returned pointer must not use it
    // after that.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return box;
}

// Expects at least one network, since the joined names stand in the middle of the sentence.
// Several are listed with commas between them.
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
