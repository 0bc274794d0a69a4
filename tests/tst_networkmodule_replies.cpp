/*
 * Runs the engine against a scripted network module that shares the fake unit's line, and checks
 * which signals the module's replies lead to. A test first opens a rig, then usually enters
 * command mode, and only then sends a request, because most replies mean something only in that
 * mode. The reply comes either from the scripted module itself or, with its answer silenced by a
 * fault or no request sent, from lines the test feeds in by hand. Hand-fed lines are closed with a
 * marker whose report proves that they have been read, so checks that something did not happen
 * need no guessed delay there. The rig is the one state the helpers and tests share, and it is
 * rebuilt for every test and data row.
 */
#include <QtTest>

#include <functional>

#include "AisController.h"
#include "EngineRig.h"
#include "FakeNetworkModule.h"

using Operation = std::function<void(AisController&)>;
using Settings = FakeNetworkModule::Settings;
// QTest::addColumn and QFETCH pass values through the meta-type system, so both aliases must be
// declared before a test table can hold them.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Settings)

// Reading the network module: the answer to "$$$", the echoes that match the
// requests, the acknowledgements, the four listings, and what the reader
// does with lines it cannot place or that never end.
class TestNetworkModuleReplies : public QObject
{
    Q_OBJECT

private:
    // Null until openRig() has run and again after cleanup(), so the two accessors below may be
    // called only in between. References taken from them end with the rig.
    std::unique_ptr<EngineRig> m_rig;

    AisController& engine() { return m_rig->engine(); }
    FakeUnit& unit() { return m_rig->unit(); }

    // The module's settings are fixed here, so a test that needs a refusal, a failed association
    // or other texts must fill its Settings before the call.
    void openRig(const Settings& settings = Settings())
    {
        auto fake = FakeUnit::tarvel();
        // The module has to be added to the profile while the fake is still held here: the next
        // statement moves it into the rig and leaves this pointer null.
        FakeNetworkModule::addTo(fake->profile(), settings);
        m_rig.reset(new EngineRig(std::move(fake)));
        // Without the pause before "$$$", entering command mode costs the tests no waiting time.
        engine().SetCommandModePauseMs(0);
        QVERIFY(m_rig->open());
    }

    // Returns once the module's answer to "$$$" has been seen, so requests sent afterwards meet an
    // engine already in command mode. It may be called again while in the mode, which starts a new
    // entry.
    void enterCommandMode()
    {
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));
    }

    // Lines from the module, then a "CMD" that answers nothing: once that
    // is reported, every line before it has been read.
    void moduleSays(const QStringList& lines)
    {
        // Local to the call, so a "CMD" reported during an earlier call cannot end this wait too
        // soon.
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QByteArray bytes;
        for (const QString& line : lines)
            bytes += line.toLatin1() + "\r\n";
        // The marker goes last in the same send, so it is read after the lines. It is reported
        // only if no "$$$" request is waiting and the engine is not in recovery, hence the plain
        // sends in recoveryModeSetFromOutside().
        QVERIFY(unit().send(bytes + "CMD\r\n"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                // All reports are searched, not just the first, because the lines may cause
                // reports of their own: a stray "get w" gives "get w" first and "CMD" after it.
                for (const QList<QVariant>& report : unexpected) {
                    if (report.first().toString() == QLatin1String("CMD"))
                        return true;
                }
                return false;
            },
            3000));
    }

