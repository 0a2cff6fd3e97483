/*
 * Keeps the user's extra search addresses as text, loaded from the settings at construction and
 * edited through a button and dialog. targets() converts the current list on every call, so an
 * accepted edit counts from the next call.
 */
#include "alsosearchat.h"

#include "alsosearchatdlg.h"
#include "settings.h"

#include <QPushButton>

namespace {
const QString alsoSearchAtKey = QStringLiteral("Search/alsoSearchAt");
}

AlsoSearchAt::AlsoSearchAt(QWidget *window)
    : QObject(window)
    , window(window)
{
    list = Settings::instance()->value(alsoSearchAtKey).toStringList();
    openButton = new QPushButton(tr("&Also search at…"), window);
    openButton->setObjectName(QStringLiteral("pushAlsoSearchAt"));
    openButton->setToolTip(tr("Addresses behind a router that every search also probes"));
    openButton->setAccessibleName(tr("Also search at"));
    connect(openButton, &QPushButton::clicked, this, &AlsoSearchAt::edit);
}

QList<QHostAddress> AlsoSearchAt::targets() const
{
    return AlsoSearchAtDlg::targets(list);
}

void AlsoSearchAt::edit()
{
    // open() returns at once, so the dialog lives on the heap and deletes itself on closing.
    // Cancelling changes neither list nor settings.
    auto *dialog = new AlsoSearchAtDlg(list, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        list = dialog->addresses();
        Settings::instance()->setValue(alsoSearchAtKey, list);
    });
    dialog->open();
}
