/*
 * Puts an AisController on a simulated unit, sends one request through one of its writers and
 * checks the line on the wire, the signal raised by the reply, or the timeout. Requests travel
 * through the data tables as Operations, closures that call a writer with its arguments already
 * bound. Replies go through unitAnswers(), which waits for a later marker sentence, so the checks
 * after it see the reply already handled. The tests of time set the test clock before openRig()
 * and then move it by hand, with a tick() after each step.
 */
#include <QtTest>

#include <functional>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"
#include "FakeUnitNmea.h"
#include "MonotonicClock.h"

using Operation = std::function<void(AisController&)>;
// Registers the closure type with Qt's meta-type system, through which addColumn() and QFETCH
// create, copy and check the cells of a data row.
Q_DECLARE_METATYPE(Operation)

// The unit's file, log and network-module sub-sentences: what each writer
// puts on the wire, what each answer is turned into, and how long a request
// waits for its answer.
class TestSubSentences : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EngineRig> m_rig;

    AisController& engine() { return m_rig->engine(); }
    FakeUnit& unit() { return m_rig->unit(); }

    void openRig()
    {
        m_rig.reset(new EngineRig(FakeUnit::tarvel()));
        QVERIFY(m_rig->open());
        // Drops whatever reached the unit while the link was opened, so a test that searches the
        // received lines finds only what its own request sent.
        unit().clearReceived();
    }

    void tick()
    {
        // The real ticks run on the same clock; one more changes nothing.
        engine().OnResultTimeout();
    }

    // A reply, then a sentence that is surely reported: once it is, the
    // reply has been handled.
    void unitAnswers(const QByteArray& reply)
    {
        // The spy must exist before the marker is sent, or its report could be missed and the wait
        // would run its full 3000 ms.
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QVERIFY(unit().sendSentence(reply));
        QVERIFY(unit().sendSentence("$PDXV,255,vok,99999,1"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // The reply may itself be reported as unexpected, ahead of the marker, so the
                // whole list is searched for "vok" and a mere count would not do.
                for (const QList<QVariant>& report : unexpected) {
                    if (report.first().toString() == QLatin1String("vok"))
                        return true;
                }
                return false;
            },
            3000));
    }

    // The arguments are captured by value because the closure is kept in a data row and runs after
    // this function has returned.
    static Operation epv(unsigned int property, char mode, char value, bool silent)
    {
        return [=](AisController& e) { e.sendTarvelPdxvEpv(property, QLatin1Char(mode), QLatin1Char(value), silent); };
    }
    // forLog picks the path and is also passed on as a flag. The same FTA answer is later
    // signalled as morventFtaReceivedForVdr() or morventFtaReceived() according to it.
    static Operation ftr(bool forLog, bool silent = false)
    {
        return [=](AisController& e) { e.sendTarvelPdxvFtr(forLog ? "/log/Quaymark2.log" : "/cfg/usernet.cfg", forLog, silent); };
    }
    // The writer takes the path and then the length; on the wire the length comes first, as in
    // "FTS,2048,/cfg/usernet.cfg".
    static Operation fts(bool silent = false)
    {
        return [=](AisController& e) { e.sendTarvelPdxvFts("/cfg/usernet.cfg", 2048, silent); };
    }
    // Type 0 puts "VDO" in the field after 3 and 9, type 1 leaves that field empty.
    static Operation vdq(int type)
    {
        return [=](AisController& e) { e.sendTarvelPdxvVdq(3, 9, type, false); };
    }
    static Operation upd()
    {
        return [](AisController& e) { e.sendMorventWiFiReset(); };
    }