private slots:
    // QtTest calls this after each test function and after each data row, also when one has
    // failed, so no open listing or pending request reaches the next row.
    void cleanup() { m_rig.reset(); }

    // The listings' signals differ in their number of arguments, so the table carries the signal
    // as SIGNAL() text and the expected arguments as one list. That lets a single test body serve
    // them all.
    void listings_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QByteArray>("signal");
        QTest::addColumn<QVariantList>("expected");

        // std::function calls a member pointer on its first argument, so these need no lambda
        // around them.
        const Operation getI = &AisController::sendGetI;
        const Operation getW = &AisController::sendGetW;
        const Operation getA = &AisController::sendGetA;
        const QByteArray signalI = SIGNAL(wiFiRecevied_get_i(QString,QString,QString,QString,QString));
        const QByteArray signalW = SIGNAL(wiFiRecevied_get_w(QString,QString,QString,QString));
        const QByteArray signalA = SIGNAL(wiFiRecevied_get_a(QString,QString));
        const Settings plain;

        // The arguments have a fixed order whatever the order of the lines: the DHCP value comes
        // first and the IP value second.
        QTest::newRow("get i") << plain << getI << signalI
                               << QVariantList{"ON", "192.168.1.20:2000", "255.255.255.0", "192.168.1.1", "TCP,"};
        QTest::newRow("get w") << plain << getW << signalW << QVariantList{"Harbour Net", "6", "1", "gull wings 42"};
        QTest::newRow("get a") << plain << getA << signalA << QVariantList{"Quay-AP", "tide table 7"};
        QTest::newRow("scan") << plain << Operation(&AisController::sendScan) << QByteArray(SIGNAL(wiFiReceived_scan(QStringList)))
                              << QVariantList{plain.scan};

        Settings secondEquals;
        secondEquals.ip = "10.0.0.9=extra";
        QTest::newRow("value up to a second =") << secondEquals << getI << signalI
                                                << QVariantList{"ON", "10.0.0.9", "255.255.255.0", "192.168.1.1", "TCP,"};

        // Values that hold the words of the module's answers are values.
        Settings words;
        words.ssid = "save join-us get a";
        words.passphrase = "join get i SCAN:Found 9";
        words.apSsid = "CMD-Quay";
        words.apPassphrase = "set wlan ssid x";
        QTest::newRow("answer words in get w") << words << getW << signalW
                                               << QVariantList{"save join-us get a", "6", "1", "join get i SCAN:Found 9"};
        QTest::newRow("answer words in get a") << words << getA << signalA << QVariantList{"CMD-Quay", "set wlan ssid x"};
        Settings scanWords;
        // The first field is the entry's running number, which the reader compares with the
        // announced count to find the end of the list. The command words stand in the last field,
        // where they must neither end the list nor be taken for an echo.
        scanWords.scan = QStringList{"01,01,-45,04,1104,28,c0,5c:0e:8b:00:00:01,save the joinery",
                                     "02,11,-80,04,1104,28,c0,5c:0e:8b:00:00:03,get info CMD SCAN"};
        QTest::newRow("answer words in scan") << scanWords << Operation(&AisController::sendScan)
                                              << QByteArray(SIGNAL(wiFiReceived_scan(QStringList))) << QVariantList{scanWords.scan};
    }

    void listings()
    {
        QFETCH(Settings, settings);
        QFETCH(Operation, operation);
        QFETCH(QByteArray, signal);
        QFETCH(QVariantList, expected);
        openRig(settings);
        enterCommandMode();
        QSignalSpy listing(&engine(), signal.constData());
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        operation(engine());
        QVERIFY(listing.wait(3000));
        // The whole argument list is compared at once, so a value in the wrong position fails as
        // well as a wrong value.
        QCOMPARE(listing.first(), expected);
        QTest::qWait(50);
        // The wait above returns at the first signal; the extra 50 ms gives a second listing or a
        // stray report time to show.
        QCOMPARE(listing.count(), 1);
        QCOMPARE(unexpected.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    // A whole read as the configuration sequence makes it, listings one
    // after the other, then back to data mode.
    void readTheModule()
    {
        openRig();
        enterCommandMode();
        QSignalSpy getI(&engine(), &AisController::wiFiRecevied_get_i);
        QSignalSpy getW(&engine(), &AisController::wiFiRecevied_get_w);
        QSignalSpy getA(&engine(), &AisController::wiFiRecevied_get_a);
        QSignalSpy scan(&engine(), &AisController::wiFiReceived_scan);
        QSignalSpy exited(&engine(), &AisController::wiFiRecevied_exit);
        // Each request goes out only after the previous listing has been reported, so no two
        // listings are open together here; listingsOpenTogether() covers that case.
        engine().sendGetI();
        QVERIFY(getI.wait(3000));
        engine().sendGetW();
        QVERIFY(getW.wait(3000));
        engine().sendGetA();
        QVERIFY(getA.wait(3000));
        engine().sendScan();
        QVERIFY(scan.wait(3000));
        // The exit comes last because it takes the module out of the mode in which it answers the
        // requests above.
        engine().sendExit();
        QVERIFY(exited.wait(3000));
        QCOMPARE(getW.first().at(0).toString(), QStringLiteral("Harbour Net"));
        QCOMPARE(getA.first().at(0).toString(), QStringLiteral("Quay-AP"));
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    void setCommandsAreAcknowledged_data()
    {
        QTest::addColumn<Operation>("operation");
        using E = AisController;
        // Some values hold words of other commands on purpose. "budget inn get info" contains "get
        // i" twice, once across "budget inn", yet its echo must still be matched to the network
        // name request.
        const struct {
            const char* name;
            void (E::*member)(QString);
            const char* value;
        } rows[] = {
            {"join mode", &E::SetWlanJoin, "1"},     {"access point name", &E::SetApmodeSSID, "Quay AP"},
            {"access point passphrase", &E::SetApmodePass, "tide"}, {"dhcp", &E::SetIpDhcp, "1"},
            {"channel", &E::SetWlanChannel, "6"},    {"network name", &E::SetWlanSSID, "budget inn get info"},
            {"passphrase", &E::SetWlanPass, "save me join"}, {"address", &E::SetIpAddress, "10.0.0.5"},
            // The echo carries the value: "CMD" in it answers no "$$$".
            {"passphrase holding CMD", &E::SetWlanPass, "gull CMD 42"},
            {"network name holding CMD", &E::SetWlanSSID, "CMD-Quay"},
            {"net mask", &E::SetIpNetMask, "255.0.0.0"}, {"gateway", &E::SetIpGateway, "10.0.0.1"},
            {"protocol", &E::SetIpProtocol, "2"},    {"local port", &E::SetIpLocalPort, "2000"},
            {"join, by its prompt", &E::SetJoin, "Harbour Net"}, {"save, by its prompt", &E::SetSave, ""},
        };
        for (const auto& row : rows) {
            // Copied out of the row because the lambda is called by the test function, long after
            // this local array is gone.
            const auto member = row.member;
            const QString value = QString::fromLatin1(row.value);
            QTest::newRow(row.name) << Operation([member, value](E& e) { (e.*member)(value); });
        }
    }

    void setCommandsAreAcknowledged()
    {
        QFETCH(Operation, operation);
        openRig();
        enterCommandMode();
        // Must be set before the command is sent, as sending it starts the timer.
        engine().SetWiFiReplyTimeoutMs(300);
        QSignalSpy acks(&engine(), &AisController::Ack);
        QSignalSpy errors(&engine(), &AisController::Error);
        QSignalSpy setTimeouts(&engine(), &AisController::WiFiSetTimeout);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        operation(engine());
        QVERIFY(acks.wait(3000));
        // An accepted setting gives an Ack with an empty text. QString compares null and empty as
        // equal, so either passes.
        QCOMPARE(acks.first().first().toString(), QString());
        // The answer stopped the reply timer.
        QTest::qWait(500);
        // The 500 ms wait is longer than the 300 ms reply timer, so a timer left running would
        // have fired by now and be counted below.
        QCOMPARE(acks.count(), 1);
        QCOMPARE(setTimeouts.count(), 0);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(unexpected.count(), 0);
        QCOMPARE(m_rig->pendingCount(), 0);
    }

    // "ERR" is a refusal: the setting was not made, and nothing may take
    // it for saved.
    void refusedSettingIsAFailure()
    {
        Settings settings;
        // The entry is the full command text that SetIpDhcp("9") sends; the later "set ip dhcp 1"
        // is not in the list and so is accepted.
        settings.refused << "set ip dhcp 9";
        openRig(settings);
        enterCommandMode();
        engine().SetWiFiReplyTimeoutMs(300);
        QSignalSpy acks(&engine(), &AisController::Ack);
        QSignalSpy errors(&engine(), &AisController::Error);
        QSignalSpy setTimeouts(&engine(), &AisController::WiFiSetTimeout);
        engine().SetIpDhcp("9");
        QVERIFY(errors.wait(3000));
        QTest::qWait(500);
        // A refusal counts as an answer too: it gives one Error and stops the reply timer, so the
        // 500 ms wait brings no timeout on top.
        QCOMPARE(errors.count(), 1);
        QCOMPARE(acks.count(), 0);
        QCOMPARE(setTimeouts.count(), 0);
        // The next setting is acknowledged as usual.
        engine().SetIpDhcp("1");
        QVERIFY(acks.wait(3000));
    }

    void acknowledgementsNeedTheirEcho()
    {
        openRig();
        enterCommandMode();
        QSignalSpy acks(&engine(), &AisController::Ack);
        QSignalSpy errors(&engine(), &AisController::Error);
        // These are the three ways a set command can be answered, sent here with no set request
        // and no echo before them. None may give an Ack or an Error.
        moduleSays({"AOK", "ERR: Bad Args", FakeNetworkModule::prompt()});
        QCOMPARE(acks.count(), 0);
        QCOMPARE(errors.count(), 0);
    }

    void echoesWithoutRequest_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("label");
        // Pairs of a line and the label it is reported under. An echo is recognised behind a
        // prompt or a cut sentence, and the command decides, not the words in its value: "48set
        // wlan ssid get info" is "SET W SSID" and not "get i".
        const char* rows[][2] = {
            {"get i", "get i"}, {"get w", "get w"}, {"get a", "get a"}, {"SCAN:Found 3", "SCAN"},
            {"set wlan join 1", "SET W JOIN"}, {"set apmode ssid x", "SET A SSID"},
            {"set apmode passphrase x", "SET A PASS"}, {"set ip dhcp 1", "SET I DHCP"},
            {"set wlan channel 6", "SET W CHAN"}, {"set wlan ssid x", "SET W SSID"},
            {"set wlan pass x", "SET W PASS"}, {"set ip address x", "SET I ADDR"},
            {"set ip netmask x", "SET I NET"}, {"set ip gateway x", "SET I GATE"},
            {"set ip protocol 2", "SET I PROTO"}, {"set ip localport 2000", "SET I PORT"},
            {"join x", "SET JOIN"}, {"save", "SET SAVE"},
            {"<4.41> set wlan ssid x", "SET W SSID"},
            // After the tail of a sentence the module cut off.
            {"$GPRMC,123519,A,48set wlan ssid get info", "SET W SSID"}, {",0*2Eget w", "get w"},
            {"CMD", "CMD"}, {"Auto-Assoc x chan=0 mode=NONE FAILED", "CMD a"},
        };
        for (const auto& row : rows)
            QTest::newRow(row[0]) << QString::fromLatin1(row[0]) << QString::fromLatin1(row[1]);
    }

    // An answer with no request behind it is reported by its label, and
    // opens nothing.
    void echoesWithoutRequest()
    {
        QFETCH(QString, line);
        QFETCH(QString, label);
        openRig();
        enterCommandMode();
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QSignalSpy acks(&engine(), &AisController::Ack);
        QSignalSpy getI(&engine(), &AisController::wiFiRecevied_get_i);
        // The two extra lines are bait. Had the stray echo opened a set command, "AOK" would give
        // an Ack; had it opened a listing, the prompt would close and report it.
        moduleSays({line, "AOK", FakeNetworkModule::prompt()});
        // The closing "CMD" of moduleSays() is reported as well, so the count may exceed one. The
        // line under test was sent before it, so its label must be the first.
        QVERIFY(unexpected.count() >= 1);
        QCOMPARE(unexpected.first().first().toString(), label);
        QCOMPARE(acks.count(), 0);
        QCOMPARE(getI.count(), 0);
    }

    // The module could not join its network: the entry failed, the engine
    // recovers through "exit", and the late "CMD" counts for nothing.
    void associationFailure()
    {
        Settings settings;
        settings.associationFails = true;
        openRig(settings);
        QSignalSpy notAccessible(&engine(), &AisController::wifiNotAccessible);
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QSignalSpy exited(&engine(), &AisController::wiFiRecevied_exit);
        // enterCommandMode() cannot be used here, since it waits for the connected signal that a
        // failed association never gives.
        engine().ChangeToWiFiConnection(true);
        QVERIFY(notAccessible.wait(3000));
        QTest::qWait(100);
        // The 100 ms leaves time for the late "CMD", which must neither count as an entry nor be
        // reported as unexpected.
        QCOMPARE(connected.count(), 0);
        QCOMPARE(unexpected.count(), 0);

        // Recovery: the unit's sentences are looked at for the end of the mode.
        QVERIFY(unit().sendSentence("$PDXV,255,vin,999,12000"));
        QVERIFY(unexpected.wait(3000));
        QCOMPARE(unexpected.first().first().toString(), QStringLiteral("WiFi Exit / Reboot"));
        // The sentence above was only reported, because no exit request was waiting. With one
        // pending, the next sentence ends the mode.
        engine().sendExit();
        QVERIFY(exited.wait(3000));
        QCOMPARE(notAccessible.count(), 1);
    }

    // Set from outside while the module is being recovered: a "CMD" then is
    // no entry, and the unit's own sentences are taken as the end of the mode.
    void recoveryModeSetFromOutside()
    {
        openRig();
        enterCommandMode();
        engine().SetWiFiRecoveryMode(true);
        QSignalSpy connected(&engine(), &AisController::wiFiRecevied_connect);
        QSignalSpy unexpected(&engine(), &AisController::UnexpectedResult);
        QSignalSpy exited(&engine(), &AisController::wiFiRecevied_exit);
        // Sent ahead of the sentence on the same line, so by the time the sentence is reported
        // this "CMD" has been read. A count of exactly one report then shows that it caused none.
        QVERIFY(unit().send("CMD\r\n"));
        QVERIFY(unit().sendSentence("$PDXV,255,vin,999,12000"));
        QVERIFY(unexpected.wait(3000));
        QCOMPARE(connected.count(), 0);
        QCOMPARE(unexpected.count(), 1);
        QCOMPARE(unexpected.first().first().toString(), QStringLiteral("WiFi Exit / Reboot"));
        engine().sendExit();
        QVERIFY(exited.wait(3000));
    }

    void emptiedTextsAndKeptTexts()
    {
        openRig();
        enterCommandMode();
        QSignalSpy getW(&engine(), &AisController::wiFiRecevied_get_w);
        engine().sendGetW();
        QVERIFY(getW.wait(3000));

        // A later listing that lacks a key reports the earlier value.
        unit().addFault(FakeUnit::Fault::NoReply, "get w");
        // The request is still needed although the module stays silent: without it the echo fed in
        // below would be reported as unexpected instead of opening a listing.
        engine().sendGetW();
        moduleSays({"get w", "Chan=11", FakeNetworkModule::prompt()});
        QCOMPARE(getW.count(), 2);
        // Only the channel was listed, so it changes from 6 to 11 while the other three values
        // come from the first listing.
        QCOMPARE(getW.at(1), (QList<QVariant>{"Harbour Net", "11", "1", "gull wings 42"}));

        // Entering command mode again empties them.
        enterCommandMode();
        engine().sendGetW();
        moduleSays({"get w", "Chan=3", FakeNetworkModule::prompt()});
        QCOMPARE(getW.count(), 3);
        // The same kind of partial listing as before, but after a new entry the missing keys are
        // empty instead of keeping "Harbour Net" and the rest.
        QCOMPARE(getW.at(2), (QList<QVariant>{"", "3", "", ""}));
    }

    // A listing whose prompt never comes is dropped at its bound, with what
    // it had read; it does not stay open and collect what follows.
    void listingWithoutEndIsDropped()
    {
        openRig();
        enterCommandMode();
        QSignalSpy getI(&engine(), &AisController::wiFiRecevied_get_i);
        unit().addFault(FakeUnit::Fault::NoReply, "get i");
        engine().sendGetI();
        QStringList flood{"get i", "DHCP=FLOOD"};
        // Two hundred lines without a prompt are more than the reader keeps a listing open for.
        for (int i = 0; i < 200; ++i)
            flood << QStringLiteral("IF=UP %1").arg(i);
        moduleSays(flood);
        // Sent only after the whole flood has been read. The listing is already dropped by then,
        // so this prompt closes nothing and no signal comes.
        moduleSays({FakeNetworkModule::prompt()});
        QCOMPARE(getI.count(), 0);

        engine().sendGetI();
        moduleSays({"get i", "IP=10.1.1.1", FakeNetworkModule::prompt()});
        QCOMPARE(getI.count(), 1);
        // The empty first value shows that "DHCP=FLOOD" went with the dropped listing; otherwise
        // it would be reported here as a kept value.
        QCOMPARE(getI.first(), (QList<QVariant>{"", "10.1.1.1", "", "", ""}));
    }

    void scanListings()
    {
        openRig();
        enterCommandMode();
        QSignalSpy scan(&engine(), &AisController::wiFiReceived_scan);
        unit().addFault(FakeUnit::Fault::NoReply, "scan");

        // The list ends with the line numbered as announced; lines before
        // it stay whatever their numbers.
        engine().sendScan();
        // The announcement ends in an extra CR, which must not spoil the count of 2. "05,x" is
        // kept since 5 is not 2, "02,b" ends the list, and "03,c" comes too late to be in it.
        moduleSays({"scan", "SCAN:Found 2\r", "05,x", "01,a", "02,b", "03,c"});
        QCOMPARE(scan.count(), 1);
        QCOMPARE(scan.first().first().toStringList(), (QStringList{"05,x", "01,a", "02,b"}));

        // Nothing announced, nothing listed.
        engine().sendScan();
        // "00,x" carries the announced number 0, yet no signal may come, because a count of zero
        // opens no list.
        moduleSays({"SCAN:Found 0", "00,x", "0,y"});
        QCOMPARE(scan.count(), 1);

        // An announcement past any real scan: the partial list is dropped
        // at its bound, and a later scan starts afresh.
        engine().sendScan();
        // The entries below run from 0001 to 0300 and never reach 5000, so only the bound can end
        // this list.
        QStringList flood{"SCAN:Found 5000"};
        for (int i = 1; i <= 300; ++i)
            flood << QStringLiteral("%1,01,-45,04,1104,28,c0,00:00:00:00:00:00,net").arg(i, 4, 10, QLatin1Char('0'));
        moduleSays(flood);
        QCOMPARE(scan.count(), 1);
        // From here the module answers "scan" by itself again.
        unit().clearFaults();
        engine().sendScan();
        QVERIFY(scan.wait(3000));
        // Index 1 is the second completed scan, as neither the empty nor the dropped one was
        // reported. Equality with the default list shows that no flood entry was carried over.
        QCOMPARE(scan.at(1).first().toStringList(), Settings().scan);
    }

    // Several listings may be open at once; a line goes to each of them.
    void listingsOpenTogether()
    {
        openRig();
        enterCommandMode();
        QSignalSpy getI(&engine(), &AisController::wiFiRecevied_get_i);
        QSignalSpy getW(&engine(), &AisController::wiFiRecevied_get_w);
        unit().addFault(FakeUnit::Fault::NoReply, "get");
        engine().sendGetI();
        engine().sendGetW();
        // Both echoes come before any value, so both listings are open when the values arrive.
        // Each takes the key it knows, "DHCP" for one and "SSID" for the other, and the single
        // prompt closes both.
        moduleSays({"get i", "get w", "DHCP=OFF", "SSID=Both", FakeNetworkModule::prompt()});
        QCOMPARE(getI.count(), 1);
        QCOMPARE(getW.count(), 1);
        QCOMPARE(getI.first().at(0).toString(), QStringLiteral("OFF"));
        QCOMPARE(getW.first().at(0).toString(), QStringLiteral("Both"));
    }
};

// The moc include has to follow the class, because a Q_OBJECT class defined in a .cpp file gets
// its meta-object code from there.
QTEST_MAIN(TestNetworkModuleReplies)
#include "tst_networkmodule_replies.moc"
