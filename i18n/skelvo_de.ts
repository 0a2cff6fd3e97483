<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddressConflicts</name>
    <message>
        <source>%1, serial number %2</source>
        <translation>%1, Seriennummer %2</translation>
    </message>
    <message>
        <source>%1, serial number %2, MAC address %3</source>
        <translation>%1, Seriennummer %2, MAC-Adresse %3</translation>
    </message>
    <message>
        <source>%1, serial number %2, MAC address %3, name %4, firmware %5</source>
        <translation>%1, Seriennummer %2, MAC-Adresse %3, Name %4, Firmware %5</translation>
    </message>
</context>
<context>
    <name>AddressPlan</name>
    <message>
        <source>unknown family %1 (tavik or orveldevs)</source>
        <translation>unbekannte Familie %1 (tavik oder orveldevs)</translation>
    </message>
    <message>
        <source>the serial number is empty</source>
        <translation>die Seriennummer ist leer</translation>
    </message>
    <message>
        <source>a Tavik serial number is printable ASCII without a comma: %1</source>
        <translation>eine Tavik-Seriennummer besteht aus druckbaren ASCII-Zeichen ohne Komma: %1</translation>
    </message>
    <message>
        <source>not a MAC address (six bytes in hex): %1</source>
        <translation>keine MAC-Adresse (sechs Bytes hexadezimal): %1</translation>
    </message>
    <message>
        <source>mask and gateway stay empty with automatic addressing</source>
        <translation>Maske und Gateway bleiben bei automatischer Adressvergabe leer</translation>
    </message>
    <message>
        <source>not an IPv4 address or &quot;automatic&quot;: %1</source>
        <translation>weder eine IPv4-Adresse noch „automatic“: %1</translation>
    </message>
    <message>
        <source>not a subnet mask (four numbers 0-255, ones then zeros): %1</source>
        <translation>keine Subnetzmaske (vier Zahlen 0-255, erst Einsen, dann Nullen): %1</translation>
    </message>
    <message>
        <source>the gateway is not an IPv4 address: %1</source>
        <translation>das Gateway ist keine IPv4-Adresse: %1</translation>
    </message>
    <message>
        <source>%1 is the network&apos;s own address or its broadcast address with mask %2</source>
        <translation>%1 ist mit der Maske %2 die Adresse des Netzes selbst oder seine Broadcast-Adresse</translation>
    </message>
    <message>
        <source>the gateway %1 is outside the network of %2 with mask %3</source>
        <translation>das Gateway %1 liegt außerhalb des Netzes von %2 mit der Maske %3</translation>
    </message>
    <message>
        <source>the plan is empty: it needs a header row and a row per device</source>
        <translation>der Plan ist leer: er braucht eine Kopfzeile und eine Zeile je Gerät</translation>
    </message>
    <message>
        <source>the header names the column &quot;%1&quot; twice</source>
        <translation>der Kopf nennt die Spalte „%1“ zweimal</translation>
    </message>
    <message>
        <source>the header has no &quot;%1&quot; column (family, serial, ip, mask, gateway; mac may follow)</source>
        <translation>der Kopf hat keine Spalte „%1“ (family, serial, ip, mask, gateway; mac darf folgen)</translation>
    </message>
    <message>
        <source>the plan has a header but no device</source>
        <translation>der Plan hat einen Kopf, aber kein Gerät</translation>
    </message>
    <message>
        <source>%1 fields where the header has %2</source>
        <translation>%1 Felder, wo der Kopf %2 hat</translation>
    </message>
    <message>
        <source>%1 devices carry this serial number: %2; give the row its MAC address</source>
        <translation>%1 Geräte tragen diese Seriennummer: %2; geben Sie der Zeile ihre MAC-Adresse</translation>
    </message>
    <message>
        <source>the device is planned twice: also on line %1</source>
        <translation>das Gerät ist zweimal geplant: auch in Zeile %1</translation>
    </message>
    <message>
        <source>line %1 gives %2 too</source>
        <translation>Zeile %1 vergibt %2 ebenfalls</translation>
    </message>
    <message>
        <source>%1 is this computer&apos;s own address</source>
        <translation>%1 ist eine Adresse dieses Computers</translation>
    </message>
    <message>
        <source>%1 answers from %2 already</source>
        <translation>%1 antwortet bereits unter %2</translation>
    </message>
    <message>
        <source>%1 devices answer from %2, its current address: %3; a connection there may reach another device</source>
        <translation>%1 Geräte antworten unter %2, seiner jetzigen Adresse: %3; eine Verbindung dorthin kann ein anderes Gerät erreichen</translation>
    </message>
    <message>
        <source>a Tavik device reports no MAC address; leave its mac cell empty</source>
        <translation>ein Tavik-Gerät meldet keine MAC-Adresse; lassen Sie seine Zelle mac leer</translation>
    </message>
    <message>
        <source>%1 devices carry this serial number: %2; a Tavik set command would reach all of them</source>
        <translation>%1 Geräte tragen diese Seriennummer: %2; ein Tavik-Setzbefehl erreichte sie alle</translation>
    </message>
</context>
<context>
    <name>AlsoSearchAt</name>
    <message>
        <source>&amp;Also search at…</source>
        <translation>&amp;Auch suchen unter…</translation>
    </message>
    <message>
        <source>Addresses behind a router that every search also probes</source>
        <translation>Adressen hinter einem Router, die jede Suche zusätzlich abfragt</translation>
    </message>
    <message>
        <source>Also search at</source>
        <translation>Auch suchen unter</translation>
    </message>
