#pragma once

#include "basedeviceinfo.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

// New addresses for many devices at once: a plan of rows (family, serial
// number, new settings, optionally the MAC address), read from CSV, matched
// with the devices a search heard and checked as a whole before anything is
// sent. No console or window of its own, so both can use it.
class AddressPlan
{
    Q_DECLARE_TR_FUNCTIONS(AddressPlan)

public:
    struct Row
    {
        int line = 0;  // where the row begins in its file, from 1
        qint32 family = DeviceType::None;  // Tavik or OrvelDevs
        QString serial;  // as the plan gives it, trimmed
        QString mac;     // as the plan gives it; empty: any
        bool automatic = false;
        // Fixed settings in the one form everything after the check uses.
        QString ip;
        QString mask;
        QString gateway;
    };

    // Reads a plan: CSV with a header row, UTF-8 with or without a byte order
    // mark, columns found by name in any case and order. False for a
    // malformed plan, with the reason and its line.
    static bool read(const QByteArray &document, QList<Row> *rows, int *errorLine, QString *error);

    // What the checks make of one row.
    struct Checked
    {
        bool found = false;
        BaseDeviceInfo device;  // the heard device it names, when found
        QString refusal;        // why the row cannot be applied; empty: it can
        // Not found by a row that gives a MAC address: the MAC addresses
        // that devices of its family and serial number answered with.
        QStringList otherMacs;
    };
    // Matches every row with the heard replies and checks the plan as a
    // whole: two rows giving one address, an address another heard device
    // (or this computer) answers from, one device planned twice, an
    // OrvelDevs device whose address another device shares, a serial
    // number that several heard devices carry. A row whose device was not
    // heard is not refused for that; it is only not `found`.
    static QList<Checked> check(const QList<Row> &rows, const QList<BaseDeviceInfo> &heard,
                                const QStringList &ownAddresses = {});

    // Whether a reply comes from the device a row names: its family, its
    // serial number (OrvelDevs in any case, leading zeros optional) and, when
    // the row gives one, its MAC address.
    static bool names(const Row &row, const BaseDeviceInfo &reply);
    // Whether two replies are the same device: family, serial number and MAC address.
    static bool sameDevice(const BaseDeviceInfo &a, const BaseDeviceInfo &b);
    // A MAC address in any usual form as twelve upper-case hex digits, or
    // empty when it is not six bytes (or all zeros, which says nothing).
    static QString comparableMac(const QString &mac);
    static QString comparableSerial(qint32 family, const QString &serial);
};
