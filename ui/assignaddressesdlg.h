#pragma once

#include "assignmentplan.h"
#include "basedeviceinfo.h"
#include "linkconfig.h"
#include "outsidenetworks.h"

#include <QDialog>
#include <QList>
#include <QPointer>

class DeviceManager;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class AssignAddressesDlg;
}

// New addresses for the selected devices in one step: the plan as a preview
// that follows every change of the inputs, the writes one device after
// another as each family's own setup writes, and the searches afterwards
// until each written device answers from its new address. Nothing waits on
// the network here: the writes run on the families' threads.
class AssignAddressesDlg : public QDialog
{
    Q_OBJECT

public:
    // `selected` in the list's order; `heard` every record of the list;
    // `networks` this computer's addresses.
    AssignAddressesDlg(const QList<BaseDeviceInfo> &selected, const QList<BaseDeviceInfo> &heard,
                       DeviceManager *manager, const QList<WorkstationNetwork> &networks, QWidget *parent = nullptr);
    ~AssignAddressesDlg() override;

    // What a row's write came to.
    enum class Outcome { None, Writing, Written, Failed, Skipped };
    // Whether the device answered from its new address afterwards.
    enum class Check { None, Waiting, Answers, NotHeard };

    struct Row
    {
        AssignmentPlan::Row plan;
        Outcome outcome = Outcome::None;
        QString error;
        Check check = Check::None;
        QString heardAt;
        QTreeWidgetItem *item = nullptr;
    };
    const QList<Row> &rows() const { return planned; }
    // The report as "Save report…" writes it.
    QByteArray report() const;
    void writeReport(const QString &path);

signals:
    // The window should start a search unless one is running; each search's
    // end asks for the next while the checking goes on.
    void searchWanted();

protected:
    void reject() override;

private:
    enum class Phase { Editing, Applying, Checking, Done };

    void proposeInputs();
    bool readInputs(AssignmentPlan::Input *input) const;
    void updatePreview();
    void showRow(const Row &row);
    QString stateText(const Row &row) const;

    void apply();
    void cancel();
    void writeNext();
    void onWriteEnded(quint64 request, bool written, const QString &text);
    void finishApplying();
    ConfigPtr configFor(const Row &row) const;

    void onDataReady(const BaseDeviceInfo &info);
    void onSearchEnded();
    void checkingTimeUp();
    bool checkingLeft() const;
    void endChecking();
    void saveReport();
    void showPhase();
    void fitToStates();
    static QString allInputsMissingText();

    Ui::AssignAddressesDlg *ui = nullptr;
    QPointer<DeviceManager> manager;
    QList<BaseDeviceInfo> selected;
    QList<BaseDeviceInfo> heard;
    QList<WorkstationNetwork> networks;
    QList<quint32> own;
    AssignmentPlan::Input input;
    QString missingInputs;  // what the user has still to type, as a row says it
    QList<Row> planned;

    Phase phase = Phase::Editing;
    QList<qsizetype> queue;
    qsizetype writing = -1;
    quint64 request = 0;
    bool cancelRequested = false;
    QTimer *checkingTimer = nullptr;
};