</context>
<context>
    <name>AlsoSearchAtDlg</name>
    <message>
        <source>Also search at</source>
        <translation>Auch suchen unter</translation>
    </message>
    <message>
        <source>Every search also sends its probes to these addresses: a device behind a router, or the directed broadcast of a network behind one, such as 10.20.30.255.</source>
        <translation>Jede Suche sendet ihre Anfragen auch an diese Adressen: ein Gerät hinter einem Router oder die Broadcast-Adresse eines Netzes dahinter, etwa 10.20.30.255.</translation>
    </message>
    <message>
        <source>Addresses also searched</source>
        <translation>Zusätzlich durchsuchte Adressen</translation>
    </message>
    <message>
        <source>Address to add</source>
        <translation>Hinzuzufügende Adresse</translation>
    </message>
    <message>
        <source>&amp;Address:</source>
        <translation>&amp;Adresse:</translation>
    </message>
    <message>
        <source>A&amp;dd</source>
        <translation>&amp;Hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation>&amp;Entfernen</translation>
    </message>
</context>
<context>
    <name>ApplyCommand</name>
    <message>
        <source>%1: cannot read the plan: %2</source>
        <translation>%1: der Plan kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1:%2: %3; nothing was sent</source>
        <extracomment>A malformed plan: &quot;plan.csv:4: not a subnet mask ...&quot;.</extracomment>
        <translation>%1:%2: %3; es wurde nichts gesendet</translation>
    </message>
    <message>
        <source>Searching: %1 s left</source>
        <translation>Suche: noch %1 s</translation>
    </message>
    <message>
        <source>Verifying: %1 of %2 answer from their new addresses, %3 s left</source>
        <translation>Prüfung: %1 von %2 antworten unter ihren neuen Adressen, noch %3 s</translation>
    </message>
    <message>
        <source>Applying: %1 of %2</source>
        <translation>Einstellen: %1 von %2</translation>
    </message>
    <message>
        <source>LINE</source>
        <translation>ZEILE</translation>
    </message>
    <message>
        <source>FAMILY</source>
        <translation>FAMILIE</translation>
    </message>
    <message>
        <source>SERIAL</source>
        <translation>SERIENNUMMER</translation>
    </message>
    <message>
        <source>MAC ADDRESS</source>
        <translation>MAC-ADRESSE</translation>
    </message>
    <message>
        <source>IP ADDRESS</source>
        <translation>IP-ADRESSE</translation>
    </message>
    <message>
        <source>NEW</source>
        <translation>NEU</translation>
    </message>
    <message>
        <source>RESULT</source>
        <translation>ERGEBNIS</translation>
    </message>
    <message>
        <source>VERIFIED</source>
        <translation>GEPRÜFT</translation>
    </message>
    <message>
        <source>NOTE</source>
        <translation>HINWEIS</translation>
    </message>
    <message>
        <source>yes</source>
        <translation>ja</translation>
    </message>
    <message>
        <source>no</source>
        <translation>nein</translation>
    </message>
    <message>
        <source>not heard in the search</source>
        <translation>bei der Suche nicht gehört</translation>
    </message>
    <message>
        <source>takes effect when the device restarts</source>
        <translation>wirkt, wenn das Gerät neu startet</translation>
    </message>
    <message>
        <source>the device restarts</source>
        <translation>das Gerät startet neu</translation>
    </message>
    <message>
        <source>Plan refused: %1 of %2 rows; nothing was sent.</source>
        <translation>Plan abgelehnt: %1 von %2 Zeilen; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Dry run: %1 of %2 rows found; nothing was sent.</source>
        <translation>Probelauf: %1 von %2 Zeilen gefunden; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>%1 of %2 rows applied</source>
        <translation>%1 von %2 Zeilen eingestellt</translation>
    </message>
    <message>
        <source>, %1 not found</source>
        <translation>, %1 nicht gefunden</translation>
    </message>
    <message>
        <source>, %1 failed</source>
        <translation>, %1 fehlgeschlagen</translation>
    </message>
    <message>
        <source>, %1 skipped</source>
        <translation>, %1 übersprungen</translation>
    </message>
    <message>
        <source>, %1 of %2 verified</source>
        <translation>, %1 von %2 bestätigt</translation>
    </message>
    <message>
        <source>heard only with another MAC address: %1</source>
        <translation>nur mit anderer MAC-Adresse gehört: %1</translation>
    </message>
