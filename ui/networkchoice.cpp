/*
 * Keeps the list of networks the user left out and turns it into the InterfaceChoice a search
 * uses, while the status line tells what is searched. The list is read from the settings once, on
 * construction; after that only an accepted dialog replaces it, saves it and emits changed().
 * searchStarted() has to run before searchEnded(), which reuses the names and the noNetwork flag
 * it stored.
 */
#include "networkchoice.h"

#include "networksdialog.h"
#include "settings.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>

namespace {
// The system names of the interfaces the user unchecked; absent: none.
const QString uncheckedKey = QStringLiteral("Networks/unchecked");
} // namespace

NetworkChoice::NetworkChoice(QBoxLayout *buttonPlace, QStatusBar *statusBar, QObject *parent)
    : QObject(parent)
{
    // A missing key reads as an empty list, so at first every network is searched.
    leftOut = Settings::instance()->value(uncheckedKey).toStringList();

    // Made without a parent: adding the button to the layout and the label to the status bar gives
    // each its owner.
    networksButton = new QPushButton(tr("&Networks…"));
    networksButton->setObjectName(QStringLiteral("pushNetworks"));
    networksButton->setToolTip(tr("Choose the networks to search"));
    buttonPlace->addWidget(networksButton);
    connect(networksButton, &QPushButton::clicked, this, &NetworkChoice::openDialog);

    statusText = new QLabel;
    statusText->setObjectName(QStringLiteral("labelNetworks"));
    // A long list of networks is cut rather than widening the window; the
    // tool tip holds it whole.
    statusText->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar->addWidget(statusText, 1);
}

InterfaceChoice NetworkChoice::choice() const
{
    return InterfaceChoice::allBut(leftOut);
}

void NetworkChoice::searchStarted()
{
    // Read anew at every start, so an adapter connected since the last search counts.
    const QList<UsableInterface> usable = InterfaceChoice::usableInterfaces();
    const QList<UsableInterface> chosen = choice().applied(usable);
    noNetwork = chosen.isEmpty();
    searchedNetworks = InterfaceChoice::describe(chosen);
    // Tested first, because with nothing usable `chosen` is empty too and the user would be told
    // that the networks are unchecked.
    if (usable.isEmpty()) {
        show(tr("No network to search: connect a cable or Wi-Fi, and check that the adapter has an IPv4 address."),
             tr("No network adapter is up with an IPv4 address. Check that a network cable is plugged in or "
                "Wi-Fi is connected, that the adapter is turned on, and that it has an address (from DHCP or "
                "set by hand); then search again."));
    } else if (chosen.isEmpty()) {
        show(tr("No network searched: every network is unchecked in Networks…"));
    } else {
        show(tr("Searching %1").arg(searchedNetworks));
    }
}

void NetworkChoice::searchEnded(qsizetype found)
{
    // The reason shown by searchStarted() stays on the line.
    if (noNetwork)
        return;
    const QString text = tr("Searched %1").arg(searchedNetworks);
#ifdef Q_OS_WIN
    // Windows lets a reply to a broadcast in for three seconds only, and a
    // dismissed firewall question leaves a block rule: a silent network is
    // often the firewall's doing.
    if (found == 0) {
        show(text, text + QLatin1String("\n\n")
                       + tr("No device answered. One possible cause is Windows Defender Firewall: unless a rule "
                            "allows Skelvo.exe, it drops replies that come late. The installers add that rule; "
                            "where Skelvo runs from the ZIP, an administrator adds it."));
        return;
    }
#else
    Q_UNUSED(found)
#endif
    show(text);
}

void NetworkChoice::openDialog()
{
    auto *dialog = new NetworksDialog(networksButton->window());
    dialog->setObjectName(QStringLiteral("networksDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setNetworks(InterfaceChoice::usableInterfaces(), leftOut);
    // Runs after openDialog() has returned, since open() does not block.
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QStringList chosen = dialog->leftOut();
        // An unchanged list is neither saved nor announced.
        if (chosen == leftOut)
            return;
        leftOut = chosen;
        if (leftOut.isEmpty())
            Settings::instance()->remove(uncheckedKey);
        else
            Settings::instance()->setValue(uncheckedKey, leftOut);
        // Comes last, so a slot that calls choice() already gets the new list.
        emit changed(choice());
    });
    dialog->open();
}

void NetworkChoice::show(const QString &text, const QString &detail)
{
    statusText->setText(text);
    statusText->setToolTip(detail.isEmpty() ? text : detail);
}
