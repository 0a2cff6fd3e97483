/*
 * Starts skelvo-cli watch as a child process, changes the set of simulated devices underneath it
 * and compares the lines it prints. A test with devices starts the simulator first, then the
 * watch, and then alternates between a control command and a read of the line that command must
 * cause. Output passes through one shared buffer, so lines that arrive together are handed out one
 * at a time and in order. That buffer is emptied when the next watch starts. Runs end with a
 * signal, except the one without a network interface, where the watch has to exit by itself.
 */
#include "lab.h"
#include "simulator.h"
#include "speed.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Written as the simulator reads them; the watch prints them differently. Serial 0x2a comes out as
// 0000002A, the MAC in capitals with hyphens, name1 and name2 as "Tavik ,A", and the family orvel
// as orveldevs.
const QStringList devices = {
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.0.31,f0=TK1,name1=Tavik,name2=A,serial=TV000031,fw=1.07"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.0.41,name=Pump,serial=0x2a,fw=1.a,mac=00:1a:2b:3c:4d:5e"),
};

// Searches of one second: each event comes within a few of them.
constexpr int searchSeconds = 1;
// Six searches' worth of time, stretched by the sanitizer factor because an instrumented build
// runs slower. The wait ends as soon as the line is there, so a large value costs time only when a
// test fails.
const int eventTimeoutMs = int(6000 * Speed::sanitizerFactor);

// The time of an event, ISO 8601 with its offset, as a JSON line holds it.
const QRegularExpression timeMember(QStringLiteral(R"("time":"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d",)"));

} // namespace

// skelvo-cli watch against the simulator, which gains, changes and loses
// devices while it runs.
class tst_Watch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void events();
    void table();
    void marksFollowTheDevices();
    void noInterface();

private:
    void startWatch(QProcess &process, const QStringList &extra = {});
    // The next line of output that starts with `start` (others are passed
    // over with a warning); a JSON line with its time member checked and
    // taken out. Empty when none comes in time.
    QByteArray nextLine(QProcess &process, const QByteArray &start);

    // Stands in for the user's data directory in the child processes, and lasts as long as the
    // test object, so the runs share it.
    QTemporaryDir home;
    // Output read from the process but not yet handed out: whole lines still waiting and perhaps
    // the beginning of one more.
    QByteArray pending;
};

// A failure here keeps Qt Test from running the test functions, so none of them starts a watch
// without its own data directory.
void tst_Watch::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(home.isValid());
}

// Returns without waiting for the process, so callers check waitForStarted themselves. The extra
// arguments go after the fixed ones.
void tst_Watch::startWatch(QProcess &process, const QStringList &extra)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    process.setProcessEnvironment(environment);
    // Lines left from an earlier run would otherwise be taken for output of the new process.
    pending.clear();
    process.start(qEnvironmentVariable("SKELVO_CLI"),
                  QStringList{QStringLiteral("watch"), QStringLiteral("--seconds"), QString::number(searchSeconds),
                              QStringLiteral("--family"), QStringLiteral("tavik"), QStringLiteral("--family"),
                              QStringLiteral("orveldevs")}
                      + extra);
}

// The wait runs the event loop and tries again until a line fits or the time is up. A line leaves
// the buffer before it is compared, so one that is passed over cannot be asked for later; where
// two events may come in either order, ask for a prefix both share.
QByteArray tst_Watch::nextLine(QProcess &process, const QByteArray &start)
{
    QByteArray found;
    const bool came = QTest::qWaitFor(
        [&] {
            pending += process.readAllStandardOutput();
            qsizetype end;
            // Cuts off whole lines only: a tail such as {"event":"app stays in the buffer until
            // its line end arrives. The loop stops at the first match, which leaves later lines
            // for the next call.
            while (found.isEmpty() && (end = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 1);
                if (line.startsWith(start))
                    found = line;
                else
                    qWarning("unexpected line: %s", line.constData());
            }
            return !found.isEmpty();
        },
        eventTimeoutMs);
    // Table lines go back unchanged, and so does the empty result of a timeout, which then fails
    // the caller's comparison.
    if (!came || !found.startsWith('{'))
        return found;
    QString text = QString::fromUtf8(found);
    // The returned text equals no expected line, so the caller's comparison fails and shows the
    // line at fault.
    if (!text.contains(timeMember))
        return "no ISO time with offset: " + found;
    // The prefix was compared with the time still in the line, so the time has to come after the
    // event: {"event":"appeared","time":"...","family": becomes {"event":"appeared","family":. A
    // start that reaches past the event's name would never match.
    return text.remove(timeMember).toUtf8();
}

