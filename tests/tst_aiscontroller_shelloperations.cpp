/*
 * Drives the controller against a fake unit and compares the shell command sentences that arrive
 * there with the expected ones. Each test gets its own rig, calls an operation on the engine and
 * waits until the unit has read the resulting command, or a marker command sent after it.
 * Table-driven tests carry the operation itself as a data column. Command counts taken beforehand
 * separate the new commands from those of attaching, and the sequence numbers and the pending
 * count show whether a refused or dropped operation left a trace. Other tests cover an engine
 * without a link, another device kind and a call from a second thread.
 */
#include <QtConcurrent>
#include <QtTest>

#include <functional>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"

using Operation = std::function<void(AisController&)>;
// Lets a QVariant hold an Operation, which addColumn and QFETCH need for it to be a data column.
// It has to stand at global scope, outside the class.
Q_DECLARE_METATYPE(Operation)

// Every shell operation, checked where it matters: on the wire, as the fake
// unit reads the command sentence (level, access code, return type, text).
class TestAisControllerShellOperations : public QObject
{
    Q_OBJECT

private:
    // Built anew before every test function and every data row, so the numbering starts again each
    // time. The checks for sequence 1 depend on that: number 0 is the probe's, and 1 is the first
    // a test can cause.
    std::unique_ptr<EngineRig> m_rig;

    // Sends `marker` (a command every kind gets) after `op`, so that a test
    // knows when everything `op` would have sent has arrived.
    QList<FakeUnit::Command> commandsOf(const Operation& op)
    {
        // The list of received commands only grows, so its size now is the index of the first
        // command that op can add.
        const int before = m_rig->unit().commands().size();
        op(m_rig->engine());
        m_rig->engine().SetDeepSleep();
        if (!m_rig->waitForCommand(QStringLiteral("deepsleep"), 3000, before))
            return {};
        // The marker goes out last and is therefore the last entry. With it removed, what remains
        // is what op itself sent. SetDeepSleep can be the marker only as long as it is sent to
        // every device kind a test sets.
        QList<FakeUnit::Command> commands = m_rig->unit().commands().mid(before);
        commands.removeLast();
        return commands;
    }

private slots:
    void init()
    {
        m_rig.reset(new EngineRig(FakeUnit::tarvel()));
        QVERIFY(m_rig->open());
    }

    void cleanup() { m_rig.reset(); }

    void eachOperationSendsItsCommand_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("returnType");
        QTest::addColumn<QString>("text");

