#pragma once

#include "basedeviceinfo.h"
#include "basedeviceworker.h"
#include "logcapture.h"
#include "logger.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QString>
#include <QTest>

// A received datagram as the framework hands it to a decoder.
inline QNetworkDatagram datagramFrom(const QByteArray &payload, const QString &sender)
{
    QNetworkDatagram datagram(payload, QHostAddress(QStringLiteral("10.231.0.1")), 50123);
    datagram.setSender(QHostAddress(sender), 40321);
    return datagram;
}

inline void initProtocolTest()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
    qRegisterMetaType<BaseDeviceInfo>("BaseDeviceInfo");
}

inline const QString debugLevel = QStringLiteral(" DEBUG  ");

// The fields of a record a decoder reported, one comparison each so a
// mismatch names the field. Last step of its test: a failure ends the test.
inline void compareRecord(const BaseDeviceInfo &info, int deviceType, const QString &name, const QString &ip,
                          const QString &serial, const QString &firmware, const QString &mac)
{
    QCOMPARE(info.deviceType, deviceType);
    QCOMPARE(info.name, name);
    QCOMPARE(info.ipAddress, ip);
    QCOMPARE(info.serialNumber, serial);
    QCOMPARE(info.firmwareVersion, firmware);
    QCOMPARE(info.macAddress, mac);
}

// One datagram through a fresh worker of the family (through the base, as
// the framework calls it): exactly one record with these fields, and its
// "Found" line as the only log line.
template <typename Worker>
void checkDecoded(const QByteArray &payload, const QString &sender, int deviceType, const QString &name,
                  const QString &ip, const QString &serial, const QString &firmware, const QString &mac,
                  const QString &foundLine)
{
    Worker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    const LogCapture log;

    static_cast<BaseDeviceWorker &>(worker).processIncomingDatagram(datagramFrom(payload, sender));

    QCOMPARE(found.count(), 1);
    QCOMPARE(log.messages(debugLevel), QStringList{foundLine});
    compareRecord(found.at(0).at(0).value<BaseDeviceInfo>(), deviceType, name, ip, serial, firmware, mac);
}

// One datagram through a fresh worker of the family: no record, no log line.
template <typename Worker>
void checkDropped(const QByteArray &payload)
{
    Worker worker;
    QSignalSpy found(&worker, &BaseDeviceWorker::dataReady);
    const LogCapture log;

    static_cast<BaseDeviceWorker &>(worker).processIncomingDatagram(datagramFrom(payload, QStringLiteral("192.168.1.20")));

    QCOMPARE(found.count(), 0);
    QCOMPARE(log.messages(), QStringList());
}