private slots:
    void cleanup()
    {
        // The rig goes first, so no engine is left running when the clock returns to real time.
        // This runs after a failed row too, which keeps a stopped clock out of the next one.
        m_rig.reset();
        MonotonicClock::ClearTestTime();
    }

    void onTheWire_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("EPV query") << epv(4, 'Q', '0', true) << QByteArray("$PDXV,EPV,Q,4,S,");
        // The value goes out only for a command to property 10, together with a "C" in the field
        // before it. The query above and the command to property 9 are given '0' and '1', yet both
        // send "S" and an empty value.
        QTest::newRow("logging switch") << epv(10, 'C', '1', false) << QByteArray("$PDXV,EPV,C,10,C,1");
        QTest::newRow("command of another property") << epv(9, 'C', '1', false) << QByteArray("$PDXV,EPV,C,9,S,");
        QTest::newRow("FTR") << ftr(false) << QByteArray("$PDXV,FTR,/cfg/usernet.cfg");
        QTest::newRow("FTS") << fts() << QByteArray("$PDXV,FTS,2048,/cfg/usernet.cfg");
        QTest::newRow("VDQ own vessel") << vdq(0) << QByteArray("$PDXV,VDQ,Q,/log/Quaymark2.log,3,9,VDO,,");
        QTest::newRow("VDQ all") << vdq(1) << QByteArray("$PDXV,VDQ,Q,/log/Quaymark2.log,3,9,,,");
        QTest::newRow("UPD") << upd() << QByteArray("$PDXV,UPD,5,");
    }

    void onTheWire()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, text);
        openRig();
        operation(engine());
        // The request counts as pending as soon as the writer returns, before the unit has seen
        // the line.
        QCOMPARE(m_rig->pendingCount(), 1);
        const int at = unit().waitForLine("$PDXV,", 3000);
        QVERIFY(at >= 0);
        // The table holds the bare text; frame() completes it, so the framing is compared along
        // with the fields.
        QCOMPARE(unit().received().at(at), FakeUnitNmea::frame(text));
    }

    void withoutALinkNothingHappens()
    {
        // This engine has no rig and no unit. A request left pending here would wait for an answer
        // that cannot come, so both the sending and the pending count must stay at zero.
        AisController engine;
        QSignalSpy sent(&engine, &AisController::Send);
        for (const Operation& operation : {epv(4, 'Q', '0', true), ftr(true), fts(), vdq(0), upd()})
            operation(engine);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(AisControllerTestAccess::PendingCount(engine), 0);
    }

    void answers_data()
    {
        QTest::addColumn<Operation>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("expected");
        // SIGNAL() gives a plain string, which lets a row name the signal to spy on at run time;
        // the typed form of QSignalSpy would need a test for each signature.
        const QByteArray appVersion = SIGNAL(networkAppVersion(QString));
        const QByteArray fta = SIGNAL(morventFtaReceived(int,bool));
        const QByteArray ftaForLog = SIGNAL(morventFtaReceivedForVdr(int));
        const QByteArray vdqDone = SIGNAL(morventVdrLogFileCreationComplete(bool));
        const QByteArray logging = SIGNAL(userDisabledLogging(bool));

        QTest::newRow("EPV 1") << epv(1, 'Q', '0', true) << QByteArray("$PDXV,EPV,R,1,S,2.31.0") << appVersion << QVariantList{"2.31.0"};
        QTest::newRow("EPV 2") << epv(2, 'Q', '0', true) << QByteArray("$PDXV,EPV,R,2,S,1.02")
                               << QByteArray(SIGNAL(networkBootVersion(QString))) << QVariantList{"1.02"};
        QTest::newRow("EPV 3") << epv(3, 'Q', '0', true) << QByteArray("$PDXV,EPV,R,3,S,4.41")
                               << QByteArray(SIGNAL(wirelessVersion(QString))) << QVariantList{"4.41"};
        QTest::newRow("EPV 4") << epv(4, 'Q', '0', true) << QByteArray("$PDXV,EPV,R,4,S,WB-0042")
                               << QByteArray(SIGNAL(networkSerialNumber(QString))) << QVariantList{"WB-0042"};
        // "^2C" stands for a comma, which would otherwise end the field. Just two hex digits are
        // taken, so "v^2C2" becomes "v,2" and the last 2 survives.
        QTest::newRow("EPV escaped value") << epv(1, 'Q', '0', false) << QByteArray("$PDXV,EPV,R,1,S,v^2C2")
                                           << appVersion << QVariantList{"v,2"};
        // The reply carries 30 digits and the signal must bring the first 24.
        QTest::newRow("EPV value cut to 24") << epv(1, 'Q', '0', false)
                                             << QByteArray("$PDXV,EPV,R,1,S,123456789012345678901234567890")
                                             << appVersion << QVariantList{"123456789012345678901234"};
        // The signal says that logging is disabled, so a reported 1 gives true and a reported 0
        // gives false.
        QTest::newRow("logging off") << epv(10, 'Q', '0', false) << QByteArray("$PDXV,EPV,R,10,S,1") << logging << QVariantList{true};
        QTest::newRow("logging on") << epv(10, 'Q', '0', false) << QByteArray("$PDXV,EPV,R,10,S,0") << logging << QVariantList{false};
        // This reply and the two below are the same sentence. The pending request decides which
        // signal it becomes, and the bool tells a fetch (true) from a send (false).
        QTest::newRow("FTA for the log") << ftr(true) << QByteArray("$PDXV,FTA,1024") << ftaForLog << QVariantList{1024};
        QTest::newRow("FTA of a fetch") << ftr(false) << QByteArray("$PDXV,FTA,1024") << fta << QVariantList{1024, true};
        QTest::newRow("FTA of a send") << fts() << QByteArray("$PDXV,FTA,1024") << fta << QVariantList{1024, false};
        // A missing or unreadable length still answers the request, with 0 as the length.
        QTest::newRow("FTA without length") << fts() << QByteArray("$PDXV,FTA") << fta << QVariantList{0, false};
        QTest::newRow("FTA no number") << ftr(false) << QByteArray("$PDXV,FTA,none") << fta << QVariantList{0, true};
        QTest::newRow("UPD 5") << upd() << QByteArray("$PDXV,UPD,5") << QByteArray(SIGNAL(morventWirelessResetAckReceived()))
                               << QVariantList{};
        // Of the four VDQ replies only this one gives true: it needs a capital R and the 1 after
        // it.
        QTest::newRow("VDQ ready") << vdq(0) << QByteArray("$PDXV,VDQ,R,1") << vdqDone << QVariantList{true};
        QTest::newRow("VDQ ready without file") << vdq(0) << QByteArray("$PDXV,VDQ,R") << vdqDone << QVariantList{false};
        QTest::newRow("VDQ not ready") << vdq(0) << QByteArray("$PDXV,VDQ,N,1") << vdqDone << QVariantList{false};
        QTest::newRow("VDQ lower case") << vdq(0) << QByteArray("$PDXV,VDQ,r,1") << vdqDone << QVariantList{false};
    }

    void answers()
    {
        QFETCH(Operation, request);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, expected);
        openRig();
        QSignalSpy answered(&engine(), signal.constData());
        request(engine());
        unitAnswers(reply);
        QCOMPARE(answered.count(), 1);
        QCOMPARE(answered.first(), expected);
        // The answer must also take its request off the list, or that request could claim a later
        // reply.
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    void answersThatChangeNothing_data()
    {
        QTest::addColumn<Operation>("request");
        QTest::addColumn<QByteArray>("reply");
        QTest::newRow("UPD with another code") << upd() << QByteArray("$PDXV,UPD,4");
        QTest::newRow("EPV without value") << epv(1, 'Q', '0', false) << QByteArray("$PDXV,EPV,R,1,S,");
        QTest::newRow("EPV without property") << epv(1, 'Q', '0', false) << QByteArray("$PDXV,EPV,R,,S,x");
        // The mode field is "C" as in the request and not "R", so this is the command coming back
        // and no answer to it.
        QTest::newRow("EPV repeats its command") << epv(10, 'C', '1', false) << QByteArray("$PDXV,EPV,C,10,C,1");
    }

    // Signals none; an answer read as no answer leaves its request to expire.
    void answersThatChangeNothing()
    {
        QFETCH(Operation, request);
        QFETCH(QByteArray, reply);
        openRig();
        // These three signals are the ones the requests in the table would raise on a proper
        // answer.
        QSignalSpy reset(&engine(), &AisController::morventWirelessResetAckReceived);
        QSignalSpy version(&engine(), &AisController::networkAppVersion);
        QSignalSpy logging(&engine(), &AisController::userDisabledLogging);
        request(engine());
        unitAnswers(reply);
        QCOMPARE(reset.count() + version.count() + logging.count(), 0);
    }

    void answersWithoutRequest_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("label");
        // The label is "P" followed by the three letters of the sentence, so an FTA sentence is
        // reported as "PFTA".
        QTest::newRow("EPV") << QByteArray("$PDXV,EPV,R,1,S,2.31") << "PEPV";
        QTest::newRow("FTA") << QByteArray("$PDXV,FTA,10") << "PFTA";
        QTest::newRow("UPD") << QByteArray("$PDXV,UPD,5") << "PUPD";
        QTest::newRow("VDQ") << QByteArray("$PDXV,VDQ,R,1") << "PVDQ";
    }

    void answersWithoutRequest()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, label);
        openRig();
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QSignalSpy reset(&engine(), &AisController::morventWirelessResetAckReceived);
        QSignalSpy fta(&engine(), &AisController::morventFtaReceived);
        unitAnswers(reply);
        // The reply was sent before the marker, so its report is the first one.
        QCOMPARE(unexpected.first().first().toString(), label);
        QCOMPARE(reset.count() + fta.count(), 0);
    }

    void expiry_data()
    {
        QTest::addColumn<Operation>("request");
        QTest::addColumn<int>("expiresAtSecond");  // 0: never
        QTest::newRow("file fetch, silent") << ftr(false, true) << 13;
        QTest::newRow("file send") << fts() << 13;
        QTest::newRow("module reset") << upd() << 13;
        // This request has no limit; it must still be pending after 3600 steps of one second.
        QTest::newRow("log request") << vdq(0) << 0;
        QTest::newRow("EPV query, not silent") << epv(1, 'Q', '0', false) << 6;
    }

    void expiry()
    {
        QFETCH(Operation, request);
        QFETCH(int, expiresAtSecond);
        // The clock is set before the rig opens, so that the start of the request and the ticks
        // are measured on the same test time.
        MonotonicClock::SetTestTime(5000000);
        openRig();
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        unit().addFault(FakeUnit::Fault::NoReply);
        request(engine());
        const int last = expiresAtSecond ? expiresAtSecond : 3600;
        for (int second = 1; second <= last; ++second) {
            MonotonicClock::AdvanceTestTime(1000);
            tick();
            // With a limit of 13, second 12 still expects no timeout and one pending request;
            // second 13 expects one timeout and none pending, and the loop ends there.
            const bool expired = expiresAtSecond && second >= expiresAtSecond;
            QCOMPARE(timeouts.count(), expired ? 1 : 0);
            QCOMPARE(m_rig->pendingCount(), expired ? 0 : 1);
        }
    }

    // A data-log fetch that was never answered must not take the answer
    // meant for the next file request of another kind.
    void unansweredLogFetchIsForgotten_data()
    {
        QTest::addColumn<Operation>("next");
        QTest::addColumn<bool>("fetch");
        QTest::newRow("then a send") << fts() << false;
        QTest::newRow("then another fetch") << ftr(false) << true;
    }

    void unansweredLogFetchIsForgotten()
    {
        QFETCH(Operation, next);
        QFETCH(bool, fetch);
        MonotonicClock::SetTestTime(5000000);
        openRig();
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        QSignalSpy fta(&engine(), &AisController::morventFtaReceived);
        QSignalSpy ftaForLog(&engine(), &AisController::morventFtaReceivedForVdr);
        ftr(true)(engine());
        // 13 seconds is the limit the expiry table gives for file requests, so one tick is enough
        // to drop the log fetch.
        MonotonicClock::AdvanceTestTime(13000);
        tick();
        QCOMPARE(timeouts.count(), 1);

        next(engine());
        unitAnswers("$PDXV,FTA,512");
        QCOMPARE(ftaForLog.count(), 0);
        QCOMPARE(fta.count(), 1);
        // The inner parentheses keep the comma inside the braces from splitting the macro's
        // arguments. The flag shows that the answer went to the second request.
        QCOMPARE(fta.first(), (QVariantList{512, fetch}));
    }
};

// The class has Q_OBJECT in a source file, so the moc output has to be included below for its
// slots to be found.
QTEST_MAIN(TestSubSentences)
#include "tst_subsentences.moc"