// The steps build on one another: each expected line holds the values the earlier commands left
// behind, so a step cannot be moved or dropped alone.
void tst_Watch::events()
{
    Simulator simulator;
    QVERIFY(simulator.start(QStringList{QStringLiteral("--control")} + devices));
    QProcess watch;
    startWatch(watch, {QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY(watch.waitForStarted());

    // The devices there at the start, in the order their replies came.
    QList<QByteArray> first = {nextLine(watch, R"({"event":"appeared")"), nextLine(watch, R"({"event":"appeared")")};
    // Replies may arrive in either order. Sorted by bytes, orveldevs comes before tavik, since the
    // lines are equal up to the family.
    std::sort(first.begin(), first.end());
    QCOMPARE(first, (QList<QByteArray>{
        R"({"event":"appeared","family":"orveldevs","ip":"10.232.0.41","name":"Pump","serial":"0000002A","firmware":"1.a","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1","conflict":false,"outside":true})",
        R"({"event":"appeared","family":"tavik","ip":"10.232.0.31","name":"Tavik ,A","serial":"TV000031","firmware":"1.07","mac":"","local":"10.231.0.1","conflict":false,"outside":true})",
    }));

    QVERIFY(simulator.control(QStringLiteral("add family=tavik,ip=10.232.0.33,f0=TK3,name1=Tavik,name2=B,serial=TV000033,fw=1.07")));
    QCOMPARE(nextLine(watch, R"({"event":)"),
             QByteArray(R"({"event":"appeared","family":"tavik","ip":"10.232.0.33","name":"Tavik ,B","serial":"TV000033","firmware":"1.07","mac":"","local":"10.231.0.1","conflict":false,"outside":true})"));

    // The definition is percent-encoded: Pump%202 is "Pump", a space and "2". The line carries the
    // new values, and its "changed" member holds the old ones of just the fields that differ.
    QVERIFY(simulator.control(QStringLiteral("change orvel 10.232.0.41 name=Pump%202,fw=1.b")));
    QCOMPARE(nextLine(watch, R"({"event":)"),
             QByteArray(R"({"event":"changed","family":"orveldevs","ip":"10.232.0.41","name":"Pump 2","serial":"0000002A","firmware":"1.b","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1","conflict":false,"outside":true,"changed":{"name":"Pump","firmware":"1.a"}})"));

    // A new address with the same serial number and MAC must be told as one change, not as a
    // device that vanished and another that appeared.
    QVERIFY(simulator.control(QStringLiteral("change orvel 10.232.0.41 ip=10.232.0.44")));
    QCOMPARE(nextLine(watch, R"({"event":)"),
             QByteArray(R"({"event":"changed","family":"orveldevs","ip":"10.232.0.44","name":"Pump 2","serial":"0000002A","firmware":"1.b","mac":"00-1A-2B-3C-4D-5E","local":"10.231.0.1","conflict":false,"outside":true,"changed":{"ip":"10.232.0.41"}})"));

    QVERIFY(simulator.control(QStringLiteral("remove tavik 10.232.0.31")));
    QCOMPARE(nextLine(watch, R"({"event":)"),
             QByteArray(R"({"event":"vanished","family":"tavik","ip":"10.232.0.31","name":"Tavik ,A","serial":"TV000031","firmware":"1.07","mac":"","local":"10.231.0.1","conflict":false,"outside":true})"));

    // Back again, it is a device that appears.
    QVERIFY(simulator.control(QStringLiteral("add family=tavik,ip=10.232.0.31,f0=TK1,name1=Tavik,name2=A,serial=TV000031,fw=1.07")));
    QCOMPARE(nextLine(watch, R"({"event":)"),
             QByteArray(R"({"event":"appeared","family":"tavik","ip":"10.232.0.31","name":"Tavik ,A","serial":"TV000031","firmware":"1.07","mac":"","local":"10.231.0.1","conflict":false,"outside":true})"));

    // Ctrl+C: ends at once with 130, its output whole lines.
    QElapsedTimer clock;
    clock.start();
    ::kill(pid_t(watch.processId()), SIGINT);
    // Waits longer than the limit checked next, so that a slow exit is reported with its measured
    // time.
    QVERIFY(watch.waitForFinished(int(3000 * Speed::sanitizerFactor)));
    QVERIFY2(clock.elapsed() < 1000 * Speed::sanitizerFactor, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
    // 128 plus 2, the number of SIGINT, as shells report it; yet the process exits normally with
    // this code instead of dying from the signal. After SIGTERM the other tests expect 130 too.
    QCOMPARE(watch.exitCode(), 130);
    pending += watch.readAllStandardOutput();
    QVERIFY2(pending.isEmpty() || pending.endsWith('\n'), pending.constData());
}

void tst_Watch::table()
{
    Simulator simulator;
    QVERIFY(simulator.start(QStringList{QStringLiteral("--control")} + devices));
    QProcess watch;
    startWatch(watch, {QStringLiteral("--missed"), QStringLiteral("1")});
    QVERIFY(watch.waitForStarted());
    // The column titles come before any row; a row printed earlier would be passed over with a
    // warning and missed below.
    QCOMPARE(nextLine(watch, "TIME"), QByteArray("TIME                EVENT    FAMILY    IP ADDRESS      NAME, SERIAL, FIRMWARE, MAC ADDRESS"));
    const QRegularExpression appeared(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d appeared [a-z])"));
    // Rows begin with the year, so "2" picks out a row. Either device may come first, hence only
    // the form is compared.
    QVERIFY(appeared.match(QString::fromUtf8(nextLine(watch, "2"))).hasMatch());
    QVERIFY(appeared.match(QString::fromUtf8(nextLine(watch, "2"))).hasMatch());

    // With --missed 1 the first search without it tells.
    QVERIFY(simulator.control(QStringLiteral("change orvel 10.232.0.41 fw=1.c")));
    // Skips the date, a space, the time and a space: 10 + 1 + 8 + 1 = 20 characters.
    QCOMPARE(nextLine(watch, "2").mid(20),
             QByteArray("changed  orveldevs 10.232.0.41     Pump, 0000002A, 1.c, 00-1A-2B-3C-4D-5E (firmware was 1.a) "
                        "[outside this computer's networks]"));
    QVERIFY(simulator.control(QStringLiteral("remove orvel 10.232.0.41")));
    QCOMPARE(nextLine(watch, "2").mid(20),
             QByteArray("vanished orveldevs 10.232.0.41     Pump, 0000002A, 1.c, 00-1A-2B-3C-4D-5E [outside this computer's networks]"));
    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(int(3000 * Speed::sanitizerFactor)));
    QCOMPARE(watch.exitCode(), 130);
}

// Each line carries the device's marks as they are now: a device that moves
// onto another's address puts both in conflict, and the one that moves away
// takes the conflict with it; each changed mark is a line with the old value.
void tst_Watch::marksFollowTheDevices()
{
    Simulator simulator;
    QVERIFY(simulator.start({QStringLiteral("--control"), QStringLiteral("--device"),
                             QStringLiteral("family=orvel,ip=10.232.0.50,name=A,serial=1,fw=1.a,mac=02:53:00:00:00:01")}));
    QProcess watch;
    startWatch(watch, {QStringLiteral("--format"), QStringLiteral("json")});
    QVERIFY(watch.waitForStarted());
    // Builds the expected JSON line; without old values it is an "appeared" line. The serial must
    // be one digit, because it completes both the serial and the MAC: "2" gives 00000002 and
    // 02-53-00-00-00-02.
    const auto line = [](const char *name, const char *serial, const char *ip, bool conflict, const QByteArray &changed = {}) {
        return QByteArray(R"({"event":")") + (changed.isEmpty() ? "appeared" : "changed")
               + R"(","family":"orveldevs","ip":")" + ip + R"(","name":")" + name + R"(","serial":"0000000)" + serial
               + R"(","firmware":"1.a","mac":"02-53-00-00-00-0)" + serial + R"(","local":"10.231.0.1","conflict":)"
               + (conflict ? "true" : "false") + R"(,"outside":true)" + (changed.isEmpty() ? "" : ",\"changed\":{" + changed + '}')
               + '}';
    };
    // For two events whose order is not fixed. Both are "changed" lines of one family, so sorting
    // puts the lower address first, here .11 before .50.
    const auto twoLines = [&] {
        QList<QByteArray> lines = {nextLine(watch, R"({"event":)"), nextLine(watch, R"({"event":)")};
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    // Reading A's line before B is added makes sure A was first seen alone, without a conflict.
    QCOMPARE(nextLine(watch, R"({"event":)"), line("A", "1", "10.232.0.50", false));

    // Plugged in on the same address: both in conflict, the newcomer's line first.
    QVERIFY(simulator.control(QStringLiteral("add family=orvel,ip=10.232.0.50,name=B,serial=2,fw=1.a,mac=02:53:00:00:00:02,shared=yes")));
    QCOMPARE(nextLine(watch, R"({"event":)"), line("B", "2", "10.232.0.50", true));
    QCOMPARE(nextLine(watch, R"({"event":)"), line("A", "1", "10.232.0.50", true, R"("conflict":false)"));

    // The first device at .50 is A.
    QVERIFY(simulator.control(QStringLiteral("change orvel 10.232.0.50 ip=10.232.0.11")));
    // A has two old values, its address and its mark; B did not move and has only its mark.
    QCOMPARE(twoLines(), (QList<QByteArray>{line("A", "1", "10.232.0.11", false, R"("ip":"10.232.0.50","conflict":true)"),
                                            line("B", "2", "10.232.0.50", false, R"("conflict":true)")}));
    ::kill(pid_t(watch.processId()), SIGTERM);
    QVERIFY(watch.waitForFinished(int(3000 * Speed::sanitizerFactor)));
    QCOMPARE(watch.exitCode(), 130);
}

// The process has to start inside a network namespace, so startWatch cannot be used and the data
// directory is set here again. The message must go to standard error, with nothing on standard
// output.
void tst_Watch::noInterface()
{
    QProcess watch;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
    watch.setProcessEnvironment(environment);
    Lab::startInNamespace(watch, Lab::emptyNamespace(), qEnvironmentVariable("SKELVO_CLI"),
                          {QStringLiteral("watch"), QStringLiteral("--seconds"), QStringLiteral("1")});
    QVERIFY(watch.waitForFinished(30000));
    QCOMPARE(watch.exitCode(), 4);
    QCOMPARE(watch.readAllStandardOutput(), QByteArray());
    QVERIFY(watch.readAllStandardError().contains("no usable network interface"));
}

QTEST_GUILESS_MAIN(tst_Watch)

#include "tst_watch.moc"
