/*
 * Builds one check box per usable interface and turns the boxes back into a list of names left
 * out. The system name travels with each box as a property, because the label shows the readable
 * name instead. Names left out earlier that have no box are held in absentLeftOut and handed back
 * by leftOut(), so a network that is away for now stays unchecked.
 */
#include "networksdialog.h"
#include "ui_networksdialog.h"

#include "recordwriter.h"

#include <QCheckBox>
#include <QLabel>

namespace {
const char *const interfaceNameProperty = "interfaceName";
}

NetworksDialog::NetworksDialog(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::NetworksDialog)
{
    ui->setupUi(this);
}

NetworksDialog::~NetworksDialog()
{
    delete ui;
}

void NetworksDialog::setNetworks(const QList<UsableInterface> &usable, const QStringList &leftOut)
{
    // Deleting a box also takes it out of the layout, so a second call does not show the old ones
    // beside the new.
    qDeleteAll(boxes);
    boxes.clear();
    // Starts as the whole list and loses each name that gets a box. With a and b left out and a
    // and c usable, b remains; if the user then checks a and unchecks c, leftOut() returns b and
    // c.
    absentLeftOut = leftOut;
    QWidget *previous = nullptr;
    for (const UsableInterface &iface : usable) {
        QStringList addresses;
        for (const UsableInterface::Address &address : iface.addresses)
            addresses.append(QStringLiteral("%1/%2").arg(address.ip.toString()).arg(address.prefixLength));
        // A readable name is the user's to set: no character of it acts on the text.
        auto *box = new QCheckBox(tr("%1 (%2)").arg(RecordWriter::visibleText(iface.readableName),
                                                    addresses.join(QLatin1String(", "))),
                                  this);
        box->setToolTip(tr("Interface %1, type %2").arg(RecordWriter::visibleText(iface.name), iface.type));
        box->setProperty(interfaceNameProperty, iface.name);
        box->setChecked(!leftOut.contains(iface.name));
        absentLeftOut.removeAll(iface.name);
        ui->networkBoxes->addWidget(box);
        // In the order shown, before the buttons.
        setTabOrder(previous ? previous : ui->labelIntro, box);
        previous = box;
        boxes.append(box);
    }
    if (previous)
        setTabOrder(previous, ui->buttonBox);
    if (usable.isEmpty()) {
        auto *none = new QLabel(tr("No network to search: no network adapter is up with an IPv4 address."), this);
        none->setObjectName(QStringLiteral("labelNoNetwork"));
        none->setWordWrap(true);
        ui->networkBoxes->addWidget(none);
    } else {
        // There is a box here, as the loop appended one for each usable interface.
        boxes.first()->setFocus(Qt::OtherFocusReason);
    }
}

QStringList NetworksDialog::leftOut() const
{
    QStringList names = absentLeftOut;
    for (const QCheckBox *box : boxes) {
        if (!box->isChecked())
            names.append(box->property(interfaceNameProperty).toString());
    }
    // A fixed order lets the caller compare two lists directly, whatever order the boxes were in.
    names.sort();
    return names;
}
