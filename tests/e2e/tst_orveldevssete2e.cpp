/*
 * Supplies tables of scenarios for changing a device's network settings and leaves running them to
 * the inherited OrvelDevsFlowTest. A Scenario pairs the input (devices, targets, kick, onShown)
 * with the expected outcome, kept in separate lists for signals, dialogs, device traffic, log
 * lines by level and message boxes. One override returns rows that run in turn, the other returns
 * rows that wait for a time-out or watch past one and therefore share their waiting time. Helpers
 * and constant texts such as rpc, setSent and configGetText come from the harness, so a row spells
 * out only what is particular to it.
 */
#include "orveldevsharness.h"

#include <QApplication>
#include <QTest>

#include <tuple>

using namespace OrvelDevsE2e;

// The OrvelDevs settings flow end to end up to config.set and reboot: fixed
// and automatic settings, records sent without a dialog, and every way the
// device can fail the change.
class tst_OrvelDevsSetE2e : public OrvelDevsFlowTest
{
    Q_OBJECT

protected:
    QList<Scenario> flowScenarios() const override;
    QList<Scenario> concurrentScenarios() const override;
};

// Rows run one at a time.
QList<Scenario> tst_OrvelDevsSetE2e::flowScenarios() const
{
    QList<Scenario> rows;
    {
        Scenario s;
        s.name = QStringLiteral("fixed address: config.get to the discovered address, config.set and reboot to the reported one");
        // The device is reached at .11 but reports .111. With one address for both, a config.set
        // sent to the wrong one of the two would look the same in the traffic.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.11,reported=10.232.0.111");
        s.kick = Kick::DiscoverThenOpen;
        s.targets << QStringLiteral("10.232.0.11");
        s.onShown = OnShown::AcceptTyped;
        s.addresses << QStringLiteral("10.232.0.11") << QStringLiteral("10.232.0.111");
        s.signalList << jsonArrived(0, QStringLiteral("10.232.0.111"), QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"))
                     << settingsApplied(QStringLiteral("Success"));
        // Holds what the dialog showed when it opened, so the reported values belong here and not
        // the typed ones.
        s.dialogs << shown(QStringLiteral("fixed"), QStringLiteral("10.232.0.111"), QStringLiteral("255.255.224.0"),
                           QStringLiteral("10.232.31.254"), QStringLiteral("accepted, deleted"));
        // config.set and reboot carry the same number, one higher than config.get; rows that begin
        // with config.set count from 1 instead. The settings line names the device by its ip .11,
        // although the request that changed it went to .111.
        s.traffic << rpc(QStringLiteral("10.232.0.11"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.111"), QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"10.232.0.150", "inet_netmask":"255.255.255.0", "inet_gateway":"10.232.0.1"}, "id": 8796})"))
                  << QStringLiteral("settings 10.232.0.11 ipmode=0 address=10.232.0.150 netmask=255.255.255.0 gateway=10.232.0.1")
                  << rpc(QStringLiteral("10.232.0.111"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.111"));
        s.info << getSent(QStringLiteral("10.232.0.11")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        s.notes << QStringLiteral("discovered as device type 3");
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("automatic as reported: inet_ipmode 1 with the reported texts, to the reported address");
        // The netmask and gateway differ from the simulator's defaults, so the row shows that
        // reported values reach config.set even in automatic mode, where the request still carries
        // all four fields and not just the mode.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.12,reported=10.232.0.112,ipmode=1,netmask=255.255.255.0,gateway=10.232.0.254");
        s.targets << QStringLiteral("10.232.0.12");
        s.onShown = OnShown::Accept;
        s.addresses << QStringLiteral("10.232.0.12") << QStringLiteral("10.232.0.112");
        s.signalList << jsonArrived(1, QStringLiteral("10.232.0.112"), QStringLiteral("255.255.255.0"), QStringLiteral("10.232.0.254"))
                     << settingsApplied(QStringLiteral("Success"));
        s.dialogs << shown(QStringLiteral("automatic"), QStringLiteral("10.232.0.112"), QStringLiteral("255.255.255.0"),
                           QStringLiteral("10.232.0.254"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.12"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.112"), QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":1, "inet_address":"10.232.0.112", "inet_netmask":"255.255.255.0", "inet_gateway":"10.232.0.254"}, "id": 8796})"))
                  << QStringLiteral("settings 10.232.0.12 ipmode=1 address=10.232.0.112 netmask=255.255.255.0 gateway=10.232.0.254")
                  << rpc(QStringLiteral("10.232.0.112"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.112"));
        s.info << getSent(QStringLiteral("10.232.0.12")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("switched to automatic: inet_ipmode 1 with the fixed texts the device reported");
        // Without a reported= entry the device reports its own ip, so a single address is expected
        // for config.get, config.set and reboot.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.19");
        s.targets << QStringLiteral("10.232.0.19");
        // Only inet_ipmode changes between the reported settings and config.set, from 0 to 1;
        // address, netmask and gateway go back as they were shown.
        s.onShown = OnShown::AcceptAutomatic;
        s.addresses << QStringLiteral("10.232.0.19");
        s.signalList << jsonArrived(0, QStringLiteral("10.232.0.19"), QStringLiteral("255.255.224.0"), QStringLiteral("10.232.31.254"))
                     << settingsApplied(QStringLiteral("Success"));
        // Still fixed, the mode the dialog opened with, although it is accepted as automatic.
        s.dialogs << shown(QStringLiteral("fixed"), QStringLiteral("10.232.0.19"), QStringLiteral("255.255.224.0"),
                           QStringLiteral("10.232.31.254"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.19"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.19"), QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":1, "inet_address":"10.232.0.19", "inet_netmask":"255.255.224.0", "inet_gateway":"10.232.31.254"}, "id": 8796})"))
                  << QStringLiteral("settings 10.232.0.19 ipmode=1 address=10.232.0.19 netmask=255.255.224.0 gateway=10.232.31.254")
                  << rpc(QStringLiteral("10.232.0.19"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.19"));
        s.info << getSent(QStringLiteral("10.232.0.19")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        rows << s;
    }
    // Both faults touch only the answer to config.set: config.get still works, so there is a
    // dialog to accept. The device logs no settings line in either row, yet the worker goes on to
    // the reboot, unlike after an error object or a time-out in concurrentScenarios.
    for (const auto &[name, device, fault] :
         {std::make_tuple("config.set answered false: status Failed, reboot still sent", "10.232.0.13", "rpc-false@set"),
          std::make_tuple("config.set answered with non-JSON holding the marker: status Failed, reboot still sent",
                          "10.232.0.14", "rpc-garbage@set")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.onShown = OnShown::Accept;
        s.addresses << ip;
        s.signalList << defaultData(ip) << settingsApplied(QStringLiteral("Failed"));
        s.dialogs << defaultShown(ip, QStringLiteral("accepted, deleted"));
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText) << rpc(ip, QStringLiteral("config.set"), 2, defaultSet(ip))
                  << rpc(ip, QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(ip);
        // The accepted line is expected although the status is Failed: it follows from an answer
        // having been recognised, not from its result.
        s.info << getSent(ip) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Failed"));
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.set refused: one Error box, tcpError only from the socket");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.16,fault=no-rpc");
        // Starts at config.set without a dialog. The connection is refused before a request can be
        // sent, so the row expects no traffic, no dialog and no config.get lines.
        s.kick = Kick::SendConfig;
        s.targets << QStringLiteral("10.232.0.16");
        s.addresses << QStringLiteral("10.232.0.16");
        // One failure gives two signals here, the socket's tcpError and then errorOccurred. Only
        // one box is expected, so tcpError must not open a second.
        s.signalList << tcpError << errorOccurred(QStringLiteral("Connection error : ") + refused);
        s.debug << socketError(refused);
        // The logged text stands in quotation marks, as QDebug prints a QString; the signal and
        // the box carry it bare.
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error : ") + refused + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error : ") + refused);
        rows << s;
    }
    // The same text, character for character, as the config.set of the typed row in this table,
    // here expected from a record sent without a dialog.
    const QString markerSet = QStringLiteral(
        R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"10.232.0.150", "inet_netmask":"255.255.255.0", "inet_gateway":"10.232.0.1"}, "id": 8796})");
    // make_tuple turns the string literals into const char *, which gives the braced list a single
    // element type although the texts differ in length.
    for (const auto &[kick, name, device] :
         {std::make_tuple(Kick::TavikConfigThenSend, "a TavikConfig sends nothing; the next real record goes out alone", "10.232.0.17"),
          std::make_tuple(Kick::EmptyConfigThenSend, "an empty ConfigPtr sends nothing; the next real record goes out alone", "10.232.0.18")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=") + ip;
        s.kick = kick;
        s.targets << ip;
        s.addresses << ip;
        s.signalList << settingsApplied(QStringLiteral("Success"));
        // The record that sends nothing leaves no trace: the one config.set is numbered 1, and a
        // single result and a single box are expected.
        s.traffic << rpc(ip, QStringLiteral("config.set"), 1, markerSet)
                  << QStringLiteral("settings %1 ipmode=0 address=10.232.0.150 netmask=255.255.255.0 gateway=10.232.0.1").arg(ip)
                  << rpc(ip, QStringLiteral("reboot"), 1, rebootText);
        s.debug << setSent(ip);
        // Neither a "get sent" nor a "received" line, because no config.get is made on this path.
        s.info << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        rows << s;
    }
    return rows;
}

// Rows run all at once: each waits for its own time-outs, so together they take
// as long as the slowest.
QList<Scenario> tst_OrvelDevsSetE2e::concurrentScenarios() const
{
    constexpr int setQuiet = 5400;  // past the 5000 ms time-out of a config.set
    QList<Scenario> rows;
    {
        Scenario s;
        s.name = QStringLiteral("config.set without connection in 1000 ms: worker blocked about 1 s, Error box, no tcpError");
        s.kick = Kick::SendConfig;
        // No device is set up for this address, and the attempt is expected to end by time-out,
        // not by a refusal.
        s.targets << QStringLiteral("10.231.0.78");
        s.addresses << QStringLiteral("10.231.0.78");
        // Waiting for the connection holds up the worker's thread for the whole time-out; the note
        // below is the expected finding of this probe.
        s.probeWorkerBlocked = true;
        s.signalList << errorOccurred(QStringLiteral("Connection error : ") + timedOut);
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error : ") + timedOut + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error : ") + timedOut);
        s.notes << QStringLiteral("worker blocked about 1 s");
        // The error may not come before the 1000 ms wait is over; the 600 ms on top leave room for
        // a busy machine.
        s.errorFromMs = 1000;
        s.errorToMs = 1600;
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.set reset: only the debug line, no box, no result, time-out does nothing");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.24,reported=10.232.0.124,fault=rpc-reset@set");
        s.targets << QStringLiteral("10.232.0.24");
        s.onShown = OnShown::Accept;
        s.addresses << QStringLiteral("10.232.0.24") << QStringLiteral("10.232.0.124");
        // 5400 ms reach past the 5000 ms time-out, so an Error box that it raised after the reset
        // would still be seen.
        s.quietMs = setQuiet;
        // tcpError comes without errorOccurred, and so without a box. In the refused row of
        // flowScenarios both signals come, because there the connection never opened.
        s.signalList << defaultData(QStringLiteral("10.232.0.124")) << tcpError;
        s.dialogs << defaultShown(QStringLiteral("10.232.0.124"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.24"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.124"), QStringLiteral("config.set"), 2, defaultSet(QStringLiteral("10.232.0.124")),
                         QStringLiteral("rpc-reset"));
        s.debug << setSent(QStringLiteral("10.232.0.124")) << socketError(closedByPeer);
        s.info << getSent(QStringLiteral("10.232.0.24")) << receivedLine;
        rows << s;
    }
    // A request that gets no answer the worker recognises: its time-out,
    // then the Error box. `faults` is what the simulator names beside the
    // request it logs (empty when the fault only shapes the answer).
    const auto unansweredSet = [](const char *name, const QString &ip, const char *fault, const QString &faults,
                                  const QStringList &appliedByDevice) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.onShown = OnShown::Accept;
        s.addresses << ip;
        // No tcpError: the connection stays up and it is the worker's own time-out that ends the
        // wait.
        s.signalList << defaultData(ip) << errorOccurred(noSetAnswer);
        s.dialogs << defaultShown(ip, QStringLiteral("accepted, deleted"));
        // A device can apply the settings and still have its answer missed, so what it applied
        // follows the request. An empty list adds nothing, and no reboot is expected in either
        // case.
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText)
                  << rpc(ip, QStringLiteral("config.set"), 2, defaultSet(ip), faults) << appliedByDevice;
        s.debug << setSent(ip);
        s.info << getSent(ip) << receivedLine;
        s.warning << setTimeoutLine;
        s.boxes << errorBox(noSetAnswer);
        // Not before the 5000 ms time-out, with 700 ms of room after it.
        s.errorFromMs = 5000;
        s.errorToMs = 5700;
        return s;
    };
    // The silent device is expected to log its fault and no settings line. The second one does
    // change its settings, and only its answer goes unrecognised, so the user sees an error
    // although the device took the values.
    rows << unansweredSet("config.set unanswered: 5000 ms time-out, Error box, no tcpError", QStringLiteral("10.232.0.26"),
                          "rpc-silent@set", QStringLiteral("rpc-silent"), {})
         << unansweredSet("config.set answer with a space after \"id\": not recognised, 5000 ms time-out, no reboot",
                          QStringLiteral("10.232.0.28"), "rpc-id-space@set", QString(),
                          {QStringLiteral("settings 10.232.0.28 ipmode=0 address=10.232.0.28 netmask=255.255.224.0 gateway=10.232.31.254")});
    // The log shows the code bare and the message in quotation marks. When the answer has neither,
    // the code reads as 0 and the message as empty, so the box text ends right after
    // "Configuration error: ", trailing space included.
    for (const auto &[name, device, fault, warningLine, message] :
         {std::make_tuple("config.set error with code and message: warning items, Error box, no reboot", "10.232.0.37",
                          "rpc-error@set", R"(Config.set error : -32000 "Settings rejected by device")",
                          "Configuration error: Settings rejected by device"),
          std::make_tuple("config.set error without code or message: 0 and an empty message, no reboot", "10.232.0.38",
                          "rpc-error-bare@set", R"(Config.set error : 0 "")", "Configuration error: ")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.onShown = OnShown::Accept;
        s.addresses << ip;
        // Long enough to show that the error answer also ended the time-out: otherwise a second
        // errorOccurred would follow after 5000 ms.
        s.quietMs = setQuiet;
        s.signalList << defaultData(ip) << errorOccurred(QString::fromLatin1(message));
        s.dialogs << defaultShown(ip, QStringLiteral("accepted, deleted"));
        // No reboot follows an error object, whereas a config.set answered with false still leads
        // to one.
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText) << rpc(ip, QStringLiteral("config.set"), 2, defaultSet(ip));
        s.debug << setSent(ip);
        s.info << getSent(ip) << receivedLine;
        s.warning << QString::fromLatin1(warningLine);
        s.boxes << errorBox(QString::fromLatin1(message));
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.set error whose message holds markup: logged escaped, shown literally as plain text");
        s.fakeDevice = true;
        s.targets << loopback;
        s.onShown = OnShown::Accept;
        s.addresses << loopback;
        s.quietMs = setQuiet;
        s.signalList << jsonArrived(0, loopback, QStringLiteral("255.0.0.0"), QStringLiteral("127.0.0.254"))
                     << errorOccurred(QStringLiteral(R"(Configuration error: <b>Rejected</b> by <i>device</i> "x" & <br>more)"));
        s.dialogs << shown(QStringLiteral("fixed"), loopback, QStringLiteral("255.0.0.0"), QStringLiteral("127.0.0.254"),
                           QStringLiteral("accepted, deleted"));
        s.traffic << rpc(loopback, QStringLiteral("config.get"), 1, configGetText, QString(), loopback)
                  << rpc(loopback, QStringLiteral("config.set"), 2,
                         QStringLiteral(R"({"jsonrpc": "2.0", "method": "config.set", "params": {"inet_ipmode":0, "inet_address":"127.0.0.1", "inet_netmask":"255.0.0.0", "inet_gateway":"127.0.0.254"}, "id": 8796})"),
                         QString(), loopback);
        s.debug << setSent(loopback);
        s.info << getSent(loopback) << receivedLine;
        // Only the inner quotation marks are escaped, to \"x\", since the log puts the message in
        // quotation marks of its own; tags and ampersand stay as they are.
        s.warning << QStringLiteral(R"(Config.set error : -32001 "<b>Rejected</b> by <i>device</i> \"x\" & <br>more")");
        // The tags must survive in the box. Taken as rich text, <b> and <i> would vanish from view
        // and <br> would break the line.
        s.boxes << errorBox(QStringLiteral(R"(Configuration error: <b>Rejected</b> by <i>device</i> "x" & <br>more)"));
        rows << s;
    }
    return rows;
}

// The rows open dialogs and boxes, which need the application object this macro creates. The moc
// file is included after it because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(tst_OrvelDevsSetE2e)
#include "tst_orveldevssete2e.moc"
