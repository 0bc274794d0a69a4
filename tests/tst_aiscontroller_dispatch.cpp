/*
 * Sends damaged, foreign and misplaced lines to an AisController and then checks that it still
 * carries out a normal command. Most tests follow one pattern: set the device kind, send the line,
 * then call stillAnswers(), whose round trip also makes sure that the line was handled before any
 * counts are read. Requests are matched to replies by a running number, so several tests also look
 * at how many requests are still pending. The last tests attach, detach and swap links, where the
 * engine must neither hear a link twice nor go on listening to an old one.
 */
#include <QtTest>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"

// What happens to each line the link hands over: where it goes, and that no
// line, however damaged, stops the ones after it.
class TestAisControllerDispatch : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EngineRig> m_rig;

    AisController& engine() { return m_rig->engine(); }

    // A good exchange after whatever came before: proves the engine still
    // reads the line, and that everything before it has been handled.
    bool stillAnswers()
    {
        // Replies arrive in the order they are sent, so once this one is in, earlier lines have
        // been read too. The call uses up one request number and adds one unlock1 to the unit's
        // command list, which matters to tests that count either. It returns false when no answer
        // comes within three seconds.
        m_rig->unit().setShellReply("unlock1", {"4242"});
        QSignalSpy responses(&engine(), &AisController::unlock1Response);
        engine().AntiTamperUnlock1();
        return responses.wait(3000) && responses.first().first().toString() == QLatin1String("4242");
    }

