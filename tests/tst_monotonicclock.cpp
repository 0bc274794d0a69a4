/*
 * Checks a process-wide millisecond clock that follows the system until a test time is set, and a
 * timer that measures on it. Because the test time is shared static state, each test must leave it
 * cleared; moving it by hand lets long spans be checked without waiting.
 */
#include <QtTest>

#include "MonotonicClock.h"
#include "MonotonicTimer.h"

class TestMonotonicClock : public QObject
{
    Q_OBJECT
private slots:
    // QtTest runs this after each test function, even a failed one, so a set time cannot leak into
    // the next.
    void cleanup() { MonotonicClock::ClearTestTime(); }

    void systemClockRunsForward()
    {
        QVERIFY(!MonotonicClock::HasTestTime());
        const qint64 before = MonotonicClock::NowMs();
        QTest::qWait(20);
        const qint64 after = MonotonicClock::NowMs();
        // The margin below 20 ms allows for coarse timers.
        QVERIFY2(after - before >= 15, qPrintable(QString::number(after - before)));
    }

    void testTimeStandsUntilMoved()
    {
        MonotonicClock::SetTestTime(1000);
        QVERIFY(MonotonicClock::HasTestTime());
        QTest::qWait(10);
        QCOMPARE(MonotonicClock::NowMs(), qint64(1000));
        MonotonicClock::AdvanceTestTime(250);
        QCOMPARE(MonotonicClock::NowMs(), qint64(1250));
        MonotonicClock::ClearTestTime();
        QVERIFY(!MonotonicClock::HasTestTime());
    }

    void advanceStartsFromTheSystemClock()
    {
        const qint64 now = MonotonicClock::NowMs();
        MonotonicClock::AdvanceTestTime(60000);
        QVERIFY(MonotonicClock::NowMs() >= now + 60000);
        // The 10 second slack covers real time passing between the calls.
        QVERIFY(MonotonicClock::NowMs() < now + 70000);
    }

    void timerMeasuresOnTheClock()
    {
        MonotonicClock::SetTestTime(-500);  // any reading will do, even a negative one
        MonotonicTimer timer;
        QVERIFY(!timer.isValid());
        QCOMPARE(timer.elapsed(), qint64(0));
        timer.start();
        QVERIFY(timer.isValid());
        QCOMPARE(timer.msecsSinceReference(), qint64(-500));
        MonotonicClock::AdvanceTestTime(601000);
        QCOMPARE(timer.elapsed(), qint64(601000));
        QVERIFY(timer.hasExpired(600999));
        // Expiry is strict: at exactly 601000 ms elapsed, a limit of 601000 has not yet expired.
        QVERIFY(!timer.hasExpired(601000));
        QCOMPARE(timer.restart(), qint64(601000));
        QCOMPARE(timer.elapsed(), qint64(0));
        timer.invalidate();
        QVERIFY(!timer.isValid());
        // Restarting an invalid timer returns 0 and starts it.
        QCOMPARE(timer.restart(), qint64(0));
        QVERIFY(timer.isValid());
    }
};

QTEST_GUILESS_MAIN(TestMonotonicClock)
#include "tst_monotonicclock.moc"
