#pragma once

#include "linkconfig.h"

#include <QDialog>

struct BaseDeviceInfo;

namespace Ui {
class TavikSetupDlg;
}

// New network settings for one Tavik device. Only checks the input; the
// controller reads config() when the dialog is accepted.
class TavikSetupDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TavikSetupDlg(QWidget *parent = nullptr);
    ~TavikSetupDlg() override;

    void setDeviceInfo(const BaseDeviceInfo &info);
    ConfigPtr config() const;

private:
    void acceptIfValid();

    Ui::TavikSetupDlg *ui = nullptr;
};
