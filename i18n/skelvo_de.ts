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
    <name>CliParser</name>
    <message>
        <source>Search for N seconds (1 to 3600, default %1).</source>
        <translation>N Sekunden lang suchen (1 bis 3600, Vorgabe %1).</translation>
    </message>
    <message>
        <source>Search only this family: %1 (repeatable).</source>
        <translation>Nur diese Familie suchen: %1 (wiederholbar).</translation>
    </message>
    <message>
        <source>Output: table (default), json (one object per line) or csv.</source>
        <translation>Ausgabe: table (Vorgabe), json (ein Objekt pro Zeile) oder csv.</translation>
    </message>
    <message>
        <source>List every reply, not one line per device.</source>
        <translation>Jede Antwort auflisten, nicht eine Zeile pro Gerät.</translation>
    </message>
    <message>
        <source>Also probe this unicast or directed-broadcast address (repeatable).</source>
        <translation>Auch diese Unicast- oder gerichtete Broadcast-Adresse abfragen (wiederholbar).</translation>
    </message>
    <message>
        <source>set: obtain the address automatically.</source>
        <translation>set: die Adresse automatisch beziehen.</translation>
    </message>
    <message>
        <source>set: the fixed IP address.</source>
        <translation>set: die feste IP-Adresse.</translation>
    </message>
    <message>
        <source>set: the subnet mask.</source>
        <translation>set: die Subnetzmaske.</translation>
    </message>
    <message>
        <source>set: the default gateway.</source>
        <translation>set: das Standardgateway.</translation>
    </message>
    <message>
        <source>Write log lines to FILE instead of the program&apos;s log.</source>
        <translation>Protokollzeilen in FILE statt in das Protokoll des Programms schreiben.</translation>
    </message>
    <message>
        <source>Finds devices of every Skelvo family on every IPv4 network and sets up Tavik and OrvelDevs devices.

Commands:
  scan [--seconds N] [--family F]... [--format table|json|csv] [--all] [--target ADDRESS]...
      Search and list the devices found.
  get ADDRESS
      Print the network settings of the OrvelDevs device at ADDRESS as JSON.
  set tavik SERIAL (--automatic | --ip A --mask M --gateway G)
  set orveldevs ADDRESS (--automatic | --ip A --mask M --gateway G)
      Give a device new network settings.

Exit status: 0 success (scan: at least one device); 1 nothing found, no answer in time or no connection;
2 bad usage; 3 the device answered with an error; 4 no usable network interface; 130 interrupted.</source>
        <translation>Findet Geräte jeder Skelvo-Familie in jedem IPv4-Netz und stellt Tavik- und OrvelDevs-Geräte ein.

Befehle:
  scan [--seconds N] [--family F]... [--format table|json|csv] [--all] [--target ADDRESS]...
      Suchen und die gefundenen Geräte auflisten.
  get ADDRESS
      Die Netzwerkeinstellungen des OrvelDevs-Geräts unter ADDRESS als JSON ausgeben.
  set tavik SERIAL (--automatic | --ip A --mask M --gateway G)
  set orveldevs ADDRESS (--automatic | --ip A --mask M --gateway G)
      Einem Gerät neue Netzwerkeinstellungen geben.

