#pragma once

#include "basedeviceworker.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

// Old binary discovery protocol: probe, first answer with the MAC address,
// detail request, detail answer with name, serial number and firmware.
class OldProtocolWorker : public BaseDeviceWorker
{
public:
    void processIncomingDatagram(const QNetworkDatagram &datagram) override;
    void Start() override;
    void SetNewParams(ConfigPtr config) override;

protected:
    // Forgets the last search but for the addresses boxes shared in it.
    void beginSearch();

    // Keyed by the sender's dotted IPv4 address, so a detail answer finds the
    // MAC address its sender gave in the first answer of the same search.
    QHash<QString, BaseDeviceInfo> deviceTable;

private:
    // The MAC addresses of the first answers from each sender in this
    // search. Two or more: devices share the address, and a detail answer,
    // which carries no MAC address, cannot tell which of them sent it.
    QHash<QString, QStringList> macsBySender;
    QSet<QString> heardMacs;  // sender and MAC address
    // The texts of the detail answer that took a sender's only MAC address.
    QHash<QString, QString> detailTexts;
    // Senders where two boxes showed in this search, and in the last one: no
    // detail answer from them takes a MAC address.
    QSet<QString> shared;
    QSet<QString> sharedBefore;
    // Sender and MAC address of every box listed by its MAC address alone.
    QSet<QString> listedAlone;

    void listByMacAlone(const QString &sender, const QNetworkDatagram &datagram);
};
