#pragma once

#include "interfacechoice.h"

#include <QDialog>
#include <QList>

class QCheckBox;

namespace Ui {
class NetworksDialog;
}

// One check box per network a search can use now; the caller reads
// leftOut() when the dialog is accepted.
class NetworksDialog : public QDialog
{
    Q_OBJECT

public:
    explicit NetworksDialog(QWidget *parent = nullptr);
    ~NetworksDialog() override;

    // The networks to show, and those left out so far (absent ones too).
    void setNetworks(const QList<UsableInterface> &usable, const QStringList &leftOut);
    // The unchecked networks, and those left out earlier that are not shown.
    QStringList leftOut() const;

private:
    Ui::NetworksDialog *ui = nullptr;
    QList<QCheckBox *> boxes;
    QStringList absentLeftOut;
};
