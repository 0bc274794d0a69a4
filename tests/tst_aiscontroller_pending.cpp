#include <QTimer>
#include <QtTest>

#include <algorithm>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"
#include "MonotonicClock.h"

// Requests awaiting their answers, and when they are given up. The clock is
// the test's: ages move only when a test moves them, and a tick of the result
// timer is its public slot called by hand.
class TestAisControllerPending : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EngineRig> m_rig;

    AisController& engine() { return m_rig->engine(); }
    void tick() { engine().OnResultTimeout(); }
    static void advanceSeconds(double seconds) { MonotonicClock::AdvanceTestTime(qint64(seconds * 1000)); }

    void append(AisController::ResultType type, bool silent)
    {
        AisControllerTestAccess::AppendPendingRequest(engine(), type, 0, silent);
    }

private slots:
    void init()
    {
        MonotonicClock::SetTestTime(1000000);
        m_rig.reset(new EngineRig(FakeUnit::tarvel()));
        QVERIFY(m_rig->open());
    }

    void cleanup()
    {
        m_rig.reset();
        MonotonicClock::ClearTestTime();
    }

    // A reply removes its own request only: of two alike requests the
    // unanswered one stays and is given up six seconds after it was sent.
    void replyRemovesOnlyItsOwnRequest()
    {
        m_rig->unit().setShellReply("vin", {"12000"});
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "vin", 0, 1);
        QSignalSpy vins(&engine(), &AisController::Vin);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVin(false);
        advanceSeconds(1);
        engine().GetVin(false);
        QTRY_COMPARE_WITH_TIMEOUT(vins.count(), 1, 3000);
        QCOMPARE(m_rig->pendingCount(), 1);
        advanceSeconds(4.999);
        tick();
        QCOMPARE(timeouts.count(), 0);
        advanceSeconds(0.001);
        tick();
        QCOMPARE(timeouts.count(), 1);
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    void expiryAtSixSeconds()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "vok");
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVoltsOk();
        QVERIFY(m_rig->waitForCommand("vok"));
        advanceSeconds(5.999);
        tick();
        QCOMPARE(timeouts.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 1);
        advanceSeconds(0.001);
        tick();
        QCOMPARE(timeouts.count(), 1);
        QCOMPARE(m_rig->pendingCount(), 0);
        tick();
        QCOMPARE(timeouts.count(), 1);
    }

    void silentRequestExpiresWithoutTimeout()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "vin");
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVin(true);
        QVERIFY(m_rig->waitForCommand("vin"));
        advanceSeconds(6);
        tick();
        QCOMPARE(timeouts.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    // File transfers and the module reset are given up only when older than
    // 12 seconds, silent or not; the log request never.
    void longRequests_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<bool>("expiresAt13");
        QTest::newRow("file transfer") << int(AisController::ResultPdxvFileTransfer) << false << true;
        QTest::newRow("silent file transfer") << int(AisController::ResultPdxvFileTransfer) << true << true;
        QTest::newRow("module reset") << int(AisController::ResultPdxvUPD) << false << true;
        QTest::newRow("log request") << int(AisController::ResultPdxvVDQ) << false << false;
    }

    void longRequests()
    {
        QFETCH(int, type);
        QFETCH(bool, silent);
        QFETCH(bool, expiresAt13);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        append(AisController::ResultType(type), silent);
        advanceSeconds(12.999);
        tick();
        QCOMPARE(timeouts.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 1);
        advanceSeconds(0.001);
        tick();
        QCOMPARE(timeouts.count(), expiresAt13 ? 1 : 0);
        QCOMPARE(m_rig->pendingCount(), expiresAt13 ? 0 : 1);
        if (!expiresAt13) {
            advanceSeconds(24 * 3600);
            tick();
            QCOMPARE(m_rig->pendingCount(), 1);
            // Detaching forgets it, without a report.
            engine().OnSerialClosed(&m_rig->link());
            QCOMPARE(m_rig->pendingCount(), 0);
            QCOMPARE(timeouts.count(), 0);
        }
    }

    void oneTickReportsEveryExpiredRequest()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVoltsOk();
        engine().GetVin(true);
        engine().GetLEDs();
        append(AisController::ResultPdxvVDQ, false);
        engine().GetVSWR();
        QVERIFY(m_rig->waitForCommand("vswr"));
        advanceSeconds(7);
        tick();
        QCOMPARE(timeouts.count(), 3);
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    // A receiver of Timeout() asks again at once, as the configuration
    // sequence does: the new request must survive the tick that caused it.
    void timeoutReceiverMaySendAtOnce()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "vok");
        int retries = 0;
        connect(&engine(), &AisController::Timeout, this, [&]() {
            ++retries;
            engine().GetVoltsOk();
        });
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVoltsOk();
        engine().GetVoltsOk();
        advanceSeconds(6);
        tick();
        QCOMPARE(retries, 2);
        QCOMPARE(m_rig->pendingCount(), 2);
        QVERIFY(m_rig->unit().waitForLineMatching(
                    [](const QByteArray& line) { return line.contains(",vok,3*"); }, 3000) >= 0);
        // The retries are fresh: not given up before their own six seconds.
        advanceSeconds(5);
        tick();
        QCOMPARE(timeouts.count(), 2);
        advanceSeconds(1);
        tick();
        QCOMPARE(timeouts.count(), 4);
        QCOMPARE(m_rig->pendingCount(), 2);
    }

    void nothingExpiresWhileNoUnitIsIdentified()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply);
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Unknown);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVoltsOk();
        advanceSeconds(3600);
        tick();
        QCOMPARE(timeouts.count(), 0);
        // The request, and the silent probe that the tick sent instead.
        QCOMPARE(m_rig->pendingCount(), 2);
        // Once a unit is identified, the first tick gives it up.
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Tarvel);
        tick();
        QCOMPARE(timeouts.count(), 1);
    }

    // A long search with no unit: the silent question each probe leaves
    // behind is given up six seconds on, so the list stays short; a request
    // that reports its time-out still waits for the unit.
    void searchLeavesABoundedList()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply);
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Unknown);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVoltsOk();
        const QString request = AisControllerTestAccess::PendingList(engine());
        for (int i = 0; i < 200; ++i) {
            advanceSeconds(0.7);
            tick();
        }
        QVERIFY2(m_rig->pendingCount() <= 10, qPrintable(QString::number(m_rig->pendingCount())));
        QVERIFY(AisControllerTestAccess::PendingList(engine()).startsWith(request + QLatin1Char(' ')));
        QCOMPARE(timeouts.count(), 0);
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Tarvel);
        tick();
        QCOMPARE(timeouts.count(), 1);
    }

    void detachForgetsEverythingSilently()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVoltsOk();
        engine().GetVin(false);
        engine().OnSerialClosed(&m_rig->link());
        QCOMPARE(m_rig->pendingCount(), 0);
        // Without a link, requests leave nothing behind.
        engine().GetVoltsOk();
        QCOMPARE(m_rig->pendingCount(), 0);
        advanceSeconds(60);
        tick();
        QCOMPARE(timeouts.count(), 0);
    }

    // The seven timers as built: the result timer paces the search at 700 ms,
    // the watchdogs wait for their sentences, the vessel sweeps run at once.
    void timersAsBuilt()
    {
        AisController fresh;
        QList<QPair<int, bool>> timers;
        for (const QTimer* timer : fresh.findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            timers << qMakePair(timer->interval(), timer->isActive());
        std::sort(timers.begin(), timers.end());
        const QList<QPair<int, bool>> expected = {
            {700, true}, {2000, false}, {2000, false}, {2000, false}, {2000, false},
            {60000, true}, {600000, true}};
        QCOMPARE(timers, expected);
    }

    void agesUseTheMonotonicClock()
    {
        // The request ages by the monotonic clock alone: a day of test time
        // is a day, whatever the wall clock says.
        m_rig->unit().addFault(FakeUnit::Fault::NoReply);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().GetVoltsOk();
        QVERIFY(m_rig->waitForCommand("vok"));
        EngineRig::settle(1200);   // real time passes, the test clock does not
        tick();
        QCOMPARE(timeouts.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAisControllerPending)
#include "tst_aiscontroller_pending.moc"