</context>
<context>
    <name>AssignAddressesDlg</name>
    <message>
        <source>Assign addresses</source>
        <translation>Adressen zuweisen</translation>
    </message>
    <message>
        <source>Obtain an IP address automatically</source>
        <translation>IP-Adresse automatisch beziehen</translation>
    </message>
    <message>
        <source>Use addresses counted up from the first address</source>
        <translation>Adressen ab der ersten Adresse hochzählen</translation>
    </message>
    <message>
        <source>First address</source>
        <translation>Erste Adresse</translation>
    </message>
    <message>
        <source>Subnet mask</source>
        <translation>Subnetzmaske</translation>
    </message>
    <message>
        <source>Default gateway</source>
        <translation>Standardgateway</translation>
    </message>
    <message>
        <source>Devices and their new addresses</source>
        <translation>Geräte und ihre neuen Adressen</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Familie</translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>MAC address</source>
        <translation>MAC-Adresse</translation>
    </message>
    <message>
        <source>Current address</source>
        <translation>Aktuelle Adresse</translation>
    </message>
    <message>
        <source>New address</source>
        <translation>Neue Adresse</translation>
    </message>
    <message>
        <source>State</source>
        <translation>Zustand</translation>
    </message>
    <message>
        <source>Check afterwards for up to</source>
        <translation>Danach prüfen, höchstens</translation>
    </message>
    <message>
        <source>Seconds to check afterwards</source>
        <translation>Sekunden für die Prüfung danach</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Progress of the writes</source>
        <translation>Fortschritt des Schreibens</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>Anwenden</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>Save report…</source>
        <translation>Bericht speichern…</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>Not set: this family has no network settings</source>
        <translation>Nicht gesetzt: diese Familie hat keine Netzwerkeinstellungen</translation>
    </message>
    <message>
        <source>Not set: no free address left in the network</source>
        <translation>Nicht gesetzt: keine freie Adresse mehr im Netz</translation>
    </message>
    <message>
        <source>Network %1/%2</source>
        <translation>Netz %1/%2</translation>
    </message>
    <message>
        <source>Answers at %1</source>
        <translation>Antwortet unter %1</translation>
    </message>
    <message>
        <source>Not heard again</source>
        <translation>Nicht wieder gehört</translation>
    </message>
    <message>
        <source>Not heard at %1 yet: it takes the address when it restarts</source>
        <translation>Unter %1 noch nicht gehört: das Gerät übernimmt die Adresse beim Neustart</translation>
    </message>
    <message>
        <source>Not heard at %1</source>
        <translation>Unter %1 nicht gehört</translation>
    </message>
    <message>
        <source>Type the first address, mask and gateway</source>
        <translation>Erste Adresse, Maske und Gateway eingeben</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>Bereit</translation>
    </message>
    <message>
        <source>Writing…</source>
        <translation>Wird geschrieben…</translation>
    </message>
    <message>
        <source>Confirmed: takes effect when the device restarts</source>
        <translation>Bestätigt: wirkt nach dem Neustart des Geräts</translation>
    </message>
    <message>
        <source>Written: the device restarts</source>
        <translation>Geschrieben: das Gerät startet neu</translation>
    </message>
    <message>
        <source>Not written: cancelled</source>
        <translation>Nicht geschrieben: abgebrochen</translation>
    </message>
    <message>
        <source>Automatic</source>
        <translation>Automatisch</translation>
    </message>
    <message>
        <source>Writing %v of %m</source>
        <translation>Schreibe %v von %m</translation>
    </message>
    <message>
        <source>Stop checking</source>
        <translation>Prüfung beenden</translation>
    </message>
    <message>
        <source>Not written</source>
        <translation>Nicht geschrieben</translation>
    </message>
    <message>
        <source>Save report</source>
        <translation>Bericht speichern</translation>
    </message>
    <message>
        <source>CSV files (*.csv)</source>
        <translation>CSV-Dateien (*.csv)</translation>
    </message>
    <message>
        <source>The report could not be saved to %1.</source>
        <translation>Der Bericht konnte nicht unter %1 gespeichert werden.</translation>
    </message>
    <message>
        <source>Not set: other devices answer from %1 too</source>
        <translation>Nicht gesetzt: auch andere Geräte antworten von %1</translation>
    </message>
    <message>
        <source>Type the first address</source>
        <translation>Erste Adresse eingeben</translation>
    </message>
    <message>
        <source>Type the mask</source>
        <translation>Maske eingeben</translation>
    </message>
    <message>
        <source>Type the first address and mask</source>
        <translation>Erste Adresse und Maske eingeben</translation>
    </message>
    <message>
        <source>Type the gateway</source>
        <translation>Gateway eingeben</translation>
    </message>
    <message>
        <source>Type the first address and gateway</source>
        <translation>Erste Adresse und Gateway eingeben</translation>
    </message>
    <message>
        <source>Type the mask and gateway</source>
        <translation>Maske und Gateway eingeben</translation>
    </message>
    <message>
        <source>Not set: a Tavik device at %1 carries this serial number too, and would take the settings as well</source>
        <translation>Nicht gesetzt: ein Tavik-Gerät unter %1 trägt dieselbe Seriennummer und nähme die Einstellungen ebenfalls an</translation>
    </message>
</context>
<context>
    <name>BaseDeviceController</name>
    <message>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <source>This family has no network settings.</source>
        <translation>Diese Familie hat keine Netzwerkeinstellungen.</translation>
    </message>
