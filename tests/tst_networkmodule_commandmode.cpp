#include <QtTest>

#include <functional>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"
#include "FakeNetworkModule.h"
#include "MonotonicClock.h"

using Operation = std::function<void(AisController&)>;
Q_DECLARE_METATYPE(Operation)

// Sending to the network module: the text of each command, the request it
// leaves, the reply timer of the set commands, the values that are refused,
// and how the command mode holds the unit's traffic back until the module
// has left it.
class TestNetworkModuleCommandMode : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<EngineRig> m_rig;

    AisController& engine() { return m_rig->engine(); }
    FakeUnit& unit() { return m_rig->unit(); }

    void openRig(bool moduleAnswers = true, const FakeNetworkModule::Settings& settings = {})
    {
        auto fake = FakeUnit::tarvel();
        if (moduleAnswers)
            FakeNetworkModule::addTo(fake->profile(), settings);
        m_rig.reset(new EngineRig(std::move(fake)));
        engine().SetCommandModePauseMs(0);
        QVERIFY(m_rig->open());
        unit().clearReceived();
    }

    // An unsolicited shell reply: reported as unexpected when dispatched.
    bool sendStrayReply() { return unit().sendSentence("$PDXV,255,vin,999,12000"); }

    static Operation op(void (AisController::*member)()) { return [member](AisController& e) { (e.*member)(); }; }
    static Operation op(void (AisController::*member)(QString), const QString& value)
    {
        return [member, value](AisController& e) { (e.*member)(value); };
    }