Rückgabewert: 0 Erfolg (scan: mindestens ein Gerät); 1 nichts gefunden, keine Antwort in der Zeit oder keine Verbindung;
2 falscher Aufruf; 3 das Gerät antwortete mit einem Fehler; 4 keine nutzbare Netzwerkschnittstelle; 130 abgebrochen.</translation>
    </message>
    <message>
        <source>scan, get or set, and its arguments.</source>
        <translation>scan, get oder set und ihre Argumente.</translation>
    </message>
    <message>
        <source>--automatic and a fixed address exclude each other</source>
        <translation>--automatic und eine feste Adresse schließen sich aus</translation>
    </message>
    <message>
        <source>give --automatic, or all of --ip, --mask and --gateway</source>
        <translation>--automatic angeben oder alle von --ip, --mask und --gateway</translation>
    </message>
    <message>
        <source>not an IPv4 address: %1</source>
        <translation>keine IPv4-Adresse: %1</translation>
    </message>
    <message>
        <source>not a subnet mask (four numbers 0-255, ones then zeros): %1</source>
        <translation>keine Subnetzmaske (vier Zahlen 0-255, erst Einsen, dann Nullen): %1</translation>
    </message>
    <message>
        <source>no command given (scan, get or set); see --help</source>
        <translation>kein Befehl angegeben (scan, get oder set); siehe --help</translation>
    </message>
    <message>
        <source>--%1 does not belong to &quot;%2&quot;</source>
        <translation>--%1 gehört nicht zu „%2“</translation>
    </message>
    <message>
        <source>scan takes no arguments: %1</source>
        <translation>scan nimmt keine Argumente: %1</translation>
    </message>
    <message>
        <source>--seconds needs a whole number from 1 to %1: %2</source>
        <translation>--seconds braucht eine ganze Zahl von 1 bis %1: %2</translation>
    </message>
    <message>
        <source>unknown family: %1 (%2)</source>
        <translation>unbekannte Familie: %1 (%2)</translation>
    </message>
    <message>
        <source>unknown format: %1 (table, json or csv)</source>
        <translation>unbekanntes Format: %1 (table, json oder csv)</translation>
    </message>
    <message>
        <source>--target needs an IPv4 address: %1</source>
        <translation>--target braucht eine IPv4-Adresse: %1</translation>
    </message>
    <message>
        <source>usage: get ADDRESS</source>
        <translation>Aufruf: get ADDRESS</translation>
    </message>
    <message>
        <source>usage: set tavik SERIAL ... or set orveldevs ADDRESS ...</source>
        <translation>Aufruf: set tavik SERIAL ... oder set orveldevs ADDRESS ...</translation>
    </message>
    <message>
        <source>the serial number is empty</source>
        <translation>die Seriennummer ist leer</translation>
    </message>
    <message>
        <source>only tavik and orveldevs devices can be set up, not: %1</source>
        <translation>nur tavik- und orveldevs-Geräte lassen sich einstellen, nicht: %1</translation>
    </message>
    <message>
        <source>unknown command: %1 (scan, get or set)</source>
        <translation>unbekannter Befehl: %1 (scan, get oder set)</translation>
    </message>
    <message>
        <source>%1 or %2</source>
        <extracomment>The end of a list of names: &quot;old, new, tavik&quot; and &quot;orveldevs&quot;.</extracomment>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>a Tavik serial number is printable ASCII without a comma: %1</source>
        <translation>eine Tavik-Seriennummer besteht aus druckbaren ASCII-Zeichen ohne Komma: %1</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Finds network devices of every Skelvo family on every IPv4 network of this computer and lists them;
Tavik and OrvelDevs devices can be given new network settings.
Every start broadcasts discovery probes on all network interfaces.</source>
        <translation>Findet Netzwerkgeräte jeder Skelvo-Familie in jedem IPv4-Netz dieses Computers und listet sie auf;
Tavik- und OrvelDevs-Geräte erhalten auf Wunsch neue Netzwerkeinstellungen.
Jeder Start sendet Suchanfragen als Broadcast über alle Netzwerkschnittstellen.</translation>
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
    <name>IpAddressEdit</name>
    <message>
        <source>Subnet mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>IP address</source>
        <translation>IP-Adresse</translation>
    </message>
    <message>
        <source>%1, part %2 of %3</source>
        <translation>%1, Teil %2 von %3</translation>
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
    <message>
        <source>Filter</source>
        <translation>Filter</translation>
    </message>
    <message>
        <source>Show one row for each device instead of one for each reply</source>
        <translation>Eine Zeile je Gerät statt je Antwort zeigen</translation>
    </message>
    <message>
        <source>One row per device</source>
        <translation>Eine Zeile je Gerät</translation>
    </message>
    <message>
        <source>1 device</source>
        <translation>1 Gerät</translation>
    </message>
    <message>
        <source>%1 devices</source>
        <translation>%1 Geräte</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Filter by address, name, serial number, firmware or MAC (%1)</source>
        <translation>Nach Adresse, Name, Seriennummer, Firmware oder MAC filtern (%1)</translation>
    </message>
    <message>
        <source>Save list…</source>
        <translation>Liste speichern…</translation>
    </message>
    <message>
        <source>Devices found</source>
        <translation>Gefundene Geräte</translation>
    </message>
    <message>
        <source>Search progress</source>
        <translation>Suchfortschritt</translation>
    </message>
    <message>
        <source>Clear filter</source>
        <translation>Filter leeren</translation>
    </message>
    <message>
        <source>1 reply from this device</source>
        <translation>1 Antwort von diesem Gerät</translation>
    </message>
    <message>
        <source>%1 replies from this device</source>
        <translation>%1 Antworten von diesem Gerät</translation>
    </message>
    <message>
        <source>%1 of 1 device</source>
        <translation>%1 von 1 Gerät</translation>
    </message>
    <message>
        <source>%1 of %2 devices</source>
        <translation>%1 von %2 Geräten</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>JSON files (*.json)</source>
        <translation>JSON-Dateien (*.json)</translation>
    </message>
    <message>
        <source>Save list</source>
        <translation>Liste speichern</translation>
    </message>
    <message>
        <source>%1 saved to %2</source>
        <translation>%1 gespeichert in %2</translation>
    </message>
    <message>
        <source>The list could not be saved to %1.</source>
        <translation>Die Liste konnte nicht in %1 gespeichert werden.</translation>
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
    <message>
        <source>Success</source>
        <translation>Erfolg</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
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
        <source>Device did not respond to parameter request.</source>
        <translation>Das Gerät hat auf die Abfrage der Parameter nicht geantwortet.</translation>
    </message>
    <message>
        <source>Device failed to respond to parameter changes.</source>
        <translation>Das Gerät hat auf die Änderung der Parameter nicht geantwortet.</translation>
    </message>
