#pragma once

#include "interfacechoice.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QList>
#include <QString>

// What one command line asks for, checked before anything is sent.
struct CliRequest
{
    enum class Command { Help, Version, Scan, Watch, Compare, Get, SetTavik, SetOrvelDevs, Interfaces, Apply };
    enum class Format { Table, Json, Csv };

    Command command = Command::Help;

    // scan, watch
    int seconds = 0;
    QList<qint32> families;  // device-type codes in search order
    Format format = Format::Table;
    bool allReplies = false;
    QList<QHostAddress> targets;
    int missed = 0;  // watch: searches in a row without a device before it vanishes

    // compare
    QString oldFile;
    QString newFile;

    // scan, set tavik, interfaces: --interface as given, and what they name
    // on this system (InterfacesCommand::resolve, before anything is sent).
    QStringList interfaces;
    InterfaceChoice interfaceChoice;

    // get, set
    QString address;  // OrvelDevs device
    QString serialNumber;  // Tavik device
    // set orveldevs: the serial number the device at the address must have,
    // and whether to look who answers there before connecting.
    QString expectedSerial;
    // apply: the MAC address of the device its search found, when it has
    // one; another box answering there instead is not written.
    QString expectedMac;
    bool checkAddress = true;
    bool automatic = false;
    QString ipAddress;
    QString subnetMask;
    QString gateway;

    // apply: the plan file, and what to do with it
    QString planFile;
    bool dryRun = false;
    int verifySeconds = 0;  // 0: no verification

    QString logFile;  // empty: the program's own log
};

class CliParser
{
    Q_DECLARE_TR_FUNCTIONS(CliParser)

public:
    // False on bad usage, with a one-line reason in *error.
    static bool parse(const QStringList &arguments, CliRequest *request, QString *error);
    static QString helpText();
};
