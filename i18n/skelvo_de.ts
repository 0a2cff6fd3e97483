<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>BaseDeviceController</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Finds network devices of the old and new binary protocols, Tavik and OrvelDevs on every IPv4 network
of this computer and lists them; Tavik and OrvelDevs devices can be given new network settings.
Every start broadcasts discovery probes on all network interfaces.</source>
        <translation>Findet Netzwerkgeräte des alten und des neuen Binärprotokolls, Tavik- und OrvelDevs-Geräte in jedem
IPv4-Netz dieses Computers und listet sie auf; Tavik- und OrvelDevs-Geräte erhalten auf Wunsch neue
Netzwerkeinstellungen. Jeder Start sendet Suchanfragen als Broadcast über alle Netzwerkschnittstellen.</translation>
    </message>
    <message>
        <source>Unexpected argument: %1</source>
        <translation>Unerwartetes Argument: %1</translation>
    </message>
    <message>
        <source>Run &quot;%1 --help&quot; to see the options.</source>
        <translation>„%1 --help“ zeigt die Optionen.</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Skelvo</source>
        <translation>Skelvo</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>Firmware version</source>
        <translation>Firmwareversion</translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Searching : %p%</source>
        <translation>Suche läuft: %p %</translation>
    </message>
    <message>
        <source>Device network settings</source>
        <translation>Netzwerkeinstellungen des Geräts</translation>
    </message>
    <message>
        <source>Stop search</source>
        <translation>Suche beenden</translation>
    </message>
    <message>
        <source>Start searching</source>
        <translation>Suche starten</translation>
    </message>
    <message>
        <source>Open in browser</source>
        <translation>Im Browser öffnen</translation>
    </message>
    <message>
        <source>Copy IP Address</source>
        <translation>IP-Adresse kopieren</translation>
    </message>
</context>
<context>
    <name>OrvelDevsController</name>
    <message>
        <source>Settings Applied</source>
        <translation>Einstellungen übernommen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Device parameters updated, status: %1.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Geräteparameter aktualisiert, Status: %1.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>Please wait for the device to reboot and for the new parameters to take effect.</source>
        <translation>Bitte warten Sie, bis das Gerät neu gestartet ist und die neuen Parameter wirksam werden.</translation>
    </message>
</context>
<context>
    <name>OrvelDevsSetupDlg</name>
    <message>
        <source>Local area connection properties</source>
        <translation>Eigenschaften der LAN-Verbindung</translation>
    </message>
    <message>
        <source>Obtain an IP address automatically</source>
        <translation>IP-Adresse automatisch beziehen</translation>
    </message>
    <message>
        <source>Use the following IP address</source>
        <translation>Folgende IP-Adresse verwenden</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Default gateway</source>
        <translation>Standardgateway</translation>
    </message>
</context>
<context>
    <name>OrvelDevsWorker</name>
    <message>
        <source>Connection error : </source>
        <translation>Verbindungsfehler: </translation>
    </message>
    <message>
        <source>Connection error:</source>
        <translation>Verbindungsfehler: </translation>
    </message>
    <message>
        <source>Invalid response from device (JSON parse error).</source>
        <translation>Ungültige Antwort des Geräts (JSON-Formatfehler).</translation>
    </message>
    <message>
        <source>Configuration error: %1</source>
        <translation>Konfigurationsfehler: %1</translation>
    </message>
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Device did not respond to parameter request.</source>
        <translation>Das Gerät hat auf die Abfrage der Parameter nicht geantwortet.</translation>
    </message>
    <message>
        <source>Device failed to respond to parameter changes.</source>
        <translation>Das Gerät hat auf die Änderung der Parameter nicht geantwortet.</translation>
    </message>
</context>
<context>
    <name>TavikController</name>
    <message>
        <source>Settings applied</source>
        <translation>Einstellungen übernommen</translation>
    </message>
    <message>
        <source>&lt;b&gt;Tavik parameters (S/N %1) updated successfully.&lt;/b&gt;</source>
        <translation>&lt;b&gt;Tavik-Parameter (S/N %1) erfolgreich aktualisiert.&lt;/b&gt;</translation>
    </message>
    <message>
        <source>The device must be rebooted for the changes to take effect.</source>
        <translation>Das Gerät muss neu gestartet werden, damit die Änderungen wirksam werden.</translation>
    </message>
</context>
<context>
    <name>TavikSetupDlg</name>
    <message>
        <source>Tavik connection settings</source>
        <translation>Tavik-Verbindungseinstellungen</translation>
    </message>
    <message>
        <source>Target device serial number</source>
        <translation>Seriennummer des Zielgeräts</translation>
    </message>
    <message>
        <source>Obtain an IP address automatically</source>
        <translation>IP-Adresse automatisch beziehen</translation>
    </message>
    <message>
        <source>Use the following IP address</source>
        <translation>Folgende IP-Adresse verwenden</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>Subnet mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Default gateway</source>
        <translation>Standardgateway</translation>
    </message>
</context>
</TS>