</context>
<context>
    <name>CliParser</name>
    <message>
        <source>Search only this family: %1 (repeatable).</source>
        <translation>Nur diese Familie suchen: %1 (wiederholbar).</translation>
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
        <source>--%1 does not belong to &quot;%2&quot;</source>
        <translation>--%1 gehört nicht zu „%2“</translation>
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
        <source>%1 or %2</source>
        <extracomment>The end of a list of names: &quot;old, new, tavik&quot; and &quot;orveldevs&quot;.</extracomment>
        <translation>%1 oder %2</translation>
    </message>
    <message>
        <source>a Tavik serial number is printable ASCII without a comma: %1</source>
        <translation>eine Tavik-Seriennummer besteht aus druckbaren ASCII-Zeichen ohne Komma: %1</translation>
    </message>
    <message>
        <source>set orveldevs: only if the device at ADDRESS has serial number S.</source>
        <translation>set orveldevs: nur wenn das Gerät unter ADDRESS die Seriennummer S hat.</translation>
    </message>
    <message>
        <source>set orveldevs: connect without first looking which devices answer from ADDRESS. Where several share the address, the settings reach whichever answers the connection first, which may be the wrong device.</source>
        <translation>set orveldevs: verbinden, ohne vorher nachzusehen, welche Geräte unter ADDRESS antworten. Teilen sich mehrere die Adresse, erreichen die Einstellungen dasjenige, das die Verbindung zuerst annimmt – womöglich das falsche Gerät.</translation>
    </message>
    <message>
        <source>Output: table (default), json (one object per line) or csv (scan only).</source>
        <translation>Ausgabe: table (Vorgabe), json (ein Objekt pro Zeile) oder csv (nur scan).</translation>
    </message>
    <message>
        <source>watch: a device vanishes after K searches in a row without it (1 to %1, default %2).</source>
        <translation>watch: ein Gerät gilt als verschwunden nach K Suchen in Folge ohne es (1 bis %1, Vorgabe %2).</translation>
    </message>
    <message>
        <source>interfaces takes no arguments: %1</source>
        <translation>interfaces nimmt keine Argumente: %1</translation>
    </message>
    <message>
        <source>unknown format for interfaces: %1 (table or json)</source>
        <translation>unbekanntes Format für interfaces: %1 (table oder json)</translation>
    </message>
    <message>
        <source>--interface does not belong to &quot;set orveldevs&quot;</source>
        <translation>--interface gehört nicht zu &quot;set orveldevs&quot;</translation>
    </message>
    <message>
        <source>--serial needs the check that --no-check skips</source>
        <translation>--serial braucht die Prüfung, die --no-check auslässt</translation>
    </message>
    <message>
        <source>%1 takes no arguments: %2</source>
        <translation>%1 nimmt keine Argumente: %2</translation>
    </message>
    <message>
        <source>watch prints events as json or table, not csv</source>
        <translation>watch gibt Ereignisse als json oder table aus, nicht als csv</translation>
    </message>
    <message>
        <source>--missed needs a whole number from 1 to %1: %2</source>
        <translation>--missed braucht eine ganze Zahl von 1 bis %1: %2</translation>
    </message>
    <message>
        <source>usage: compare OLD NEW</source>
        <translation>Aufruf: compare OLD NEW</translation>
    </message>
    <message>
        <source>compare prints a table or json, not csv</source>
        <translation>compare gibt eine Tabelle oder json aus, nicht csv</translation>
    </message>
    <message>
        <source>Search for N seconds (1 to 3600, default %1; apply: %2).</source>
        <translation>N Sekunden lang suchen (1 bis 3600, Vorgabe %1; apply: %2).</translation>
    </message>
    <message>
        <source>scan, watch, set tavik, apply: search only through this network interface: its name, readable name or one of its addresses (repeatable).</source>
        <translation>scan, watch, set tavik, apply: nur über diese Netzwerkschnittstelle suchen: ihr Name, ihr lesbarer Name oder eine ihrer Adressen (wiederholbar).</translation>
    </message>
    <message>
        <source>apply: check the plan and print it; send nothing but the search&apos;s probes.</source>
        <translation>apply: den Plan prüfen und ausgeben; nichts senden außer den Anfragen der Suche.</translation>
    </message>
    <message>
        <source>apply: afterwards, search again for up to S seconds until every written device answers from its new address.</source>
        <translation>apply: danach bis zu S Sekunden lang wieder suchen, bis jedes eingestellte Gerät unter seiner neuen Adresse antwortet.</translation>
    </message>
    <message>
        <source>Finds devices of every Skelvo family on every IPv4 network and sets up Tavik and OrvelDevs devices.

Commands:
  scan [--seconds N] [--family F]... [--format table|json|csv] [--all] [--target ADDRESS]...
       [--interface NAME]...
      Search and list the devices found.
  watch [--seconds N] [--family F]... [--target ADDRESS]... [--missed K] [--format json|table]
        [--interface NAME]...
      Search again and again until interrupted; print each device that appears, changes or vanishes.
  compare OLD NEW [--format table|json]
      Compare two device lists (CSV or JSON from scan or the window&apos;s Save list).
  interfaces [--format table|json] [--interface NAME]...
      List the network interfaces a scan searches.
  get ADDRESS
      Print the network settings of the OrvelDevs device at ADDRESS as JSON.
  set tavik SERIAL (--automatic | --ip A --mask M --gateway G) [--interface NAME]...
  set orveldevs ADDRESS [--serial S | --no-check] (--automatic | --ip A --mask M --gateway G)
      Give a device new network settings. Before connecting, set orveldevs searches for 2 s for
      OrvelDevs devices at ADDRESS and refuses when more than one answers from it.
  apply PLAN [--dry-run] [--verify S] [--seconds N] [--format table|json] [--interface NAME]...
      Give many devices new network settings from a CSV plan with the columns family (tavik or
      orveldevs), serial, ip (an address or automatic), mask and gateway (empty with automatic), and
      optionally mac. Searches for N s (default 3), checks the whole plan, then writes one device
      after another as set does. Nothing is written when a row is refused: two rows with one
      address, an address another device answers from, a device planned twice, or an OrvelDevs
      device on an address it shares.

Exit status: 0 success (scan: at least one device; compare: no difference; apply: every row applied,
and verified with --verify); 1 nothing found, no answer in time or no connection (compare: the lists
differ; apply: a row not found, failed or not verified); 2 bad usage, an unreadable list or a malformed
plan; 3 the device answered with an error; 4 no usable network interface; 5 set orveldevs: more than one
device, or not the device with --serial, answers from ADDRESS (nothing was sent); apply: the checks
refused the plan (nothing was sent); 130 interrupted (apply: after the device in progress).</source>
        <translation>Findet Geräte jeder Skelvo-Familie in jedem IPv4-Netz und stellt Tavik- und OrvelDevs-Geräte ein.

