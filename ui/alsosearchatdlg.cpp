/*
 * Lets the user edit a list of addresses as plain text and turns such a list into probe targets.
 * The list widget holds the only copy of the entries: the constructor fills it, the buttons change
 * it and addresses() reads it back. Both the Add button and OK put typed text through addTyped(),
 * so nothing enters from the editor without passing its validation. The static targets() needs no
 * dialog and works on any list of entries.
 */
#include "alsosearchatdlg.h"

#include "addressrules.h"
#include "ipaddressedit.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {
// What an empty editor returns.
const QString emptyEditor = QStringLiteral("...");
}

AlsoSearchAtDlg::AlsoSearchAtDlg(const QStringList &addresses, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("AlsoSearchAtDlg"));
    setWindowTitle(tr("Also search at"));

    auto *explanation = new QLabel(tr("Every search also sends its probes to these addresses: a device behind a "
                                      "router, or the directed broadcast of a network behind one, such as "
                                      "10.20.30.255."),
                                   this);
    explanation->setWordWrap(true);

    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("listAddresses"));
    list->setAccessibleName(tr("Addresses also searched"));
    list->addItems(addresses);

    editor = new IpAddressEdit(this);
    editor->setObjectName(QStringLiteral("editAddress"));
    editor->setAccessibleName(tr("Address to add"));
    auto *editorLabel = new QLabel(tr("&Address:"), this);
    // The label's shortcut needs a widget that takes typing, so its buddy is a line edit found
    // inside the editor.
    editorLabel->setBuddy(editor->findChild<QLineEdit *>());

    addButton = new QPushButton(tr("A&dd"), this);
    addButton->setObjectName(QStringLiteral("pushAdd"));
    removeButton = new QPushButton(tr("&Remove"), this);
    removeButton->setObjectName(QStringLiteral("pushRemove"));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);

    auto *layout = new QGridLayout(this);
    layout->addWidget(explanation, 0, 0, 1, 3);
    layout->addWidget(list, 1, 0, 1, 2);
    layout->addWidget(removeButton, 1, 2, Qt::AlignTop);
    layout->addWidget(editorLabel, 2, 0);
    layout->addWidget(editor, 2, 1);
    layout->addWidget(addButton, 2, 2);
    layout->addWidget(buttons, 3, 0, 1, 3);

    connect(addButton, &QPushButton::clicked, this, [this] { addTyped(); });
    connect(removeButton, &QPushButton::clicked, this, [this] {
        // Deleting an item also takes it out of the list; with no current row this deletes null,
        // which does nothing.
        delete list->currentItem();
        updateButtons();
    });
    connect(list, &QListWidget::currentRowChanged, this, &AlsoSearchAtDlg::updateButtons);
    connect(buttons, &QDialogButtonBox::accepted, this, &AlsoSearchAtDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &AlsoSearchAtDlg::reject);
    // The rows went in before the signal was connected, so the button's first state is set here.
    updateButtons();
}

// Reads the rows as they stand, even after Cancel, so a caller has to check the dialog's result
// before keeping them.
QStringList AlsoSearchAtDlg::addresses() const
{
    QStringList entries;
    for (int row = 0; row < list->count(); ++row)
        entries.append(list->item(row)->text());
    return entries;
}

QList<QHostAddress> AlsoSearchAtDlg::targets(const QStringList &entries)
{
    QList<QHostAddress> found;
    for (const QString &entry : entries) {
        quint32 value = 0;
        if (AddressRules::parseTyped(entry, &value) && !found.contains(QHostAddress(value)))
            found.append(QHostAddress(value));
    }
    return found;
}

void AlsoSearchAtDlg::accept()
{
    // An address typed but not added is meant to be kept.
    if (editor->text() != emptyEditor && !addTyped())
        return;
    QDialog::accept();
}

bool AlsoSearchAtDlg::addTyped()
{
    if (!editor->validate())
        return false;
    const QString address = AddressRules::editorText(editor->text());
    if (addresses().contains(address)) {
        // An address already listed is selected instead of added again, and still counts as
        // success, so OK can close the dialog.
        list->setCurrentRow(int(addresses().indexOf(address)));
    } else {
        list->addItem(address);
        list->setCurrentRow(list->count() - 1);
    }
    // Back to the empty text, so that a later OK does not take the same address for one still to
    // be added.
    editor->setText(emptyEditor);
    updateButtons();
    return true;
}

void AlsoSearchAtDlg::updateButtons()
{
    removeButton->setEnabled(list->currentItem() != nullptr);
}
