#pragma once

#include "basedeviceworker.h"

// New binary discovery protocol: one probe, one fixed-size answer per device
// that carries everything the record holds, its IP address included.
class NewProtocolWorker : public BaseDeviceWorker
{
public:
    void processIncomingDatagram(const QNetworkDatagram &datagram) override;
    void Start() override;
    void SetNewParams(ConfigPtr config) override;
};
