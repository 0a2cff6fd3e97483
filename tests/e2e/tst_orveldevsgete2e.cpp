#include "orveldevsharness.h"

#include <QApplication>
#include <QTest>

#include <tuple>

using namespace OrvelDevsE2e;

// The OrvelDevs settings flow end to end where config.get decides the row:
// refused, unreachable, reset, unanswered, late or unreadable answers to the
// request the setup dialog waits for.
class tst_OrvelDevsGetE2e : public OrvelDevsFlowTest
{
    Q_OBJECT

protected:
    QList<Scenario> flowScenarios() const override;
    QList<Scenario> concurrentScenarios() const override;
};

// Rows run one at a time.
QList<Scenario> tst_OrvelDevsGetE2e::flowScenarios() const
{
    QList<Scenario> rows;
    {
        Scenario s;
        s.name = QStringLiteral("config.get refused: socket error first, then one Error box, dialog deleted unseen");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.15,fault=no-rpc");
        s.targets << QStringLiteral("10.232.0.15");
        s.addresses << QStringLiteral("10.232.0.15");
        s.signalList << tcpError << errorOccurred(QStringLiteral("Connection error:") + refused) << tcpError;
        s.dialogs << deletedUnseen;
        s.debug << socketError(refused);
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error:") + refused + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error:") + refused);
        rows << s;
    }
    return rows;
}

// Rows run all at once: each waits for its own time-outs, so together they take
// as long as the slowest.
QList<Scenario> tst_OrvelDevsGetE2e::concurrentScenarios() const
{
    constexpr int getQuiet = 3400;  // past the 3000 ms time-out of a config.get
    QList<Scenario> rows;
    {
        Scenario s;
        s.name = QStringLiteral("config.get without connection in 1000 ms: worker blocked about 1 s, one Error box");
        s.targets << QStringLiteral("10.231.0.77");
        s.addresses << QStringLiteral("10.231.0.77");
        s.probeWorkerBlocked = true;
        // A connection wait that runs out is no error the socket reports: no socket-error line.
        s.signalList << errorOccurred(QStringLiteral("Connection error:") + timedOut) << tcpError;
        s.dialogs << deletedUnseen;
        s.warning << QLatin1Char('"') + QStringLiteral("Connection error:") + timedOut + QLatin1Char('"');
        s.boxes << errorBox(QStringLiteral("Connection error:") + timedOut);
        s.notes << QStringLiteral("worker blocked about 1 s");
        s.errorFromMs = 1000;
        s.errorToMs = 1600;
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("config.get reset: only the debug line, dialog deleted unseen, no box, time-out does nothing");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.23,fault=rpc-reset@get");
        s.targets << QStringLiteral("10.232.0.23");
        s.addresses << QStringLiteral("10.232.0.23");
        s.quietMs = getQuiet;
        s.signalList << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(QStringLiteral("10.232.0.23"), QStringLiteral("config.get"), 1, configGetText, QStringLiteral("rpc-reset"));
        s.debug << socketError(closedByPeer);
        s.info << getSent(QStringLiteral("10.232.0.23"));
        rows << s;
    }
    // A request that gets no answer the worker recognises: its time-out,
    // then the Error box. `faults` is what the simulator names beside the
    // request it logs (empty when the fault only shapes the answer).
    const auto unansweredGet = [](const char *name, const QString &ip, const char *fault, const QString &faults) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.addresses << ip;
        s.signalList << errorOccurred(noGetAnswer) << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText, faults);
        s.info << getSent(ip);
        s.warning << getTimeoutLine;
        s.boxes << errorBox(noGetAnswer);
        s.errorFromMs = 3000;
        s.errorToMs = 3700;
        return s;
    };
    rows << unansweredGet("config.get unanswered: 3000 ms time-out, Error box, dialog deleted unseen",
                          QStringLiteral("10.232.0.25"), "rpc-silent@get", QStringLiteral("rpc-silent"))
         << unansweredGet("config.get answer with a space after \"id\": not recognised, 3000 ms time-out",
                          QStringLiteral("10.232.0.27"), "rpc-id-space@get", QString());
    {
        Scenario s;
        s.name = QStringLiteral("config.get answered after 2.7 s, config.set before its time-out: that time-out does nothing");
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.33,fault=rpc-late:2700@get/set");
        // 2.7 s rather than the edge of 2.9 s leaves a loaded machine time to
        // accept the dialog before the config.get time-out is due.
        s.targets << QStringLiteral("10.232.0.33");
        s.onShown = OnShown::Accept;
        s.acceptWithinMs = 2990;
        s.addresses << QStringLiteral("10.232.0.33");
        s.signalList << defaultData(QStringLiteral("10.232.0.33")) << settingsApplied(QStringLiteral("Success"));
        s.dialogs << defaultShown(QStringLiteral("10.232.0.33"), QStringLiteral("accepted, deleted"));
        s.traffic << rpc(QStringLiteral("10.232.0.33"), QStringLiteral("config.get"), 1, configGetText)
                  << rpc(QStringLiteral("10.232.0.33"), QStringLiteral("config.set"), 2, defaultSet(QStringLiteral("10.232.0.33")))
                  << QStringLiteral("settings 10.232.0.33 ipmode=0 address=10.232.0.33 netmask=255.255.224.0 gateway=10.232.31.254")
                  << rpc(QStringLiteral("10.232.0.33"), QStringLiteral("reboot"), 2, rebootText);
        s.debug << setSent(QStringLiteral("10.232.0.33"));
        s.info << getSent(QStringLiteral("10.232.0.33")) << receivedLine << acceptedLine;
        s.boxes << appliedBox(QStringLiteral("Success"));
        s.notes << QStringLiteral("accepted before the config.get time-out");
        rows << s;
    }
    for (const auto &[name, device, fault] :
         {std::make_tuple("config.get answer cut after its marker: parse error, dialog deleted unseen, time-out does nothing",
                          "10.232.0.34", "rpc-split-first@get"),
          std::make_tuple("config.get answer cut before its marker: the second piece alone is parsed and fails",
                          "10.232.0.35", "rpc-split-second@get"),
          std::make_tuple("config.get answer not JSON but holding the marker: parse error, dialog deleted unseen",
                          "10.232.0.36", "rpc-garbage@get")}) {
        Scenario s;
        s.name = QString::fromLatin1(name);
        const QString ip = QString::fromLatin1(device);
        s.devices << QStringLiteral("family=orvel,ip=%1,fault=%2").arg(ip, QString::fromLatin1(fault));
        s.targets << ip;
        s.addresses << ip;
        s.quietMs = getQuiet;
        s.signalList << errorOccurred(parseError) << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(ip, QStringLiteral("config.get"), 1, configGetText);
        s.info << getSent(ip);
        s.boxes << errorBox(parseError);
        rows << s;
    }
    return rows;
}

QTEST_MAIN(tst_OrvelDevsGetE2e)
#include "tst_orveldevsgete2e.moc"
