#pragma once

#include "basedevicecontroller.h"

#include <QSet>

class QTimer;

class TavikController : public BaseDeviceController
{
    Q_OBJECT

public:
    TavikController();

    int typeId() const override;
    void openSetupDialog(QWidget *parent, BaseDeviceInfo info) override;
    void writeQuietly(const BaseDeviceInfo &device, const ConfigPtr &config, quint64 request) override;

    // How long a device has to confirm a quiet write, as the console's set
    // command waits.
    static constexpr int confirmationMs = 5000;

public slots:
    void SettingsApplied(QString msg) override;

private:
    QTimer *confirmation = nullptr;
    QString quietSerial;
    // Quiet writes that ended without their confirmation: one that comes
    // later was told already, as an error, and opens no box.
    QSet<QString> overdue;
};