Befehle:
  scan [--seconds N] [--family F]... [--format table|json|csv] [--all] [--target ADDRESS]...
       [--interface NAME]...
      Suchen und die gefundenen Geräte auflisten.
  watch [--seconds N] [--family F]... [--target ADDRESS]... [--missed K] [--format json|table]
        [--interface NAME]...
      Immer wieder suchen, bis abgebrochen; jedes Gerät melden, das erscheint, sich ändert oder verschwindet.
  compare OLD NEW [--format table|json]
      Zwei Gerätelisten vergleichen (CSV oder JSON von scan oder „Liste speichern“ des Fensters).
  interfaces [--format table|json] [--interface NAME]...
      Die Netzwerkschnittstellen auflisten, die ein scan durchsucht.
  get ADDRESS
      Die Netzwerkeinstellungen des OrvelDevs-Geräts unter ADDRESS als JSON ausgeben.
  set tavik SERIAL (--automatic | --ip A --mask M --gateway G) [--interface NAME]...
  set orveldevs ADDRESS [--serial S | --no-check] (--automatic | --ip A --mask M --gateway G)
      Einem Gerät neue Netzwerkeinstellungen geben. Vor dem Verbinden sucht set orveldevs 2 s lang nach
      OrvelDevs-Geräten unter ADDRESS und verweigert, wenn mehr als eines dort antwortet.
  apply PLAN [--dry-run] [--verify S] [--seconds N] [--format table|json] [--interface NAME]...
      Vielen Geräten neue Netzwerkeinstellungen aus einem CSV-Plan geben, mit den Spalten family (tavik
      oder orveldevs), serial, ip (eine Adresse oder automatic), mask und gateway (leer bei automatic) und
      wahlweise mac. Sucht N s lang (Vorgabe 3), prüft den ganzen Plan und stellt dann ein Gerät nach dem
      anderen ein, wie set es tut. Es wird nichts eingestellt, wenn eine Zeile abgelehnt wird: zwei Zeilen
      mit einer Adresse, eine Adresse, unter der ein anderes Gerät antwortet, ein zweimal geplantes Gerät
      oder ein OrvelDevs-Gerät auf einer Adresse, die es teilt.

Rückgabewert: 0 Erfolg (scan: mindestens ein Gerät; compare: kein Unterschied; apply: jede Zeile
eingestellt, mit --verify auch bestätigt); 1 nichts gefunden, keine Antwort in der Zeit oder keine
Verbindung (compare: die Listen unterscheiden sich; apply: eine Zeile nicht gefunden, fehlgeschlagen oder
nicht bestätigt); 2 falscher Aufruf, eine unlesbare Liste oder ein fehlerhafter Plan; 3 das Gerät
antwortete mit einem Fehler; 4 keine nutzbare Netzwerkschnittstelle; 5 set orveldevs: mehr als ein Gerät
oder nicht das Gerät von --serial antwortet unter ADDRESS (es wurde nichts gesendet); apply: die Prüfung
hat den Plan abgelehnt (es wurde nichts gesendet); 130 abgebrochen (apply: nach dem Gerät in Arbeit).</translation>
    </message>
    <message>
        <source>scan, watch, compare, interfaces, get, set or apply, and its arguments.</source>
        <translation>scan, watch, compare, interfaces, get, set oder apply und ihre Argumente.</translation>
    </message>
    <message>
        <source>no command given (scan, watch, compare, interfaces, get, set or apply); see --help</source>
        <translation>kein Befehl angegeben (scan, watch, compare, interfaces, get, set oder apply); siehe --help</translation>
    </message>
    <message>
        <source>usage: apply PLAN [--dry-run] [--verify S]</source>
        <translation>Aufruf: apply PLAN [--dry-run] [--verify S]</translation>
    </message>
    <message>
        <source>unknown format for apply: %1 (table or json)</source>
        <translation>unbekanntes Format für apply: %1 (table oder json)</translation>
    </message>
    <message>
        <source>--verify has nothing to verify after --dry-run</source>
        <translation>--verify hat nach --dry-run nichts zu prüfen</translation>
    </message>
    <message>
        <source>--verify needs a whole number of seconds from 1 to %1: %2</source>
        <translation>--verify braucht eine ganze Zahl Sekunden von 1 bis %1: %2</translation>
    </message>
    <message>
        <source>unknown command: %1 (scan, watch, compare, interfaces, get, set or apply)</source>
        <translation>unbekannter Befehl: %1 (scan, watch, compare, interfaces, get, set oder apply)</translation>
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
    <name>CompareCommand</name>
    <message>
        <source>%1: cannot read: %2</source>
        <translation>%1: nicht lesbar: %2</translation>
    </message>
    <message>
        <source>%1:%2: %3</source>
        <translation>%1:%2: %3</translation>
    </message>
    <message>
        <source>added</source>
        <translation>neu</translation>
    </message>
    <message>
        <source>removed</source>
        <translation>entfernt</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>%1 %2 -&gt; %3</source>
        <translation>%1 %2 -&gt; %3</translation>
    </message>
    <message>
        <source>No differences.</source>
        <translation>Keine Unterschiede.</translation>
    </message>
    <message>
        <source>CHANGE</source>
        <translation>ÄNDERUNG</translation>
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
        <source>NAME, SERIAL, FIRMWARE, MAC ADDRESS</source>
        <translation>NAME, SERIENNUMMER, FIRMWARE, MAC-ADRESSE</translation>
    </message>
    <message>
        <source>%1 added, %2 removed, %3 changed.</source>
        <translation>%1 neu, %2 entfernt, %3 geändert.</translation>
    </message>
</context>
<context>
    <name>DeviceManager</name>
    <message>
        <source>This family has no network settings.</source>
        <translation>Diese Familie hat keine Netzwerkeinstellungen.</translation>
    </message>