private slots:
    void cleanup()
    {
        m_rig.reset();
        MonotonicClock::ClearTestTime();
    }

    void commandTexts_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("replyTimer");
        using E = AisController;
        QTest::newRow("command mode") << Operation([](E& e) { e.ChangeToWiFiConnection(true); }) << QByteArray("$$$\r\n") << false;
        QTest::newRow("get i") << op(&E::sendGetI) << QByteArray("get i\r\n") << false;
        QTest::newRow("get w") << op(&E::sendGetW) << QByteArray("get w\r\n") << false;
        QTest::newRow("get a") << op(&E::sendGetA) << QByteArray("get a\r\n") << false;
        QTest::newRow("scan") << op(&E::sendScan) << QByteArray("scan\r\n") << false;
        QTest::newRow("exit") << op(&E::sendExit) << QByteArray("exit\r\n") << false;
        QTest::newRow("reboot") << op(&E::sendReboot) << QByteArray("reboot\r\n") << false;
        QTest::newRow("join mode") << op(&E::SetWlanJoin, "1") << QByteArray("set wlan join 1\r\n") << true;
        QTest::newRow("access point name, blanks as $")
            << op(&E::SetApmodeSSID, "Quay side AP") << QByteArray("set apmode ssid Quay$side$AP\r\n") << true;
        QTest::newRow("access point passphrase")
            << op(&E::SetApmodePass, "tide table") << QByteArray("set apmode passphrase tide table\r\n") << true;
        QTest::newRow("dhcp") << op(&E::SetIpDhcp, "1") << QByteArray("set ip dhcp 1\r\n") << true;
        QTest::newRow("channel") << op(&E::SetWlanChannel, "6") << QByteArray("set wlan channel 6\r\n") << true;
        QTest::newRow("network name keeps its blanks")
            << op(&E::SetWlanSSID, "Quay side AP") << QByteArray("set wlan ssid Quay side AP\r\n") << true;
        QTest::newRow("empty network name") << op(&E::SetWlanSSID, "") << QByteArray("set wlan ssid \r\n") << true;
        QTest::newRow("passphrase") << op(&E::SetWlanPass, "gull wings") << QByteArray("set wlan pass gull wings\r\n") << true;
        QTest::newRow("address") << op(&E::SetIpAddress, "10.0.0.5") << QByteArray("set ip address 10.0.0.5\r\n") << true;
        QTest::newRow("net mask") << op(&E::SetIpNetMask, "255.0.0.0") << QByteArray("set ip netmask 255.0.0.0\r\n") << true;
        QTest::newRow("gateway") << op(&E::SetIpGateway, "10.0.0.1") << QByteArray("set ip gateway 10.0.0.1\r\n") << true;
        QTest::newRow("protocol") << op(&E::SetIpProtocol, "2") << QByteArray("set ip protocol 2\r\n") << true;
        QTest::newRow("local port") << op(&E::SetIpLocalPort, "2000") << QByteArray("set ip localport 2000\r\n") << true;
        QTest::newRow("join keeps its blanks") << op(&E::SetJoin, "Quay side AP") << QByteArray("join Quay side AP\r\n") << true;
        QTest::newRow("save ignores its argument") << op(&E::SetSave, "anything") << QByteArray("save\r\n") << true;
    }

    // Each command goes out as its text and CR LF, leaves one request, and
    // the set commands alone start the reply timer.
    void commandTexts()
    {
        QFETCH(Operation, operation);
        QFETCH(QByteArray, line);
        QFETCH(bool, replyTimer);
        openRig(false);
        engine().SetWiFiReplyTimeoutMs(100);
        QSignalSpy setTimeouts(&engine(), &AisController::WiFiSetTimeout);

        operation(engine());
        QCOMPARE(m_rig->pendingCount(), 1);
        const int at = unit().waitForLine(line, 3000);
        QVERIFY(at >= 0);
        QCOMPARE(unit().received().at(at), line);

        QTest::qWait(300);
        // The timer fires once per start.
        QCOMPARE(setTimeouts.count(), replyTimer ? 1 : 0);
    }

    void enteringWaitsForTheModule_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("enter") << true;
        QTest::newRow("false does nothing") << false;
    }

    void enteringWaitsForTheModule()
    {
        QFETCH(bool, enter);
        openRig(false);
        engine().SetCommandModePauseMs(100);  // the program's own pause
        QSignalSpy sent(&engine(), &AisController::Send);
        QElapsedTimer clock;
        clock.start();
        engine().ChangeToWiFiConnection(enter);
        const qint64 elapsed = clock.elapsed();
        if (enter) {
            QVERIFY(elapsed >= 100);
            QCOMPARE(sent.count(), 1);
            QCOMPARE(sent.first().first().toString(), QStringLiteral("$$$\r\n"));
            QCOMPARE(m_rig->pendingCount(), 1);
        } else {
            QVERIFY(elapsed < 100);
            QCOMPARE(sent.count(), 0);
            QCOMPARE(m_rig->pendingCount(), 0);
        }
    }

    // Without a link nothing goes out and nothing waits for an answer.
    void withoutALinkNothingHappens()
    {
        AisController engine;
        engine.SetCommandModePauseMs(0);
        engine.SetWiFiReplyTimeoutMs(50);
        QSignalSpy sent(&engine, &AisController::Send);
        QSignalSpy setTimeouts(&engine, &AisController::WiFiSetTimeout);
        QSignalSpy errors(&engine, &AisController::Error);
        engine.ChangeToWiFiConnection(true);
        engine.sendGetI();
        engine.sendScan();
        engine.sendExit();
        engine.sendReboot();
        engine.SetWlanSSID("a \"quoted\" name");
        engine.SetJoin("Harbour Net");
        engine.SendWiFiCommandCleanUp();
        QTest::qWait(150);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(setTimeouts.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(AisControllerTestAccess::PendingCount(engine), 0);
    }

    void unsafeValuesAreRefused_data()
    {
        QTest::addColumn<Operation>("operation");
        using E = AisController;
        const struct {
            const char* name;
            void (E::*member)(QString);
        } setters[] = {
            {"join mode", &E::SetWlanJoin},     {"access point name", &E::SetApmodeSSID},
            {"access point passphrase", &E::SetApmodePass}, {"dhcp", &E::SetIpDhcp},
            {"channel", &E::SetWlanChannel},    {"network name", &E::SetWlanSSID},
            {"passphrase", &E::SetWlanPass},    {"address", &E::SetIpAddress},
            {"net mask", &E::SetIpNetMask},     {"gateway", &E::SetIpGateway},
            {"protocol", &E::SetIpProtocol},    {"local port", &E::SetIpLocalPort},
            {"join", &E::SetJoin},
        };
        const struct {
            const char* name;
            const char* value;
        } values[] = {{"double quote", "Harbour\"Net"}, {"CR", "Harbour\rsave"}, {"LF", "Harbour\nreboot"}};
        for (const auto& setter : setters) {
            for (const auto& value : values)
                QTest::addRow("%s, %s", setter.name, value.name) << op(setter.member, QString::fromLatin1(value.value));
        }
        QTest::newRow("common sender") << Operation([](E& e) { e.SendWiFiCommand("set wlan ssid \"x\"", E::ResultWiFiWlanSSID, true); });
    }

    // A value that would change what the module is told never goes out.
    void unsafeValuesAreRefused()
    {
        QFETCH(Operation, operation);
        openRig(false);
        engine().SetWiFiReplyTimeoutMs(50);
        QSignalSpy sent(&engine(), &AisController::Send);
        QSignalSpy errors(&engine(), &AisController::Error);
        QSignalSpy setTimeouts(&engine(), &AisController::WiFiSetTimeout);
        operation(engine());
        QCOMPARE(errors.count(), 1);
        QCOMPARE(sent.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 0);
        // Not in command mode either: a shell command still goes out.
        engine().GetVoltsOk();
        QVERIFY(m_rig->waitForCommand("vok"));
        QTest::qWait(100);
        QCOMPARE(setTimeouts.count(), 0);
    }

    // The timer runs from the last set command: one report, 2000 ms after
    // the second of two commands sent 1500 ms apart (here 400 and 300 ms;
    // counted from the first command it would come 100 ms after the second).
    void replyTimerRunsFromTheLastSetCommand()
    {
        openRig(false);
        engine().SetWiFiReplyTimeoutMs(400);
        QSignalSpy setTimeouts(&engine(), &AisController::WiFiSetTimeout);
        QElapsedTimer clock;
        engine().SetWlanSSID("one");
        QTest::qWait(300);
        clock.start();
        engine().SetWlanSSID("two");
        QVERIFY(setTimeouts.wait(3000));
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
        QTest::qWait(600);
        QCOMPARE(setTimeouts.count(), 1);
    }

    void theDefaultTimings()
    {
        AisController engine;
        const QList<QTimer*> timers = engine.findChildren<QTimer*>();
        // Three watchdogs of 2000 ms and the module's reply timer.
        int twoSecondTimers = 0;
        for (const QTimer* timer : timers)
            twoSecondTimers += timer->interval() == 2000 ? 1 : 0;
        QCOMPARE(twoSecondTimers, 4);
    }

    // The module may take over the line in the middle of one of the unit's
    // sentences: its "CMD" then follows that sentence's tail.
    void commandModeReplyAfterACutSentence()
    {
        FakeNetworkModule::Settings settings;
        settings.commandModeReply = QStringLiteral("$GPRMC,123519,A,4807.038,N*CMD");
        openRig(true, settings);
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));
        QCOMPARE(m_rig->pendingCount(), 0);
        QCOMPARE(timeouts.count(), 0);
    }

    // In command mode the unit's sentences reach no handler and shell
    // commands are held back; the other senders still work.
    void commandModeHoldsTheUnitBack()
    {
        openRig();
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QVERIFY(sendStrayReply());
        QVERIFY(unexpected.wait(3000));
        QCOMPARE(unexpected.takeFirst().first().toString(), QStringLiteral("vin"));

        engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));
        QVERIFY(sendStrayReply());
        engine().GetVin(false);
        engine().sendTarvelPdxvEpv(4, QLatin1Char('Q'), QLatin1Char('0'), false);
        QVERIFY(unit().waitForLine("$PDXV,EPV,Q,4,S,*", 3000) >= 0);
        QTest::qWait(100);
        QCOMPARE(unexpected.count(), 0);
        for (const FakeUnit::Command& command : unit().commands())
            QVERIFY2(command.text != QLatin1String("vin"), "a shell command went out in command mode");
    }

    // The first valid sentence after "exit" ends the mode and is itself
    // dispatched.
    void exitEndsOnTheUnitsNextSentence()
    {
        openRig();
        unit().addFault(FakeUnit::Fault::NoReply, "exit");
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        QSignalSpy exited(&engine(), &AisController::wiFiRecevied_exit);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));
        engine().sendExit();
        QVERIFY(unit().waitForLine("exit\r\n", 3000) >= 0);
        // The module's own lines do not end the mode.
        QVERIFY(unit().send("EXIT\r\n"));
        QTest::qWait(100);
        QCOMPARE(exited.count(), 0);

        QVERIFY(sendStrayReply());
        QVERIFY(exited.wait(3000));
        QVERIFY(QTest::qWaitFor([&] { return unexpected.count() == 1; }, 3000));
        QCOMPARE(unexpected.first().first().toString(), QStringLiteral("vin"));
        // Back in data mode: shell commands go out again.
        engine().GetVoltsOk();
        QVERIFY(m_rig->waitForCommand("vok"));
    }

    void rebootEndsTheModeToo()
    {
        openRig();
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        QSignalSpy exited(&engine(), &AisController::wiFiRecevied_exit);
        engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));
        engine().sendReboot();
        // The module answers and the unit's sentence follows.
        QVERIFY(exited.wait(3000));
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    // With its exit request expired the engine stays in command mode, and
    // every sentence says so, until a new exit is answered.
    void expiredExitKeepsTheMode()
    {
        MonotonicClock::SetTestTime(1000000);
        openRig();
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        QSignalSpy exited(&engine(), &AisController::wiFiRecevied_exit);
        QSignalSpy timeouts(&engine(), &AisController::Timeout);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));

        unit().addFault(FakeUnit::Fault::NoReply, "exit", 0, 1);
        engine().sendExit();
        QVERIFY(unit().waitForLine("exit\r\n", 3000) >= 0);
        MonotonicClock::AdvanceTestTime(6000);
        engine().OnResultTimeout();
        QCOMPARE(timeouts.count(), 1);

        QVERIFY(sendStrayReply());
        QVERIFY(sendStrayReply());
        QVERIFY(QTest::qWaitFor([&] { return unexpected.count() == 2; }, 3000));
        for (const QList<QVariant>& report : unexpected)
            QCOMPARE(report.first().toString(), QStringLiteral("WiFi Exit / Reboot"));
        QCOMPARE(exited.count(), 0);

        // The module went back to data mode on the first "exit" already and
        // does not answer this one; the unit's next sentence ends the mode.
        unexpected.clear();
        engine().sendExit();
        QVERIFY(unit().waitForLine("exit\r\n", 3000, unit().received().size()) >= 0);
        QVERIFY(unit().sendSentence(FakeNetworkModule::unitSentence().toLatin1()));
        QVERIFY(exited.wait(3000));
        QCOMPARE(unexpected.count(), 0);
    }

    // The next detection start takes the module out of command mode.
    void detectionStartLeavesCommandMode()
    {
        openRig();
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Unknown);
        engine().DetectAISType();
        QVERIFY(unit().waitForLine("exit\r\n", 3000) >= 0);
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::Tarvel);
        engine().GetVoltsOk();
        QVERIFY(m_rig->waitForCommand("vok"));
    }
};

QTEST_MAIN(TestNetworkModuleCommandMode)
#include "tst_networkmodule_commandmode.moc"
