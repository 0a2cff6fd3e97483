#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include "simfamily.h"

// Methods of the configuration service, for scoping the service's faults.
enum RpcMethod : unsigned {
    RpcConfigGet = 1u,
    RpcConfigSet = 2u,
    RpcReboot = 4u,
    RpcOther = 8u,
    RpcAnyMethod = 15u,
};

// How a device misbehaves. Discovery faults shape its UDP replies; the rpc
// faults shape its configuration service and each may be scoped to methods.
struct Faults
{
    bool silent = false;
    bool garbage = false;
    int lateMs = 0;
    int firstAnswerLateMs = 0;  // old: the first answer alone
    bool split = false;
    int splitGapMs = 0;
    int lengthChange = 0;  // -1 one byte short, +1 one byte long
    bool badHeader = false;
    bool badChecksum = false;
    int flood = 0;
    int floodForMs = 0;  // garbage at full speed after the reply

    bool noRpc = false;
    unsigned rpcSilent = 0;
    unsigned rpcGarbage = 0;
    unsigned rpcLate = 0;
    int rpcLateMs = 0;
    unsigned rpcSplitMarkerFirst = 0;
    unsigned rpcSplitMarkerSecond = 0;
    int rpcSplitGapMs = 300;
    unsigned rpcError = 0;
    unsigned rpcErrorBare = 0;
    unsigned rpcFalse = 0;
    unsigned rpcIdSpace = 0;
    unsigned rpcReset = 0;
    unsigned rpcBig = 0;
    qint64 rpcBigBytes = 0;

    bool any() const;
    QString describe() const;
};

// Applies "fault1+fault2:arg+..." on top of faults; false with *error set on a bad item.
bool parseFaults(const QString &text, Faults *faults, QString *error);

// The settings a configurable device keeps in memory.
struct NetworkSettings
{
    int ipMode = 0;  // 1 automatic, 0 fixed
    QString address;
    QString netmask;
    QString gateway;
};

struct Device
{
    Family family = Family::Old;
    QHostAddress address;
    QByteArray name;         // UTF-8; old and orvel families
    QByteArray nameFirst;    // new and tavik families
    QByteArray nameSecond;
    QByteArray serial;       // UTF-8 text; old, new, tavik
    quint8 serialByte = 0;   // orvel
    QString firmware;        // as given, for the output
    quint16 firmwareHundredths = 0;  // old, new
    QByteArray firmwareText;         // tavik
    quint32 firmwareValue = 0;       // orvel
    quint8 firmwareFlag = 0;         // orvel
    QByteArray tavikField0;
    QByteArray tavikConfirmationEnd;  // after the serial number in a confirmation
    QByteArray mac;          // 6 bytes
    QHostAddress reportedAddress;    // orvel: inet_address in config.get, also served
    NetworkSettings settings;
    Faults faults;
    // Answers from the address of an earlier device of its family, as boxes
    // with one factory address do: broadcasts reach it, but what is sent to
    // the address (a probe, a connection) reaches the earlier device.
    bool sharesAddress = false;
    // orvel: after a reboot the device is silent for restartMs, then answers
    // from the address its settings hold; tavik: restartMs after a confirmed
    // set command it restarts by itself and answers from there at once.
    // -1: it does not restart (its address stays, whatever it is told).
    int restartMs = -1;
    // With automatic addressing a restart gives it this address; null: it keeps its own.
    QHostAddress automaticAddress;
    bool restarting = false;  // silent until it answers from its new address
};

struct Options
{
    QList<Device> devices;
    bool quiet = false;
    int paceCount = 0;  // 0: no pacing
    int paceMs = 0;
    bool control = false;  // commands on standard input
};

// Reads the command line (the program name first). Returns false with a
// message for the user in *error; *helpRequested for --help.
bool parseCommandLine(const QStringList &arguments, Options *options, bool *helpRequested, QString *error);
// A device added at run time (DEF as for --device), beside the existing ones.
bool parseAddedDevice(const QString &definition, const QList<Device> &existing, Device *device, QString *error);
// Applies "key=value,..." (any DEF key but family) to a device.
bool changeDevice(const QString &items, Device *device, QString *error);
// The options as the parser lists them, then the devices, faults and output.
QString helpText();