</context>
<context>
    <name>InterfacesCommand</name>
    <message>
        <source>no such network interface: %1 (skelvo-cli interfaces lists them)</source>
        <translation>keine solche Netzwerkschnittstelle: %1 (skelvo-cli interfaces listet sie auf)</translation>
    </message>
    <message>
        <source>warning: network interface %1 is not searched: it is down, a loopback or has no IPv4 address</source>
        <translation>Warnung: Netzwerkschnittstelle %1 wird nicht durchsucht: sie ist inaktiv, eine Loopback-Schnittstelle oder hat keine IPv4-Adresse</translation>
    </message>
    <message>
        <source>none of the chosen network interfaces is usable (up, not a loopback, with an IPv4 address)</source>
        <translation>keine der gewählten Netzwerkschnittstellen ist nutzbar (aktiv, keine Loopback-Schnittstelle, mit IPv4-Adresse)</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>READABLE NAME</source>
        <translation>LESBARER NAME</translation>
    </message>
    <message>
        <source>TYPE</source>
        <translation>TYP</translation>
    </message>
    <message>
        <source>IPV4 ADDRESSES</source>
        <translation>IPV4-ADRESSEN</translation>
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
    <message>
        <source>Address conflict: these devices answer from %1 too:</source>
        <translation>Adresskonflikt: Diese Geräte antworten ebenfalls unter %1:</translation>
    </message>
    <message>
        <source>%1 (heard through %2)</source>
        <translation>%1 (empfangen über %2)</translation>
    </message>
    <message>
        <source>Not in this computer&apos;s network %1.</source>
        <translation>Nicht im Netz %1 dieses Computers.</translation>
    </message>
    <message>
        <source>Not in this computer&apos;s networks %1.</source>
        <translation>Nicht in den Netzen %1 dieses Computers.</translation>
    </message>
    <message>
        <source>Its setup works by broadcast: give it an address in the network from here.</source>
        <translation>Seine Einrichtung läuft per Broadcast: Geben Sie ihm von hier aus eine Adresse im Netz.</translation>
    </message>
    <message>
        <source>Its web page and its setup are out of reach until it has an address in the network: reset it to obtain one automatically, or give this computer an address in the device&apos;s network for a while.</source>
        <translation>Seine Webseite und seine Einrichtung sind unerreichbar, bis es eine Adresse im Netz hat: Setzen Sie es zurück, damit es eine automatisch bezieht, oder geben Sie diesem Computer vorübergehend eine Adresse im Netz des Geräts.</translation>
    </message>
    <message>
        <source>Its web page is out of reach until it has an address in the network: give this computer an address in the device&apos;s network for a while.</source>
        <translation>Seine Webseite ist unerreichbar, bis es eine Adresse im Netz hat: Geben Sie diesem Computer vorübergehend eine Adresse im Netz des Geräts.</translation>
    </message>
    <message>
        <source>%1, 1 address conflict</source>
        <extracomment>&quot;28 devices, 2 address conflicts&quot;</extracomment>
        <translation>%1, 1 Adresskonflikt</translation>
    </message>
    <message>
        <source>%1, %2 address conflicts</source>
        <translation>%1, %2 Adresskonflikte</translation>
    </message>
    <message>
        <source>Search again and again: new devices are marked until selected, devices no longer heard are greyed</source>
        <translation>Immer wieder suchen: neue Geräte bleiben markiert, bis sie ausgewählt werden, nicht mehr gehörte werden grau</translation>
    </message>
    <message>
        <source>Keep searching</source>
        <translation>Weiter suchen</translation>
    </message>
    <message>
        <source>New: first heard at %1</source>
        <translation>Neu: zuerst gehört um %1</translation>
    </message>
    <message>
        <source>Not heard since %1</source>
        <translation>Nicht gehört seit %1</translation>
    </message>
    <message>
        <source>, %1 new</source>
        <translation>, %1 neu</translation>
    </message>
    <message>
        <source>, %1 not heard since %2</source>
        <translation>, %1 nicht gehört seit %2</translation>
    </message>
    <message>
        <source>Family</source>
        <translation>Familie</translation>
    </message>
    <message>
        <source>Assign addresses…</source>
        <translation>Adressen zuweisen…</translation>
    </message>
    <message>
        <source>Old protocol</source>
        <translation>Altes Protokoll</translation>
    </message>
    <message>
        <source>New protocol</source>
        <translation>Neues Protokoll</translation>
    </message>
</context>
<context>
    <name>NetworkChoice</name>
    <message>
        <source>&amp;Networks…</source>
        <translation>&amp;Netzwerke…</translation>
    </message>
    <message>
        <source>Choose the networks to search</source>
        <translation>Die zu durchsuchenden Netzwerke wählen</translation>
    </message>
    <message>
        <source>No network to search: connect a cable or Wi-Fi, and check that the adapter has an IPv4 address.</source>
        <translation>Kein Netzwerk zum Durchsuchen: Kabel oder WLAN verbinden und prüfen, ob der Adapter eine IPv4-Adresse hat.</translation>
    </message>
    <message>
        <source>No network adapter is up with an IPv4 address. Check that a network cable is plugged in or Wi-Fi is connected, that the adapter is turned on, and that it has an address (from DHCP or set by hand); then search again.</source>
        <translation>Kein Netzwerkadapter ist aktiv und hat eine IPv4-Adresse. Prüfen Sie, ob ein Netzwerkkabel eingesteckt oder das WLAN verbunden ist, ob der Adapter eingeschaltet ist und ob er eine Adresse hat (per DHCP oder von Hand); dann erneut suchen.</translation>
    </message>
    <message>
        <source>No network searched: every network is unchecked in Networks…</source>
        <translation>Kein Netzwerk durchsucht: Alle Netzwerke sind unter Netzwerke… abgewählt</translation>
    </message>
    <message>
        <source>Searching %1</source>
        <translation>Durchsuche %1</translation>
    </message>
    <message>
        <source>Searched %1</source>
        <translation>Durchsucht: %1</translation>
    </message>
    <message>
        <source>No device answered. One possible cause is Windows Defender Firewall: unless a rule allows Skelvo.exe, it drops replies that come late. The installers add that rule; where Skelvo runs from the ZIP, an administrator adds it.</source>
        <translation>Kein Gerät hat geantwortet. Eine mögliche Ursache ist die Windows Defender Firewall: Ohne eine Regel, die Skelvo.exe zulässt, verwirft sie Antworten, die spät eintreffen. Die Installationsprogramme legen diese Regel an; läuft Skelvo aus dem ZIP-Archiv, legt sie ein Administrator an.</translation>
    </message>
