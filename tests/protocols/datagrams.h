#pragma once

#include "basedeviceinfo.h"
#include "logcapture.h"
#include "logger.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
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
