/*
 * Runs two rows in which a second setup request overlaps the first, and expects only the first to
 * be served. One static table feeds every step: set-up passes it to Flows for the simulator, the
 * data function turns it into rows, and the first runTogether call runs it whole. Each call then
 * compares one row's share of that run, and the last test accounts for the lines and boxes that
 * name no address.
 */
#include "orveldevsharness.h"

#include <QApplication>
#include <QTest>

using namespace OrvelDevsE2e;

// The OrvelDevs settings flow end to end when requests overlap: a dialog
// opened while a request waits, and two requests before the worker reads either.
class tst_OrvelDevsConcurrencyE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void concurrentFlows_data();
    void concurrentFlows();
    void concurrentFlowsAccountForEveryLineAndBox();

private:
    static QList<Scenario> concurrentScenarios();

    Flows flows;
};

// Rows run all at once: each waits for its own time-outs, so together they take
// as long as the slowest.
QList<Scenario> tst_OrvelDevsConcurrencyE2e::concurrentScenarios()
{
    constexpr int getQuiet = 3400;  // past the 3000 ms time-out of a config.get
    QList<Scenario> rows;
    {
        Scenario s;
        s.name = QStringLiteral("openSetupDialog while a request waits: no dialog, no request, for any device");
        // Only the first device is silent. The second would answer, so its absence from the
        // expected traffic means that no request was sent to it.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.29,fault=rpc-silent@get") << QStringLiteral("family=orvel,ip=10.232.0.30");
        s.kick = Kick::OpenAgainWhileWaiting;
        s.targets << QStringLiteral("10.232.0.29") << QStringLiteral("10.232.0.30");
        s.addresses << QStringLiteral("10.232.0.29") << QStringLiteral("10.232.0.30");
        s.signalList << errorOccurred(noGetAnswer) << tcpError;
        s.dialogs << deletedUnseen;
        s.traffic << rpc(QStringLiteral("10.232.0.29"), QStringLiteral("config.get"), 1, configGetText, QStringLiteral("rpc-silent"));
        s.info << getSent(QStringLiteral("10.232.0.29"));
        s.warning << getTimeoutLine;
        s.boxes << errorBox(noGetAnswer);
        s.notes << QStringLiteral("while waiting: 0 new dialogs");
        rows << s;
    }
    {
        Scenario s;
        s.name = QStringLiteral("two quick setups: the second is refused, the first dialog gets its own device's answer");
        // The 500 ms delay stays well below the 3000 ms time-out, so this request still succeeds.
        s.devices << QStringLiteral("family=orvel,ip=10.232.0.31,ipmode=1,netmask=255.255.0.0,gateway=10.232.0.254,fault=rpc-late:500@get")
                  << QStringLiteral("family=orvel,ip=10.232.0.32,netmask=255.255.255.128,gateway=10.232.0.126");
        s.kick = Kick::OpenTwiceAtOnce;
        s.targets << QStringLiteral("10.232.0.31") << QStringLiteral("10.232.0.32");
        s.addresses << QStringLiteral("10.232.0.31") << QStringLiteral("10.232.0.32");
        // Watches 400 ms beyond the time-out, so a time-out that still fired after the answer
        // would show up as an extra signal, line or box.
        s.quietMs = getQuiet;
        s.signalList << jsonArrived(1, QStringLiteral("10.232.0.31"), QStringLiteral("255.255.0.0"), QStringLiteral("10.232.0.254"));
        s.dialogs << shown(QStringLiteral("automatic"), QStringLiteral("10.232.0.31"), QStringLiteral("255.255.0.0"),
                           QStringLiteral("10.232.0.254"), QStringLiteral("open"));
        s.traffic << rpc(QStringLiteral("10.232.0.31"), QStringLiteral("config.get"), 1, configGetText);
        s.info << getSent(QStringLiteral("10.232.0.31")) << receivedLine;
        rows << s;
    }
    return rows;
}

void tst_OrvelDevsConcurrencyE2e::initTestCase()
{
    flows.setUp({concurrentScenarios()});
}

void tst_OrvelDevsConcurrencyE2e::cleanupTestCase()
{
    flows.tearDown();
}

void tst_OrvelDevsConcurrencyE2e::concurrentFlows_data()
{
    Flows::addRows(concurrentScenarios());
}

void tst_OrvelDevsConcurrencyE2e::concurrentFlows()
{
    QFETCH(Scenario, scenario);
    flows.runTogether(scenario, concurrentScenarios());
}

void tst_OrvelDevsConcurrencyE2e::concurrentFlowsAccountForEveryLineAndBox()
{
    flows.accountForEveryLineAndBox(concurrentScenarios());
}

QTEST_MAIN(tst_OrvelDevsConcurrencyE2e)
#include "tst_orveldevsconcurrencye2e.moc"
