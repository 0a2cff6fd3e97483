#pragma once

#include "linkconfig.h"

#include <QDialog>
#include <QString>

struct JsonData;

namespace Ui {
class OrvelDevsSetupDlg;
}

// Shows an OrvelDevs device's current network settings and takes new ones.
// Only checks the input; the controller reads config() when it is accepted.
class OrvelDevsSetupDlg : public QDialog
{
    Q_OBJECT

public:
    explicit OrvelDevsSetupDlg(QWidget *parent = nullptr);
    ~OrvelDevsSetupDlg() override;

    void setData(const JsonData &data);
    ConfigPtr config() const;

private:
    void acceptIfValid();

    // Where the device said it is; the settings go there even when the user
    // types a new address.
    QString currentAddress;
    Ui::OrvelDevsSetupDlg *ui = nullptr;
};
