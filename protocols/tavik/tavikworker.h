#pragma once

#include "basedeviceworker.h"

#include <QByteArray>
#include <QString>

// CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final xor.
quint16 crc16Arc(const QByteArray &bytes);

// The check a Tavik device expects next to its serial number: CRC-16/ARC over
// the serial's Latin-1 bytes followed by one zero byte.
quint16 serialCrc(const QString &serialNumber);

// The "INTS:" set command for one settings record.
QString tavikSetCommand(const TavikConfig &config);

// Tavik ASCII text protocol: "IDENTIFY?" finds devices, "INTS:" sets their
// network settings, "INTO:" confirms them.
class TavikWorker : public BaseDeviceWorker
{
public:
    void processIncomingDatagram(const QNetworkDatagram &datagram) override;
    void Start() override;
    void SetNewParams(ConfigPtr config) override;
};
