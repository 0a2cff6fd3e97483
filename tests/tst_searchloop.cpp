#include "logcapture.h"
#include "searchloop.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {
// Short, so a row takes a fraction of a second; long enough that a restart
// halfway is clearly halfway.
constexpr int durationMs = 400;
// How early the end may seem by the clock the test reads. On Windows a
// precise timer is a multimedia timer, counted on another clock than the
// performance counter QElapsedTimer reads; under Wine on a busy machine it
// ended 6 ms early by that counter (394 ms). One tick of Windows' default
// clock covers that; a coarse timer's 5 % would be 20 ms.
#ifdef Q_OS_WIN
constexpr int clockSkewMs = 16;
#else
constexpr int clockSkewMs = 1;
#endif
} // namespace

// The one timed search of both programs: how long it runs, what it logs and
// in which order it tells its owner.
class tst_SearchLoop : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other tests, so the program's log is started before the
    // first capture is made.
    void initTestCase();
    void steps_data();
    void steps();
    void remainingTime();
    void defaultLength();
};

void tst_SearchLoop::initTestCase()
{
    startProgramLog();
}

// The log texts are compared letter by letter, stoped included, so a changed message has to be
// changed here too.
void tst_SearchLoop::steps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("logged");
    QTest::addColumn<QStringList>("signalled");

    const QString started = QStringLiteral("Search started.");
    const QString ended = QStringLiteral("Search ended.");
    const QString stoped = QStringLiteral("Search stoped.");
    const QString stoppedSignal = QStringLiteral("stopped");
    const QString endedSignal = QStringLiteral("ended");

    // The two orders differ: the log says ended before stoped, while the signals come as stopped
    // and then ended. An owner that acts on ended can count on having had stopped already.
    QTest::addRow("runs out") << QStringList{QStringLiteral("start"), QStringLiteral("run out")}
                              << QStringList{started, ended, stoped} << QStringList{stoppedSignal, endedSignal};
    QTest::addRow("stopped by its owner")
        << QStringList{QStringLiteral("start"), QStringLiteral("stop"), QStringLiteral("wait past the end")}
        << QStringList{started, stoped} << QStringList{stoppedSignal};
    // Stopping an idle search is not ignored; it logs and signals like any other stop.
    QTest::addRow("stopped while idle") << QStringList{QStringLiteral("stop")} << QStringList{stoped}
                                        << QStringList{stoppedSignal};
    // A second start while running logs again but sends no stopped signal in between. Here the
    // first run is cut at about 200 ms and the end comes 400 ms after the second start.
    QTest::addRow("restarted halfway runs the full time again")
        << QStringList{QStringLiteral("start"), QStringLiteral("wait half"), QStringLiteral("start"), QStringLiteral("run out")}
        << QStringList{started, started, ended, stoped} << QStringList{stoppedSignal, endedSignal};
    QTest::addRow("started again after running out")
        << QStringList{QStringLiteral("start"), QStringLiteral("run out"), QStringLiteral("start"), QStringLiteral("run out")}
        << QStringList{started, ended, stoped, started, ended, stoped}
        << QStringList{stoppedSignal, endedSignal, stoppedSignal, endedSignal};
}

void tst_SearchLoop::steps()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, logged);
    QFETCH(QStringList, signalled);

    LogCapture log;
    SearchLoop search(durationMs);
    QStringList events;
    QElapsedTimer clock;
    clock.start();
    qint64 endedAt = -1;
    connect(&search, &SearchLoop::stopped, this, [&] { events.append(QStringLiteral("stopped")); });
    connect(&search, &SearchLoop::ended, this, [&] {
        events.append(QStringLiteral("ended"));
        endedAt = clock.elapsed();
        QVERIFY(!search.isRunning());
    });

    qint64 startedAt = -1;
    for (const QString &step : std::as_const(steps)) {
        if (step == QLatin1String("start")) {
            search.start();
            startedAt = clock.elapsed();
            endedAt = -1;
            QVERIFY(search.isRunning());
        } else if (step == QLatin1String("stop")) {
            search.stop();
            QVERIFY(!search.isRunning());
        } else if (step == QLatin1String("wait half")) {
            QTest::qWait(durationMs / 2);
        } else if (step == QLatin1String("wait past the end")) {
            QTest::qWait(durationMs + 200);
        } else if (step == QLatin1String("run out")) {
            QTRY_VERIFY_WITH_TIMEOUT(endedAt >= 0, durationMs + 5000);
            // The full time after the last start, and the given time, not the default.
            QVERIFY2(endedAt - startedAt >= durationMs - clockSkewMs, qPrintable(QString::number(endedAt - startedAt)));
            QVERIFY2(endedAt - startedAt < SearchLoop::defaultMs, qPrintable(QString::number(endedAt - startedAt)));
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }

    QCOMPARE(events, signalled);
    QCOMPARE(log.messages(QStringLiteral(" DEBUG  ")), logged);
    QCOMPARE(log.messages(), logged);
}

void tst_SearchLoop::remainingTime()
{
    SearchLoop search(durationMs);
    QCOMPARE(search.durationMs(), durationMs);
    QCOMPARE(search.remainingMs(), 0);
    search.start();
    const int atStart = search.remainingMs();
    QVERIFY2(atStart > durationMs / 2 && atStart <= durationMs, qPrintable(QString::number(atStart)));
    QTest::qWait(durationMs / 2);
    const int halfway = search.remainingMs();
    // The wait takes at least 200 of the 400 ms, so no more than 200 may be left.
    QVERIFY2(halfway < atStart && halfway <= durationMs / 2, qPrintable(QString::number(halfway)));
    search.stop();
    QCOMPARE(search.remainingMs(), 0);
}

void tst_SearchLoop::defaultLength()
{
    // Both programs' search runs 8 s unless skelvo-cli is told otherwise.
    QCOMPARE(SearchLoop().durationMs(), 8000);
    QCOMPARE(SearchLoop::defaultMs, 8000);
}

QTEST_GUILESS_MAIN(tst_SearchLoop)
#include "tst_searchloop.moc"