</context>
<context>
    <name>NetworksDialog</name>
    <message>
        <source>Networks</source>
        <translation>Netzwerke</translation>
    </message>
    <message>
        <source>Search for devices on these networks:</source>
        <translation>In diesen Netzwerken nach Geräten suchen:</translation>
    </message>
    <message>
        <source>An unchecked network is remembered and not searched. A network that appears later, such as a newly plugged adapter, is searched.</source>
        <translation>Ein abgewähltes Netzwerk wird gemerkt und nicht durchsucht. Ein später hinzukommendes Netzwerk, etwa ein neu eingesteckter Adapter, wird durchsucht.</translation>
    </message>
    <message>
        <source>%1 (%2)</source>
        <translation>%1 (%2)</translation>
    </message>
    <message>
        <source>Interface %1, type %2</source>
        <translation>Schnittstelle %1, Typ %2</translation>
    </message>
    <message>
        <source>No network to search: no network adapter is up with an IPv4 address.</source>
        <translation>Kein Netzwerk zum Durchsuchen: Kein Netzwerkadapter ist aktiv und hat eine IPv4-Adresse.</translation>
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
    <message>
        <source>The connection was lost before the device answered.</source>
        <translation>Die Verbindung brach ab, bevor das Gerät antwortete.</translation>
    </message>
    <message>
        <source>Another setup of this family is still waiting for its device.</source>
        <translation>Eine andere Einrichtung dieser Familie wartet noch auf ihr Gerät.</translation>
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
    <name>RecordReader</name>
    <message>
        <source>no &quot;%1&quot; field</source>
        <translation>kein Feld „%1“</translation>
    </message>
    <message>
        <source>unknown family &quot;%1&quot;</source>
        <translation>unbekannte Familie „%1“</translation>
    </message>
    <message>
        <source>not valid JSON: %1</source>
        <translation>kein gültiges JSON: %1</translation>
    </message>
    <message>
        <source>not a device (a JSON object)</source>
        <translation>kein Gerät (ein JSON-Objekt)</translation>
    </message>
    <message>
        <source>a quotation mark inside an unquoted field</source>
        <translation>ein Anführungszeichen in einem Feld ohne Anführungszeichen</translation>
    </message>
    <message>
        <source>text after a quoted field</source>
        <translation>Text nach einem Feld in Anführungszeichen</translation>
    </message>
    <message>
        <source>a quoted field that never ends</source>
        <translation>ein Feld in Anführungszeichen, das nicht endet</translation>
    </message>
    <message>
        <source>not a device list: the header has no &quot;%1&quot; column</source>
        <translation>keine Geräteliste: der Kopf hat keine Spalte „%1“</translation>
    </message>
    <message>
        <source>%1 fields where the header has %2</source>
        <translation>%1 Felder, wo der Kopf %2 hat</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not an escape the list writes (a backslash before x, u or \ is doubled)</source>
        <translation>„%1“ ist kein Escape, das die Liste schreibt (ein Backslash vor x, u oder \ wird verdoppelt)</translation>
    </message>
    <message>
        <source>a carriage return without a line feed</source>
        <translation>ein Wagenrücklauf ohne Zeilenvorschub</translation>
    </message>
    <message>
        <source>a line break inside a quoted field</source>
        <translation>ein Zeilenumbruch in einem Feld in Anführungszeichen</translation>
    </message>
    <message>
        <source>a control character (%1) written as itself rather than as an escape</source>
        <translation>ein Steuerzeichen (%1) als es selbst statt als Escape geschrieben</translation>
    </message>
    <message>
        <source>the header names the column &quot;%1&quot; twice</source>
        <translation>der Kopf nennt die Spalte „%1“ zweimal</translation>
    </message>
    <message>
        <source>&quot;%1&quot; where the &quot;%2&quot; column holds &quot;yes&quot; or nothing</source>
        <translation>„%1“, wo die Spalte „%2“ „yes“ oder nichts enthält</translation>
    </message>
    <message>
        <source>bytes that are not UTF-8</source>
        <translation>Bytes, die kein UTF-8 sind</translation>
    </message>
    <message>
        <source>a blank line</source>
        <translation>eine leere Zeile</translation>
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
    <message>
        <source>searching %1</source>
        <translation>durchsuche %1</translation>
    </message>
    <message>
        <source>1 address conflict</source>
        <translation>1 Adresskonflikt</translation>
    </message>
    <message>
        <source>%1 address conflicts</source>
        <translation>%1 Adresskonflikte</translation>
    </message>
    <message>
        <source>address conflict</source>
        <translation>Adresskonflikt</translation>
    </message>
    <message>
        <source>outside this computer&apos;s networks</source>
        <translation>außerhalb der Netze dieses Computers</translation>
    </message>
    <message>
        <source>NOTE</source>
        <translation>HINWEIS</translation>
    </message>
    <message>
        <source>%1 from %2, %3.</source>
        <extracomment>&quot;9 replies from 3 devices, 1 address conflict.&quot;</extracomment>
        <translation>%1 von %2, %3.</translation>
    </message>
    <message>
        <source>%1 found, %2.</source>
        <extracomment>&quot;4 devices found, 1 address conflict.&quot;</extracomment>
        <translation>%1 gefunden, %2.</translation>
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
    <message>
        <source>%1: %2 devices answer from this address: %3. Give the others new addresses first; nothing was sent.</source>
        <translation>%1: %2 Geräte antworten unter dieser Adresse: %3. Geben Sie zuerst den anderen neue Adressen; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>%1: no OrvelDevs device answered from this address within %2 s; nothing was sent.</source>
        <translation>%1: Kein OrvelDevs-Gerät antwortete innerhalb von %2 s unter dieser Adresse; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>%1: the device answering from this address is %2, not serial number %3; nothing was sent.</source>
        <translation>%1: Unter dieser Adresse antwortet %2, nicht die Seriennummer %3; es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>%1: the device reports &quot;%2&quot; as its address, which is not an IPv4 address; nothing was written.</source>
        <translation>%1: Das Gerät meldet &quot;%2&quot; als seine Adresse, und das ist keine IPv4-Adresse; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1: the device reports %2 as its address, and %3 devices answer from there: %4. Give the others new addresses first; nothing was written.</source>
        <translation>%1: Das Gerät meldet %2 als seine Adresse, und dort antworten %3 Geräte: %4. Geben Sie zuerst den anderen neue Adressen; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1: the device reports %2 as its address, where another device answers: %3; nothing was written.</source>
        <translation>%1: Das Gerät meldet %2 als seine Adresse, unter der ein anderes Gerät antwortet: %3; es wurde nichts geschrieben.</translation>
    </message>
    <message>
        <source>%1: settings applied at %2, the address the device reports, status: %3; the device reboots.</source>
        <translation>%1: Einstellungen übernommen unter %2, der Adresse, die das Gerät meldet, Status: %3; das Gerät startet neu.</translation>
    </message>
    <message>
        <source>%1: the device answering from this address is %2, not the one the search found there; nothing was sent.</source>
        <translation>%1: Unter dieser Adresse antwortet %2, nicht das Gerät, das die Suche dort fand; es wurde nichts gesendet.</translation>
    </message>