</context>
<context>
    <name>ScanCommand</name>
    <message>
        <source>Searching: %1 s left, %2</source>
        <translation>Suche: noch %1 s, %2</translation>
    </message>
    <message>
        <source>1 device</source>
        <translation>1 Gerät</translation>
    </message>
    <message>
        <source>%1 devices</source>
        <translation>%1 Geräte</translation>
    </message>
    <message>
        <source>FAMILY</source>
        <translation>FAMILIE</translation>
    </message>
    <message>
        <source>IP ADDRESS</source>
        <translation>IP-ADRESSE</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>SERIAL</source>
        <translation>SERIENNUMMER</translation>
    </message>
    <message>
        <source>FIRMWARE</source>
        <translation>FIRMWARE</translation>
    </message>
    <message>
        <source>MAC ADDRESS</source>
        <translation>MAC-ADRESSE</translation>
    </message>
    <message>
        <source>LOCAL</source>
        <translation>LOKAL</translation>
    </message>
    <message>
        <source>1 reply</source>
        <translation>1 Antwort</translation>
    </message>
    <message>
        <source>%1 replies</source>
        <translation>%1 Antworten</translation>
    </message>
    <message>
        <source>%1 from %2.</source>
        <translation>%1 von %2.</translation>
    </message>
    <message>
        <source>%1 found.</source>
        <translation>%1 gefunden.</translation>
    </message>
    <message>
        <source>warning: the system limits the receive buffer to %1 bytes (%2 asked); replies of many devices answering at once may be lost. On Linux, raise net.core.rmem_max.</source>
        <translation>Warnung: Das System begrenzt den Empfangspuffer auf %1 Bytes (%2 angefordert); antworten viele Geräte zugleich, können Antworten verloren gehen. Unter Linux net.core.rmem_max erhöhen.</translation>
    </message>
</context>
<context>
    <name>SetupCommand</name>
    <message>
        <source>no usable network interface (an IPv4 address on an interface that is up)</source>
        <translation>keine nutzbare Netzwerkschnittstelle (eine IPv4-Adresse an einer aktiven Schnittstelle)</translation>
    </message>
    <message>
        <source>interrupted</source>
        <translation>abgebrochen</translation>
    </message>
    <message>
        <source>Tavik %1: settings applied; reboot the device for them to take effect.</source>
        <translation>Tavik %1: Einstellungen übernommen; das Gerät muss neu gestartet werden, damit sie wirksam werden.</translation>
    </message>
    <message>
        <source>Tavik %1: no confirmation within %2 s</source>
        <translation>Tavik %1: keine Bestätigung innerhalb von %2 s</translation>
    </message>
    <message>
        <source>%1: settings applied, status: %2; the device reboots.</source>
        <translation>%1: Einstellungen übernommen, Status: %2; das Gerät startet neu.</translation>
    </message>
    <message>
        <source>%1: settings not applied, status: %2</source>
        <translation>%1: Einstellungen nicht übernommen, Status: %2</translation>
    </message>
    <message>
        <source>%1: the connection closed before the device answered</source>
        <translation>%1: die Verbindung wurde geschlossen, bevor das Gerät antwortete</translation>
    </message>
    <message>
        <source>%1: the device answered another request</source>
        <translation>%1: das Gerät beantwortete eine andere Anfrage</translation>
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
