#pragma once

#include "basedeviceinfo.h"
#include "logcapture.h"
#include "logger.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QString>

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