</context>
<context>
    <name>SetupGuard</name>
    <message>
        <source>This device: %1</source>
        <translation>Dieses Gerät: %1</translation>
    </message>
    <message>
        <source>Also at %1: %2</source>
        <translation>Ebenfalls unter %1: %2</translation>
    </message>
    <message>
        <source>Address in conflict</source>
        <translation>Adresse im Konflikt</translation>
    </message>
    <message>
        <source>Other devices answer from %1 too. This device&apos;s settings are not opened: they would reach whichever device answers first.</source>
        <translation>Unter %1 antworten noch andere Geräte. Die Einstellungen werden nicht geöffnet: Sie erreichten dasjenige Gerät, das zuerst antwortet.</translation>
    </message>
    <message>
        <source>Give the other devices new addresses first, then search again. Tavik devices are set by serial number, so their settings stay available here.</source>
        <translation>Geben Sie zuerst den anderen Geräten neue Adressen und suchen Sie dann erneut. Tavik-Geräte werden über ihre Seriennummer eingestellt; ihre Einstellungen bleiben hier verfügbar.</translation>
    </message>
    <message>
        <source>The device is not in this computer&apos;s network %1, so it cannot be reached until it has an address there.</source>
        <translation>Das Gerät ist nicht im Netz %1 dieses Computers und daher unerreichbar, bis es dort eine Adresse hat.</translation>
    </message>
    <message>
        <source>The device reports &quot;%1&quot; as its address, which is not an IPv4 address. Its settings were not written.</source>
        <translation>Das Gerät meldet &quot;%1&quot; als seine Adresse, und das ist keine IPv4-Adresse. Seine Einstellungen wurden nicht geschrieben.</translation>
    </message>
    <message>
        <source>The device reports %1 as its address, and other devices answer from %1. Its settings were not written: they would reach whichever device answers first.</source>
        <translation>Das Gerät meldet %1 als seine Adresse, und unter %1 antworten andere Geräte. Seine Einstellungen wurden nicht geschrieben: Sie erreichten dasjenige Gerät, das zuerst antwortet.</translation>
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
    <message>
        <source>No confirmation within %1 s</source>
        <translation>Keine Bestätigung innerhalb von %1 s</translation>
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
<context>
    <name>WatchCommand</name>
    <message>
        <source>TIME</source>
        <translation>ZEIT</translation>
    </message>
    <message>
        <source>EVENT</source>
        <translation>EREIGNIS</translation>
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
        <source>NAME, SERIAL, FIRMWARE, MAC ADDRESS</source>
        <translation>NAME, SERIENNUMMER, FIRMWARE, MAC-ADRESSE</translation>
    </message>
    <message>
        <source>appeared</source>
        <translation>erschienen</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>geändert</translation>
    </message>
    <message>
        <source>vanished</source>
        <translation>verschwunden</translation>
    </message>
    <message>
        <source>%1 was %2</source>
        <translation>%1 war %2</translation>
    </message>
</context>
</TS>
