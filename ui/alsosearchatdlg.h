#pragma once

#include <QDialog>
#include <QHostAddress>
#include <QList>
#include <QStringList>

class IpAddressEdit;
class QListWidget;
class QPushButton;

// The addresses each search also probes, besides the broadcast: a host or a
// directed broadcast behind a router. The address is typed in the same editor
// as a device's address, and refused as it refuses one.
class AlsoSearchAtDlg : public QDialog
{
    Q_OBJECT

public:
    explicit AlsoSearchAtDlg(const QStringList &addresses, QWidget *parent = nullptr);

    QStringList addresses() const;

    // The entries that are whole IPv4 addresses, as probes take them; the
    // others (a settings file edited by hand) are left out.
    static QList<QHostAddress> targets(const QStringList &entries);

public slots:
    void accept() override;

private:
    // Adds the typed address; false (the editor turns red) when it is not one.
    bool addTyped();
    void updateButtons();

    QListWidget *list = nullptr;
    IpAddressEdit *editor = nullptr;
    QPushButton *addButton = nullptr;
    QPushButton *removeButton = nullptr;
};
