#pragma once

#include "basedeviceworker.h"

#include <QHash>
#include <QString>

// Old binary discovery protocol: probe, first answer with the MAC address,
// detail request, detail answer with name, serial number and firmware.
class OldProtocolWorker : public BaseDeviceWorker
{
public:
    void processIncomingDatagram(const QNetworkDatagram &datagram) override;
    void Start() override;
    void SetNewParams(ConfigPtr config) override;

protected:
    // Keyed by the sender's dotted IPv4 address, so a detail answer finds the
    // MAC address its sender gave in the first answer of the same search.
    QHash<QString, BaseDeviceInfo> deviceTable;
};