        // Taking the operation as an Operation lets a row pass either a member function pointer or
        // a lambda: std::function calls both with the engine as argument. The text becomes a
        // QString because the streamed type must match the column's type exactly.
        auto row = [](const char* name, Operation op, int level, int returnType, const char* text) {
            QTest::newRow(name) << op << level << returnType << QString::fromLatin1(text);
        };
        using E = AisController;
        // Configuration items.
        row("GetSBASMode", &E::GetSBASMode, 0, 1, "nvgeti \"sbasmode\"");
        row("SetSBASMode", [](E& e) { e.SetSBASMode(2); }, 0, 1, "setsbasmode 2");
        row("GetNmea1Baud", &E::GetNmea1Baud, 0, 1, "nvgeti \"nmea1baud\"");
        row("GetNmea2Baud", &E::GetNmea2Baud, 0, 1, "nvgeti \"nmea2baud\"");
        row("SetNmeaBauds", [](E& e) { e.SetNmeaBauds(38400, 4800); }, 0, 1, "nmeabaud 38400,4800");
        row("GetNm1RX4800", &E::GetNm1RX4800, 0, 1, "getnm1rx4800");
        row("GetGnssType", &E::GetGnssType, 0, 1, "getextgps");
        row("GetGnssMode", &E::GetGnssMode, 0, 1, "getgnssmode");
        // A negative mode keeps its sign in the command text.
        row("SetGnssMode", [](E& e) { e.SetGnssMode(-3); }, 0, 1, "setgnssmode -3");
        row("GetMmsiRangeMin", &E::GetMmsiRangeMin, 0, 1, "getmmsimin");
        row("GetMmsiRangeMax", &E::GetMmsiRangeMax, 0, 1, "getmmsimax");
        row("GetGPSFilter", &E::GetGPSFilter, 0, 1, "nvgeti \"gpsfilt\"");
        // The largest unsigned 32-bit value; passed through a signed int it would come out as -1.
        row("SetGPSFilter", [](E& e) { e.SetGPSFilter(4294967295u); }, 0, 1, "gpsfilt_nv 4294967295");
        row("SetMsg27Enabled false", [](E& e) { e.SetMsg27Enabled(false); }, 0, 1, "setlrben 0");
        row("SetMsg27Enabled true", [](E& e) { e.SetMsg27Enabled(true); }, 0, 1, "setlrben 1");
        row("getMessage27Enabled", &E::getMessage27Enabled, 0, 1, "getlrben 0");
        row("GetDestinationMMSI", &E::GetDestinationMMSI, 2, 1, "nvgeti \"destmmsi\"");
        row("SetDestinationMMSI", [](E& e) { e.SetDestinationMMSI("235012345"); }, 2, 1, "setdestmmsi 235012345");
        // An empty MMSI becomes 0, so the command never goes out without its argument.
        row("SetDestinationMMSI empty", [](E& e) { e.SetDestinationMMSI(""); }, 2, 1, "setdestmmsi 0");
        row("GetFrequencyA", &E::GetFrequencyA, 2, 1, "nvgeti \"tx1freq\"");
        // The frequency is given in MHz and sent in whole Hz: 161.975 becomes 161975000. The
        // comparison is exact, so a product cut off at 161974999 would fail. The first argument, 1
        // or 2, tells frequency A from B.
        row("SetFrequencyA", [](E& e) { e.SetFrequencyA(161.975); }, 2, 1, "setaisfreq 1, 161975000");
        row("GetFrequencyB", &E::GetFrequencyB, 2, 1, "nvgeti \"tx2freq\"");
        row("SetFrequencyB", [](E& e) { e.SetFrequencyB(162.025); }, 2, 1, "setaisfreq 2, 162025000");
        row("GetMsg18LowRate", &E::GetMsg18LowRate, 2, 1, "nvgeti \"msg18tilow\"");
        row("SetMsg18LowRate", [](E& e) { e.SetMsg18LowRate(180); }, 2, 1, "setaislowrate 180");
        row("GetMsg18SOGThreshold", &E::GetMsg18SOGThreshold, 2, 1, "nvgeti \"msg18thresh\"");
        // The threshold is sent as a whole number of tenths: 2.55 goes out as 25, not 26.
        row("SetMsg18SOGThreshold", [](E& e) { e.SetMsg18SOGThreshold(2.55); }, 2, 1, "setaissogthresh 25");
        row("GetMsg18HighRate", &E::GetMsg18HighRate, 2, 1, "nvgeti \"msg18tihigh\"");
        // The largest unsigned 16-bit value has to arrive unchanged.
        row("SetMsg18HighRate", [](E& e) { e.SetMsg18HighRate(65535); }, 2, 1, "setaishighrate 65535");
        row("GetMsg24Rate", &E::GetMsg24Rate, 2, 1, "getmsg24ti");
        row("SetMsg24Rate", [](E& e) { e.SetMsg24Rate(360); }, 2, 1, "setmsg24ti 360");
        // The queries for a stored text, a version, a serial number or the vendor ask for return
        // type 2; the other rows ask for 1.
        row("GetMsg25Text", &E::GetMsg25Text, 2, 2, "getmsg25txt");
        // Texts are compared as the unit reads them after undoing the escapes. On the wire this
        // comma travels as ^2C.
        row("SetMsg25Text", [](E& e) { e.SetMsg25Text("AB,C"); }, 2, 1, "setmsg25txt \"AB,C\"");
        row("GetMsg14Text", &E::GetMsg14Text, 2, 2, "getmsg14txt");
        row("SetMsg14Text", [](E& e) { e.SetMsg14Text("MAN OVERBOARD*"); }, 2, 1, "setmsg14txt \"MAN OVERBOARD*\"");
        row("GetMsg25HoldCheck", &E::GetMsg25HoldCheck, 2, 1, "getholdidchk");
        row("SetMsg25HoldCheck", [](E& e) { e.SetMsg25HoldCheck(true); }, 2, 1, "setholdidchk 1");
        row("GetMsg25DAC", &E::GetMsg25DAC, 2, 1, "getmsg25dac");
        row("SetMsg25DAC", [](E& e) { e.SetMsg25DAC(235); }, 2, 1, "setmsg25dac 235");
        row("GetMsg25FI", &E::GetMsg25FI, 2, 1, "getmsg25fi");
        row("SetMsg25FI", [](E& e) { e.SetMsg25FI(10); }, 2, 1, "setmsg25fi 10");
        row("sendGetVdrStartDate", &E::sendGetVdrStartDate, 2, 1, "getvdrstart");
        row("sendGetVdrEndDate", &E::sendGetVdrEndDate, 2, 1, "getvdrend");
        row("sendGetOrbicastEnabled", &E::sendGetOrbicastEnabled, 2, 1, "getaben");
        row("sendSetOrbicastEnabled", [](E& e) { e.sendSetOrbicastEnabled("1"); }, 2, 1, "setaben 1");
        row("sendGetOrbicastVdoEnabled", &E::sendGetOrbicastVdoEnabled, 2, 1, "getabvdo");
        row("sendSetOrbicastVdoEnabled", [](E& e) { e.sendSetOrbicastVdoEnabled("0"); }, 2, 1, "setabvdo 0");
        row("GetMorventWiFiPowerState", [](E& e) { e.GetMorventWiFiPowerState(false); }, 0, 1, "getwirelesspoweroff");
        // The argument means "power off", so true sends 1 and switches the power off, while false
        // sends 0.
        row("sendMorventWiFiPowerState off", [](E& e) { e.sendMorventWiFiPowerState(true); }, 0, 1, "setwirelesspoweroff 1");
        row("sendMorventWiFiPowerState on", [](E& e) { e.sendMorventWiFiPowerState(false); }, 0, 1, "setwirelesspoweroff 0");
        // Unit facts, detection and diagnostics.
        row("GetVersion", [](E& e) { e.GetVersion(false); }, 0, 2, "appver");
        row("GetWiFiEnabled", [](E& e) { e.GetWiFiEnabled(true); }, 0, 1, "getwifien");
        // The flag only makes the request's expiry silent. It leaves no trace in the sentence, so
        // one row for each query is enough.
        row("GetVin", [](E& e) { e.GetVin(false); }, 0, 1, "vin");
        row("GetAntiTamperEnabled", [](E& e) { e.GetAntiTamperEnabled(true); }, 0, 1, "getatavail");
        row("GetAntiTamperState", [](E& e) { e.GetAntiTamperState(false); }, 0, 1, "getatstate");
        row("GetVdrEnabled", [](E& e) { e.GetVdrEnabled(true); }, 0, 1, "getvdren");
        row("GetOrbicastEnabled", [](E& e) { e.GetOrbicastEnabled(true); }, 0, 1, "getabavail");
        row("GetIsBeiDouAllowed", [](E& e) { e.GetIsBeiDouAllowed(true); }, 0, 1, "getisbeidouallowed");
        row("GetMorventWirelessPcaFitted", [](E& e) { e.GetMorventWirelessPcaFitted(true); }, 0, 1, "getwirelesspcafitted");
        row("GetLEDs", &E::GetLEDs, 0, 1, "get_leds");
        row("GetVSWR", &E::GetVSWR, 0, 1, "vswr");
        row("GetVoltsOk", &E::GetVoltsOk, 0, 1, "vok");
        row("GetBootloaderVersion", &E::GetBootloaderVersion, 0, 2, "bootver");
        row("GetPCASerno", &E::GetPCASerno, 0, 2, "getserno");
        row("GetProductSerno", &E::GetProductSerno, 0, 2, "getpserno");
        row("GetVendorID", &E::GetVendorID, 0, 2, "nvgets \"vendor\"");
        // Anti-tamper lock and one-shot commands.
        row("AntiTamperUnlock1", &E::AntiTamperUnlock1, 0, 1, "unlock1");
        row("AntiTamperUnlock2", [](E& e) { e.AntiTamperUnlock2("271828"); }, 0, 1, "unlock2 271828");
        // The caret introduces an escape on the wire, as in ^2C, so a password that contains one
        // has to come back from the unit's decoding unchanged.
        row("AntiTamperSetPassword", [](E& e) { e.AntiTamperSetPassword("s3cr^t"); }, 0, 1, "setatsecret \"s3cr^t\"");
        row("SetDeepSleep", &E::SetDeepSleep, 2, 1, "deepsleep");
        row("ResetUnit", &E::ResetUnit, 0, 1, "reset");
    }

    void eachOperationSendsItsCommand()
    {
        QFETCH(Operation, op);
        QFETCH(int, level);
        QFETCH(int, returnType);
        QFETCH(QString, text);

        // Leaves out what the unit received while the rig was opened; the check for exactly one
        // command counts from here.
        const int before = m_rig->unit().commands().size();
        op(m_rig->engine());
        QVERIFY(m_rig->waitForCommand(text, 3000, before));
        const QList<FakeUnit::Command> commands = m_rig->unit().commands().mid(before);
        QCOMPARE(commands.size(), 1);
        const FakeUnit::Command& command = commands.first();
        QVERIFY2(command.wellFormed, command.line.constData());
        QVERIFY(command.checksumOk);
        QCOMPARE(command.level, level);
        QVERIFY2(command.accessOk, qPrintable(command.accessCode));
        QCOMPARE(command.returnType, returnType);
        QCOMPARE(command.text, text);
        // The operation has entered one request to await its answer, and the probe made on
        // attaching no longer counts.
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    // The exact line, and the numbering that goes on from it. The
    // detection's first probe, made on attaching, took number 0.
    void commandSentenceOnTheWire()
    {
        // With 0 taken by the probe, these five requests use 1 to 5. Waiting for the one numbered
        // 5 shows that all have arrived, so the next request must carry 6.
        for (int i = 0; i < 5; ++i)
            m_rig->engine().GetVoltsOk();
        QVERIFY(m_rig->unit().waitForLineMatching(
                    [](const QByteArray& line) { return line.contains(",vok,5*"); }, 3000) >= 0);
        // This counts raw lines, not parsed commands, because the searches below run over
        // received().
        const int before = m_rig->unit().received().size();
        m_rig->engine().GetVin(false);
        m_rig->engine().GetVin(false);
        const int at = m_rig->unit().waitForLine("$PDXV,0,0,0,1,vin,6*", 3000, before);
        QVERIFY(at >= 0);
        // The checksum is the XOR of the characters between $ and *, in hexadecimal: 5C for this
        // line. It covers the sequence number too, so the same command numbered 7 would end in 5D.
        QCOMPARE(m_rig->unit().received().at(at), QByteArray("$PDXV,0,0,0,1,vin,6*5C\r\n"));
        QVERIFY(m_rig->unit().waitForLine("$PDXV,0,0,0,1,vin,7*", 3000, before) >= 0);
    }

    void reservedCharactersAreEscapedAndCounted()
    {
        const int before = m_rig->unit().commands().size();
        m_rig->engine().SetMsg25Text("A,B*C");
        QVERIFY(m_rig->waitForCommand("setmsg25txt \"A,B*C\"", 3000, before));
        const FakeUnit::Command command = m_rig->unit().commands().at(before);
        // A comma separates the fields and an asterisk starts the checksum, so inside the text
        // each is replaced by a caret and its hexadecimal character code: 2C and 2A. The wait
        // above matches the decoded text, while this checks the form that was sent.
        QCOMPARE(command.escaped, QString("setmsg25txt \"A^2CB^2AC\""));
        QVERIFY(command.checksumOk);
    }

    void levelCodesAreTheConfiguredOnes()
    {
        // Level 2 goes out with the code that was configured, whatever the build carries.
        const FakeUnitProfile::Codes codes = FakeUnitProfile::testCodes();
        const int before = m_rig->unit().commands().size();
        m_rig->engine().SetDeepSleep();
        QVERIFY(m_rig->waitForCommand("deepsleep", 3000, before));
        QCOMPARE(m_rig->unit().commands().at(before).accessCode, codes.access.at(2));
        // The raw line is searched as well, so the check does not rest on the fake unit's parsing
        // alone.
        QVERIFY(m_rig->unit().commands().at(before).line.contains(codes.access.at(2).toLatin1()));
    }

    void olvaneUnitGetsOnlyTheSharedCommands_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QString>("sent");  // empty: no shell command at all
        using E = AisController;
        // The explicit Operation is needed here because the value is streamed straight into the
        // row, and its type must be that of the column.
        QTest::newRow("GetNmea1Baud") << Operation(&E::GetNmea1Baud) << QString();
        QTest::newRow("GetVin") << Operation([](E& e) { e.GetVin(false); }) << QString();
        QTest::newRow("GetPCASerno") << Operation(&E::GetPCASerno) << QString();
        QTest::newRow("GetVoltsOk") << Operation(&E::GetVoltsOk) << QString();
        QTest::newRow("GetGPSFilter") << Operation(&E::GetGPSFilter) << QString();
        QTest::newRow("GetMorventWiFiPowerState") << Operation([](E& e) { e.GetMorventWiFiPowerState(false); }) << QString();
        // Their Olvane forms are no shell commands.
        QTest::newRow("GetVersion") << Operation([](E& e) { e.GetVersion(false); }) << QString();
        QTest::newRow("GetLEDs") << Operation(&E::GetLEDs) << QString();
        QTest::newRow("GetVSWR") << Operation(&E::GetVSWR) << QString();
        QTest::newRow("GetBootloaderVersion") << Operation(&E::GetBootloaderVersion) << QString();
        QTest::newRow("GetProductSerno") << Operation(&E::GetProductSerno) << QString();
        // Sent to every kind.
        QTest::newRow("SetMsg25DAC") << Operation([](E& e) { e.SetMsg25DAC(1); }) << QString("setmsg25dac 1");
        QTest::newRow("SetMsg27Enabled") << Operation([](E& e) { e.SetMsg27Enabled(true); }) << QString("setlrben 1");
        QTest::newRow("GetDestinationMMSI") << Operation(&E::GetDestinationMMSI) << QString("nvgeti \"destmmsi\"");
        QTest::newRow("AntiTamperUnlock1") << Operation(&E::AntiTamperUnlock1) << QString("unlock1");
        QTest::newRow("ResetUnit") << Operation(&E::ResetUnit) << QString("reset");
    }

    void olvaneUnitGetsOnlyTheSharedCommands()
    {
        QFETCH(Operation, op);
        QFETCH(QString, sent);
        // Only the engine's idea of the device changes. The fake unit behind it stays the same and
        // goes on recording any shell command that reaches it.
        AisControllerTestAccess::SetDeviceKind(m_rig->engine(), AisController::OlvaneIII);
        const QList<FakeUnit::Command> commands = commandsOf(op);
        QCOMPARE(commands.size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty())
            QCOMPARE(commands.first().text, sent);
    }

    void baudRatesAreAskedOnlyOfOlvaneUnits()
    {
        // The rig's engine has a Tarvel unit here. Watching Send rather than the unit's commands
        // also catches sentences that are not shell commands.
        QSignalSpy sends(&m_rig->engine(), &AisController::Send);
        m_rig->engine().GetBaudRates();
        QCOMPARE(sends.count(), 0);
    }

    void clearOperationsSendNothing()
    {
        using E = AisController;
        // Pointers to members let all the clears run in one pass before a single marker, so a
        // command from any of them would show in the list.
        const QList<void (E::*)()> clears = {
            &E::ClearNmea1Baud, &E::ClearNmea2Baud, &E::ClearGPSFilter, &E::ClearDestinationMMSI,
            &E::ClearFrequencyA, &E::ClearFrequencyB, &E::ClearMsg18LowRate,
            &E::ClearMsg18SOGThreshold, &E::ClearMsg18HighRate, &E::ClearMsg24Rate,
            &E::ClearMsg25Text, &E::ClearMsg14Text, &E::ClearMsg25HoldCheck, &E::ClearMsg25DAC,
            &E::ClearMsg25FI, &E::ClearHoldId};
        const QList<FakeUnit::Command> commands = commandsOf([&](E& e) {
            for (auto clear : clears)
                (e.*clear)();
        });
        QCOMPARE(commands.size(), 0);
        // The marker took the first number after the probe's: the clears used none.
        QCOMPARE(m_rig->unit().commands().last().sequence, qint64(1));
        // The one pending request is the marker's; the clears entered none.
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    void nothingIsSentWithoutALink()
    {
        // A second engine that is never given a link, beside the rig's attached one. Its requests
        // must be dropped before they are sent or entered as pending, since no answer could ever
        // remove them.
        AisController engine;
        QSignalSpy sends(&engine, &AisController::Send);
        engine.GetVin(false);
        engine.SetDeepSleep();
        engine.sendBlankLine();
        QCOMPARE(sends.count(), 0);
        QCOMPARE(AisControllerTestAccess::PendingCount(engine), 0);

        // The numbering goes on after the probe's where it would have:
        // nothing was used up.
        m_rig->engine().GetVin(false);
        QVERIFY(m_rig->waitForCommand("vin"));
        QCOMPARE(m_rig->unit().commands().last().sequence, qint64(1));
    }

    // Without a link even a text that would be refused is dropped without a message.
    void unsafeTextWithoutALinkIsDroppedSilently()
    {
        // The same kinds of text raise an Error when a link is present. Here the missing link
        // decides first, so neither Send nor Error is emitted.
        AisController engine;
        QSignalSpy sends(&engine, &AisController::Send);
        QSignalSpy errors(&engine, &AisController::Error);
        engine.SetMsg25Text("A\"B");
        engine.SetMsg14Text("A\nB");
        engine.AntiTamperSetPassword("pa\"ss");
        engine.SetDestinationMMSI("1\r\n2");
        QCOMPARE(sends.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(AisControllerTestAccess::PendingCount(engine), 0);
    }

    // Text that would change the command's structure is refused, not sent.
    void unsafeTextIsRefused_data()
    {
        QTest::addColumn<Operation>("op");
        using E = AisController;
        // The text is sent between quotes, so a quote inside it would end the argument early and
        // leave "; reset" standing as shell text of its own.
        QTest::newRow("quote in message 25") << Operation([](E& e) { e.SetMsg25Text("AB\" ; reset \""); });
        QTest::newRow("quote in message 14") << Operation([](E& e) { e.SetMsg14Text("\""); });
        QTest::newRow("quote in password") << Operation([](E& e) { e.AntiTamperSetPassword("pa\"ss"); });
        // A line break ends the sentence, so whatever follows it would reach the unit as a line of
        // its own.
        QTest::newRow("line feed in message 25") << Operation([](E& e) { e.SetMsg25Text("AB\nreset"); });
        QTest::newRow("carriage return in password") << Operation([](E& e) { e.AntiTamperSetPassword("pa\rss"); });
        // This argument is sent without quotes, so a line break is refused here too, not only in
        // the quoted texts.
        QTest::newRow("line break in an MMSI") << Operation([](E& e) { e.SetDestinationMMSI("1\r\nreset"); });
        QTest::newRow("line break in an unlock response") << Operation([](E& e) { e.AntiTamperUnlock2("1\n2"); });
    }

    void unsafeTextIsRefused()
    {
        QFETCH(Operation, op);
        QSignalSpy errors(&m_rig->engine(), &AisController::Error);
        // The marker is sent after the refusal, which also shows that the engine goes on working
        // once it has refused a text.
        const QList<FakeUnit::Command> commands = commandsOf(op);
        QCOMPARE(commands.size(), 0);
        // One refusal gives one report, and its first argument is a text that is not empty.
        QCOMPARE(errors.count(), 1);
        QVERIFY(!errors.first().first().toString().isEmpty());
        // No number was used up, and only the marker is pending.
        QCOMPARE(m_rig->unit().commands().last().sequence, qint64(1));
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    void resetFromAnotherThreadIsSentFromTheEnginesThread()
    {
        QThread* sentFrom = nullptr;
        // A direct connection runs the lambda in whichever thread emits Send, so it records the
        // real sender. A queued one would run in the test's thread and record that thread whatever
        // happened.
        connect(&m_rig->engine(), &AisController::Send, this,
                [&sentFrom]() { sentFrom = QThread::currentThread(); }, Qt::DirectConnection);
        QFuture<void> reset = QtConcurrent::run([this]() { m_rig->engine().ResetUnit(); });
        // This blocks without running the event loop, so a call handed over to this thread can be
        // carried out only during the wait that follows.
        reset.waitForFinished();
        QVERIFY(m_rig->waitForCommand("reset"));
        // The engine was created in the test's thread and belongs to it. Had ResetUnit emitted
        // Send directly, the pool's thread would be recorded here.
        QCOMPARE(sentFrom, QThread::currentThread());
        QCOMPARE(m_rig->unit().commands().last().level, 0);
    }
};

// Supplies a main with an event loop but no GUI. Signals queued between threads need that loop.
QTEST_GUILESS_MAIN(TestAisControllerShellOperations)
#include "tst_aiscontroller_shelloperations.moc"