private slots:
    void init()
    {
        // The rig attaches the engine to its link when it opens, so every test starts with a
        // connected Tarvel unit, and a further OnSerialOpened() in a test is a second attach.
        m_rig.reset(new EngineRig(FakeUnit::tarvel()));
        QVERIFY(m_rig->open());
    }

    void cleanup() { m_rig.reset(); }

    void garbageNeverStopsLaterLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("garbage");
        const QList<QPair<const char*, QByteArray>> garbage = {
            {"binary", QByteArray("\x00\xff\x01$\x80\x7f*\x00\r\n", 10)},
            {"lone start characters", "$\r\n!\r\n$$$$\r\n*\r\n"},
            {"sentence without checksum", "$PDXV,255,vin,0,12000\r\n"},
            {"lower-case checksum", "$PDXV,255,vin,0,1*4f\r\n"},
            {"star at the end", "$PDXV,255,vin,0,1*\r\n"},
            {"long line", QByteArray(20000, 'A') + "\r\n"},
            {"long sentence", "$PDXV,255," + QByteArray(5000, ',') + "*00\r\n"},
            {"only commas", QByteArray(300, ',') + "\r\n"},
            {"prompt", ">"},
            {"escapes at the end", "$PDXV,255,vin^,0,^2\r\n"},
            {"module banner", "CMD\r\nAOK\r\nERR: bad\r\n"},
            {"test-mode lines", "%\r\n%00\r\n%ZZZZ\r\nOlvane\r\n"},
        };
        // Each of the twelve pieces of garbage is tried with four device kinds, 48 rows in all,
        // since the kind decides how a line is read.
        for (int kind : {int(AisController::Tarvel), int(AisController::Vossik),
                         int(AisController::OlvaneIII), int(AisController::LogReplay)}) {
            for (const auto& row : garbage)
                QTest::addRow("kind %d, %s", kind, row.first) << kind << row.second;
        }
    }

    void garbageNeverStopsLaterLines()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, garbage);
        AisControllerTestAccess::SetDeviceKind(engine(), kind);
        QVERIFY(m_rig->unit().send(garbage));
        // Ends a line the garbage may have left open, such as the lone ">" prompt. Without it the
        // next reply would be glued to that rest and lost.
        QVERIFY(m_rig->unit().send("\r\n"));
        // Olvane units have no shell; their replies are not read as shell replies.
        AisControllerTestAccess::SetDeviceKind(engine(), kind == AisController::OlvaneIII ? AisController::Tarvel : kind);
        QVERIFY(stillAnswers());
    }

    // Shell replies that lack what a reply needs.
    void damagedReplies_data()
    {
        // A reply consists of the address, a result code, the echoed command, the request number
        // and the values. An empty error text in a row means that the reply must be passed over in
        // silence.
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("error");
        QTest::newRow("address only") << QByteArray("$PDXV") << QString();
        QTest::newRow("empty result code") << QByteArray("$PDXV,,unlock1,0,1") << QString();
        QTest::newRow("result code no number") << QByteArray("$PDXV,x,unlock1,0,1") << QString();
        // From here on the result code is usable, so the engine knows that this was meant as an
        // answer, and a missing echo is reported. With an unreadable code, as in the rows above,
        // it stays quiet.
        QTest::newRow("no echo") << QByteArray("$PDXV,255") << QString("Invalid response from the AIS");
        QTest::newRow("empty echo") << QByteArray("$PDXV,255,,0,1") << QString("Invalid response from the AIS");
        QTest::newRow("no sequence number") << QByteArray("$PDXV,255,unlock1") << QString();
        QTest::newRow("sequence no number") << QByteArray("$PDXV,255,unlock1,x,1") << QString();
        // Code 3 raises an error, while 254 in the next row raises none; neither delivers a
        // response.
        QTest::newRow("not executed") << QByteArray("$PDXV,3,unlock1,0,1") << QString("The AIS could not execute the command");
        QTest::newRow("ignored") << QByteArray("$PDXV,254,unlock1,0,1") << QString();
        QTest::newRow("other vendor") << QByteArray("$PXYZ,255,unlock1,0,1") << QString();
        QTest::newRow("not proprietary") << QByteArray("$GPDXV,255,unlock1,0,1") << QString();
    }

    void damagedReplies()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, error);
        // The unit keeps silent on the first unlock1 and answers the second, the one from
        // stillAnswers(). This leaves the damaged reply as the only candidate for request 0.
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "unlock1", 0, 1);
        QSignalSpy errors(&engine(), &AisController::Error);
        QSignalSpy responses(&engine(), &AisController::unlock1Response);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        engine().AntiTamperUnlock1();   // number 0, left unanswered by the unit
        // The request has to be on its way before the damaged reply is sent; otherwise the reply
        // would meet no open request and the test would prove little.
        QVERIFY(m_rig->waitForCommand("unlock1"));
        QVERIFY(m_rig->unit().sendSentence(reply));
        QVERIFY(stillAnswers());        // number 1, answered
        // The single response is the good one to request 1, so the damaged reply was not taken for
        // an answer to request 0.
        QCOMPARE(responses.count(), 1);
        QCOMPARE(unexpected.count(), 0);
        QCOMPARE(errors.count(), error.isEmpty() ? 0 : 1);
        if (!error.isEmpty())
            QCOMPARE(errors.first().first().toString(), error);
        // Request 0 is still open: even a reply that raises an error does not settle it.
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    void subSentencesNeverReachTheShellParser_data()
    {
        QTest::addColumn<QByteArray>("word");
        QTest::newRow("EPV") << QByteArray("EPV");
        QTest::newRow("FTA") << QByteArray("FTA");
        QTest::newRow("UPD") << QByteArray("UPD");
        QTest::newRow("VDQ") << QByteArray("VDQ");
        // The known word sits inside a longer one here.
        QTest::newRow("inside a longer word") << QByteArray("XFTAX");
    }

    void subSentencesNeverReachTheShellParser()
    {
        QFETCH(QByteArray, word);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QSignalSpy errors(&engine(), &AisController::Error);
        // Apart from the word in place of the result code, the sentence looks just like a valid
        // answer to unlock1 with number 0.
        QVERIFY(m_rig->unit().sendSentence("$PDXV," + word + ",unlock1,0,1"));
        QVERIFY(stillAnswers());
        // A sub-sentence reader may report the answer as its own unexpected
        // one, never as the shell's.
        for (const QList<QVariant>& report : unexpected)
            QVERIFY2(report.first().toString().startsWith(QLatin1Char('P')), qPrintable(report.first().toString()));
        QCOMPARE(errors.count(), 0);
    }

    // The same reply is sent twice, first with the kind set to Olvane and then as Tarvel. The
    // first must pass unused, which shows in two ways: one response instead of two, and one
    // request left pending.
    void olvaneRepliesAreNotShellReplies()
    {
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::OlvaneIII);
        m_rig->unit().setShellReply("unlock1", {"4242"});
        QSignalSpy responses(&engine(), &AisController::unlock1Response);
        engine().AntiTamperUnlock1();
        QVERIFY(m_rig->waitForCommand("unlock1"));
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Tarvel);
        QVERIFY(stillAnswers());
        QCOMPARE(responses.count(), 1);   // only the Tarvel one
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    void vossikRestartIsReported_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("resets");
        // The marker is found in the middle of the line, after other text. The next row shows that
        // upper and lower case matter, and the last that the same marker means nothing from a
        // Tarvel unit.
        QTest::newRow("Vossik") << int(AisController::Vossik) << QByteArray("Boot... Application: 0502 v1.2\r\n") << 1;
        QTest::newRow("Vossik, other case") << int(AisController::Vossik) << QByteArray("application: 0502\r\n") << 0;
        QTest::newRow("Tarvel") << int(AisController::Tarvel) << QByteArray("Application: 0502\r\n") << 0;
    }

    void vossikRestartIsReported()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, line);
        QFETCH(int, resets);
        AisControllerTestAccess::SetDeviceKind(engine(), kind);
        QSignalSpy resetSpy(&engine(), &AisController::VossikReset);
        QVERIFY(m_rig->unit().send(line));
        // The raw line draws no answer of its own, so this exchange is what guarantees it was read
        // before the resets are counted, also in the rows that expect none.
        QVERIFY(stillAnswers());
        QCOMPARE(resetSpy.count(), resets);
    }

    void attachingTwiceDoublesNothing()
    {
        // If the signals were connected a second time, each command would be written twice and
        // each reply read twice. The test looks at both directions: the responses counted here and
        // the commands the unit received.
        engine().OnSerialOpened(&m_rig->link());
        // Attaching puts the kind back to Unknown, so it has to be set again before a shell
        // exchange.
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Tarvel);
        QSignalSpy responses(&engine(), &AisController::unlock1Response);
        QVERIFY(stillAnswers());
        // A doubled response could come slightly later than the first, so the count is taken after
        // a pause.
        EngineRig::settle(100);
        QCOMPARE(responses.count(), 1);
        int sent = 0;
        for (const FakeUnit::Command& command : m_rig->unit().commands())
            sent += command.text == QLatin1String("unlock1") ? 1 : 0;
        QCOMPARE(sent, 1);
    }

    void detachedEngineHearsNothing()
    {
        QSignalSpy responses(&engine(), &AisController::unlock1Response);
        m_rig->unit().setShellReply("unlock1", {"4242"});
        engine().AntiTamperUnlock1();
        QVERIFY(m_rig->waitForCommand("unlock1"));
        // Only the engine lets go; the link itself stays open and the unit can still write to it.
        // Whatever arrives during the pause must not reach the spy.
        engine().OnSerialClosed(&m_rig->link());
        EngineRig::settle(200);
        QCOMPARE(responses.count(), 0);
        // Closing a link that is not the attached one changes nothing.
        engine().OnSerialOpened(&m_rig->link());
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Tarvel);
        // This one was never opened or attached. The engine has to compare the pointer with its
        // own link before it detaches, or the exchange below would fail.
        SerialController other;
        engine().OnSerialClosed(&other);
        engine().OnSerialClosed(nullptr);
        QVERIFY(stillAnswers());
    }

    // A second link replaces the first: commands go to the new unit only,
    // the old one's lines are no longer heard, its requests are forgotten.
    void secondLinkReplacesTheFirst()
    {
        m_rig->unit().addFault(FakeUnit::Fault::NoReply, "unlock1", 0, 1);
        engine().AntiTamperUnlock1();   // number 1 (the probe on attaching took 0), on the first link
        QVERIFY(m_rig->waitForCommand("unlock1"));

        std::unique_ptr<FakeUnit> second = FakeUnit::tarvel();
        SerialController secondLink;
        // Two units are now connected at once, each over its own link, so the old one can go on
        // talking after the switch.
        QVERIFY(secondLink.Open(second->portPath(), SerialController::BAUD38400));
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().OnSerialOpened(&secondLink);
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Tarvel);
        // Only the new detection's first probe, not yet answered.
        QCOMPARE(m_rig->pendingCount(), 1);

        QSignalSpy responses(&engine(), &AisController::unlock1Response);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        // The first unit's late answer to number 1 must not be heard.
        QVERIFY(m_rig->unit().sendSentence("$PDXV,255,unlock1,1,1"));
        // The old unit's late answer carries the value 1 and the new one answers 77, so the
        // response tells which of them was heard.
        second->setShellReply("unlock1", {"77"});
        // Taken before the new command is sent, so that the comparison at the end shows whether
        // anything more went to the first unit.
        const int firstBefore = m_rig->unit().commands().size();
        engine().AntiTamperUnlock1();
        QVERIFY(responses.wait(3000));
        EngineRig::settle(100);
        QCOMPARE(responses.count(), 1);
        QCOMPARE(responses.first().first().toString(), QString("77"));
        QCOMPARE(unexpected.count(), 0);
        int toSecond = 0;
        for (const FakeUnit::Command& command : second->commands())
            toSecond += command.text == QLatin1String("unlock1") ? 1 : 0;
        QCOMPARE(toSecond, 1);
        QCOMPARE(m_rig->unit().commands().size(), firstBefore);
        // Requests dropped with the old link must not be reported as timed out either.
        QCOMPARE(timeouts.count(), 0);

        // The engine was given the address of a local object, so it is detached before that object
        // is closed and destroyed.
        engine().OnSerialClosed(&secondLink);
        secondLink.Close();
    }

    void attachResetsTheDeviceKind()
    {
        // The rig left the kind at Tarvel. Detaching must not touch it, while the next attach
        // starts detection over from Unknown.
        QCOMPARE(engine().GetAISType(), int(AisController::Tarvel));
        engine().OnSerialClosed(&m_rig->link());
        // The kind stays until the next attach.
        QCOMPARE(engine().GetAISType(), int(AisController::Tarvel));
        engine().OnSerialOpened(&m_rig->link());
        QCOMPARE(engine().GetAISType(), int(AisController::Unknown));
        QCOMPARE(engine().GetBaudRateInUse(), QString("15"));
    }

    void replayIsItsOwnKind()
    {
        QTemporaryDir dir;
        QFile log(dir.filePath("traffic.log"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write("#\r\n$GPRMC,120000,A,5130.50,N,00005.00,W,0.0,0.0,010124,,*00\r\n");
        // Closing writes out the buffered data; the replay opens the file by name and would
        // otherwise find it empty.
        log.close();
        SerialController replay;
        QVERIFY(replay.OpenFile(log.fileName()));
        // A bare engine without rig or unit. The local name hides the engine() method for the rest
        // of this test.
        AisController engine;
        QSignalSpy sends(&engine, &AisController::Send);
        engine.OnSerialOpened(&replay);
        QCOMPARE(engine.GetAISType(), int(AisController::LogReplay));
        // Called by hand in place of the timer. With a real unit this step belongs to detection; a
        // log file cannot answer, so no command may go out, neither now nor during the attach that
        // the spy also covers.
        engine.OnResultTimeout();
        QCOMPARE(sends.count(), 0);
        engine.OnSerialClosed(&replay);
    }
};

QTEST_GUILESS_MAIN(TestAisControllerDispatch)
#include "tst_aiscontroller_dispatch.moc"
