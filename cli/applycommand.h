#pragma once

#include "addressplan.h"
#include "clirequest.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>

class BaseDeviceWorker;
class QTimer;
class SearchLoop;
class SetupCommand;

// apply: a search, the plan's checks, then every planned device written as
// set writes it, one after another, and optionally searched for at its new
// address; one table or one JSON line per plan row at the end.
class ApplyCommand : public QObject
{
    Q_OBJECT

public:
    // Reads the plan before anything is sent; false with the line a person
    // reads ("FILE:LINE: reason") for a plan that cannot be read or is malformed.
    static bool readPlan(const QString &file, QList<AddressPlan::Row> *rows, QString *error);

    ApplyCommand(const CliRequest &request, const QList<AddressPlan::Row> &rows, QObject *parent = nullptr);

    void start();

public slots:
    // Ends after the device in progress; the rest are skipped.
    void interrupt();

signals:
    void finished(int exitStatus);

private:
    enum class Result { Planned, Refused, NotFound, Confirmed, Written, Failed, Skipped };
    struct Outcome
    {
        AddressPlan::Checked checked;
        Result result = Result::Skipped;
        QString error;
        bool verified = false;
        // Where the device answers from where it was: heard in the verifying
        // round under way, and missed in a whole round since its write (of
        // the check or of a later OrvelDevs write's look at its address).
        bool heardThisRound = false;
        bool wentSilent = false;
    };

    QList<BaseDeviceWorker *> searchWorkers();
    void onSearchEnded();
    void applyNext();
    void onDeviceDone(int exitStatus, const QString &line);
    void startVerify();
    void probeAgain();
    void onVerifyReply(const BaseDeviceInfo &reply);
    void noteHeard(const BaseDeviceInfo &reply);
    void onLaterLook(const QList<BaseDeviceInfo> &replies);
    void endVerify();
    bool allVerified() const;
    bool isWritten(qsizetype row) const;
    void finish(int exitStatus);
    void printTable() const;
    void printJson() const;
    static QString resultName(Result result);
    QString newText(qsizetype row) const;

    CliRequest request;
    QList<AddressPlan::Row> rows;
    QList<Outcome> outcomes;
    QList<BaseDeviceInfo> heard;
    QList<BaseDeviceWorker *> workers;
    SearchLoop *search = nullptr;
    QTimer *verifyTimer = nullptr;
    QTimer *progressTimer = nullptr;
    QElapsedTimer verifyClock;
    QPointer<SetupCommand> current;
    qsizetype next = 0;  // the next row to write
    bool interrupted = false;
    bool verifying = false;
    bool done = false;
};
