#include <QtTest>

#include <functional>
#include <memory>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"
#include "EngineWire.h"
#include "Redaction.h"

using Operation = std::function<void(AisController&)>;
// QTest columns and QFETCH carry values through the meta-type system, so the std::function alias
// must be registered before the tables below use it as a column type.
Q_DECLARE_METATYPE(Operation)

// The Olvane units' proprietary sentences and their test mode, through the
// real link to a fake unit.
class TestAisControllerOlvane : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineRig> m_rig;
    // Declared after m_rig, so implicit destruction would drop the wire first, the same order
    // cleanup() uses.
    std::unique_ptr<EngineWire> m_wire;

    // Dereferences m_rig, so it is valid only between a successful openAs() and cleanup().
    AisController& engine() { return m_rig->engine(); }

    // Both phrases come from the fake unit's own profile, so engine and unit agree on them.
    // Latin-1 bytes are used because the expected sentences are compared as bytes.
    static QByteArray accessPhrase() { return FakeUnitProfile::testCodes().accessPhrase.toLatin1(); }
    static QByteArray testModePhrase() { return FakeUnitProfile::testCodes().testModePhrase.toLatin1(); }
    // The phrase is the fourth comma-separated part after the vendor, behind two empty fields, so
    // the commas count as much as the text.
    static QByteArray access() { return "$PEHX,012,,," + accessPhrase(); }

    // The default unit is silent: requests stay pending and the test decides which answers arrive.
    // Tests of a whole dialogue pass a unit that replies by itself.
    bool openAs(int kind, std::unique_ptr<FakeUnit> unit = EngineWire::silentUnit())
    {
        // Takes both owners by reference, since opening has to fill the rig and the wire together.
        return EngineWire::open(m_rig, m_wire, kind, std::move(unit));
    }

    // From now on the signals of Olvane answers are noted as text in recorded().
    void record()
    {
        // Each lambda holds its own share of the list, so a late signal still writes to live
        // memory after cleanup() has reset m_recorded. A second call on the same engine would
        // start a new list, and recorded() would then show only that one.
        auto got = std::make_shared<QStringList>();
        m_recorded = got;
        AisController* e = &engine();
        connect(e, &AisController::Version, this, [got](QString v) { *got << "Version " + v; });
        connect(e, &AisController::Variant, this, [got](QString v) { *got << "Variant " + v; });
        connect(e, &AisController::LEDs, this, [got](unsigned int b) { *got << "LEDs " + QString::number(b); });
        connect(e, &AisController::BaudRates, this, [got](int a, int b, int c) {
            *got << QStringLiteral("BaudRates %1 %2 %3").arg(a).arg(b).arg(c);
        });
        connect(e, &AisController::SRMSwitchBlueLEDFunction, this, [got](int s, int b) {
            *got << QStringLiteral("SRM switch %1 blue %2").arg(s).arg(b);
        });
        connect(e, &AisController::MMSI, this, [got](QString m) { *got << "MMSI " + m; });
        connect(e, &AisController::Ack, this, [got](QString c) { *got << "Ack " + c; });
        connect(e, &AisController::Error, this, [got](QString c) { *got << "Error " + c; });
        // QString::number drops trailing zeros, which is why the expected texts read "VSWR 1.5"
        // and "VSWR 0".
        connect(e, &AisController::VSWR, this, [got](double r) { *got << "VSWR " + QString::number(r); });
        connect(e, &AisController::ProductSerialNumber, this, [got](QString s) { *got << "ProductSerialNumber " + s; });
        connect(e, &AisController::BootloaderVersion, this, [got](QString s) { *got << "BootloaderVersion " + s; });
    }
    std::shared_ptr<QStringList> m_recorded;
    // Gives an empty list before record() has run, so nothing recorded and not recording look the
    // same to a caller.
    QStringList recorded() const { return m_recorded ? *m_recorded : QStringList(); }

private slots:
    // QtTest calls this slot after each test function and after each data row, also when the row
    // failed.
    void cleanup()
    {
        m_recorded.reset();
        m_wire.reset();
        m_rig.reset();
    }

    // Every Olvane writer on the wire, with the requests it leaves pending:
    // the access sentence before every setting, none before a query.
    void writersOnTheWire_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QString>("pending");

        using E = AisController;
        // The E:: constants are copied into int variables because the "kind" column is declared as
        // int and QTest checks the type of each value streamed into a row.
        const int olvane = E::OlvaneIII, tarvel = E::Tarvel;
        // Same sentence number and phrase as access(), but with the other vendor prefix, which a
        // Tarvel unit gets.
        const QByteArray pdxvAccess = "$PDXV,012,,," + accessPhrase();

        QTest::newRow("access sentence") << olvane << Operation(&E::SendOlvaneNmeaCommandPassword)
                                         << QList<QByteArray>{access()} << "";
        QTest::newRow("access sentence, other kinds") << tarvel << Operation(&E::SendOlvaneNmeaCommandPassword)
                                                      << QList<QByteArray>{pdxvAccess} << "";
        // The prefix of the access sentence follows the device kind, while the body goes out
        // exactly as given, even with the other vendor's prefix.
        QTest::newRow("writer") << tarvel << Operation([](E& e) { e.SendOlvaneNmeaProprietaryCommand("$PEHX,XYZ,1"); })
                                << QList<QByteArray>{pdxvAccess, "$PEHX,XYZ,1"} << "4:0";
        // The rates become three-bit codes in one hex word: the first port at bits 9 to 11, the
        // second at bits 3 to 5, the third at bits 12 to 14. Here the codes 6, 3 and 7 give 0C00 +
        // 0018 + 7000 = 7C18, and with the fixed 0106 that makes 7D1E.
        QTest::newRow("port rates") << olvane << Operation([](E& e) { e.SetBaudRates(38400, 4800, 115200); })
                                    << QList<QByteArray>{access(), "$PEHX,SER,,,7D1E"} << "4:0";
        // 57600 has no code and goes in as 0, and the sentence is sent all the same: 0000 + 0020
        // for code 4 + 5000 for code 5 + 0106 = 5126.
        QTest::newRow("port rate the unit has not")
            << olvane << Operation([](E& e) { e.SetBaudRates(57600, 9600, 19200); })
            << QList<QByteArray>{access(), "$PEHX,SER,,,5126"} << "4:0";
        // With the three codes at zero just the fixed 0106 is left of the word.
        QTest::newRow("port rates cleared") << olvane << Operation(&E::ClearBaudRates)
                                            << QList<QByteArray>{access(), "$PEHX,SER,,,0106"} << "4:0";
        // Other kinds get neither the setting nor its access sentence, and no request is left
        // pending.
        QTest::newRow("port rates, other kinds") << tarvel << Operation([](E& e) { e.SetBaudRates(38400, 4800, 115200); })
                                                 << QList<QByteArray>() << "";
        QTest::newRow("switch query") << olvane << Operation(&E::GetSRMSwitchBlueLEDFunction)
                                      << QList<QByteArray>{"$DUAIQ,SRM"} << "4:0";
        QTest::newRow("switch query, other kinds") << tarvel << Operation(&E::GetSRMSwitchBlueLEDFunction)
                                                   << QList<QByteArray>() << "";
        // The second field holds two digits, the blue LED function first and the switch function
        // second, so 12 is LED 1 with switch 2. The trailing comma stands before an empty tail, as
        // this unit has not reported one yet.
        QTest::newRow("switch and blue LED")
            << olvane << Operation([](E& e) { e.SetSRMSwitchBlueLEDFunction(E::SrmSilentToggle, E::BlueLedReceivedTraffic); })
            << QList<QByteArray>{access(), "$PEHX,SRM,01,12,"} << "4:0";
        QTest::newRow("switch and blue LED cleared") << olvane << Operation(&E::ClearSRMSwitchBlueLEDFunction)
                                                     << QList<QByteArray>{access(), "$PEHX,SRM,00,00,"} << "4:0";
        // Two settings mean two access sentences, because one access covers a single setting. The
        // hex pair after the star is the NMEA checksum, the XOR of the characters between "$" and
        // "*". The filter value 0x10 turns into a 1 in GPSDATA, while 0x07 in the next row gives
        // 0.
        QTest::newRow("GNSS output on") << olvane << Operation([](E& e) { e.SetGPSTempFilter(0x10); })
                                        << QList<QByteArray>{access(), "$PEHX,GER,01*54", access(), "$PEHX,GPSDATA,,,1*60"}
                                        << "4:0 4:0";
        QTest::newRow("GNSS output without satellite sentences")
            << olvane << Operation([](E& e) { e.SetGPSTempFilter(0x07); })
            << QList<QByteArray>{access(), "$PEHX,GER,01*54", access(), "$PEHX,GPSDATA,,,0*61"} << "4:0 4:0";
        // The way back runs in the reverse order: GPSDATA is switched off first, then GER.
        QTest::newRow("GNSS output back") << olvane << Operation(&E::ResetGPSFilter)
                                          << QList<QByteArray>{access(), "$PEHX,GPSDATA,,,0*61", access(), "$PEHX,GER,00*55"}
                                          << "4:0 4:0";
        QTest::newRow("silent on, other kinds") << tarvel << Operation([](E& e) { e.SetSilent(true); })
                                                << QList<QByteArray>{pdxvAccess, "$PDXV,TRG,02,33"} << "4:0";
        QTest::newRow("silent off") << olvane << Operation([](E& e) { e.SetSilent(false); })
                                    << QList<QByteArray>{access(), "$PEHX,TRG,02,00"} << "4:0";
        QTest::newRow("test mode sentence") << olvane << Operation(&E::EnableOlvaneTestMode)
                                            << QList<QByteArray>{"$PEHX,007,,," + testModePhrase()} << "";
        // These short commands are neither preceded by an access sentence nor entered in the
        // pending list.
        QTest::newRow("test mode commands") << olvane << Operation([](E& e) {
            e.EnterOlvaneTestMode();
            e.ExitOlvaneTestMode();
        }) << QList<QByteArray>{"#0011", "#001F"} << "";
        // The first query sends the test-mode sentence and keeps its code waiting. The three calls
        // after it are dropped while that code waits, so a single line reaches the unit.
        QTest::newRow("one test-mode query at a time") << olvane << Operation([](E& e) {
            e.GetVSWR();
            e.GetProductSerno();
            e.GetBootloaderVersion();
            e.SendOlvaneTestModeCommand(0x80);
        }) << QList<QByteArray>{"$PEHX,007,,," + testModePhrase()} << "";
        // A body with a line break would reach the unit as two sentences, so the whole command is
        // refused, including the access sentence that would otherwise go first.
        QTest::newRow("line break in a body") << tarvel << Operation([](E& e) { e.SendOlvaneNmeaProprietaryCommand("$PEHX,A\r\n$PEHX,B"); })
                                              << QList<QByteArray>() << "";
    }

    void writersOnTheWire()
    {
        QFETCH(int, kind);
        QFETCH(Operation, op);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, pending);

        QVERIFY(openAs(kind));
        // The operation runs inside linesOf(), so the pending list can be compared only after this
        // line.
        QCOMPARE(m_wire->linesOf(op), EngineWire::asRead(lines));
        QCOMPARE(AisControllerTestAccess::PendingList(engine()), pending);
    }

    // The units with a shell get the GNSS output as shell commands.
    void gnssOutputOfShellUnits_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QStringList>("commands");  // "level text"
        using E = AisController;
        QTest::newRow("on") << int(E::Tarvel) << Operation([](E& e) { e.SetGPSTempFilter(24); })
                            << QStringList{"0 gpsfilt 24"};
        QTest::newRow("back") << int(E::TarvelIICS) << Operation(&E::ResetGPSFilter) << QStringList{"0 resetgpsfilt"};
        // Vossik gets a second command, at level 2 instead of 0, and the order of the two is part
        // of the expectation.
        QTest::newRow("back, Vossik") << int(E::Vossik) << Operation(&E::ResetGPSFilter)
                                      << QStringList{"0 resetgpsfilt", "2 gpsoff"};
    }

    void gnssOutputOfShellUnits()
    {
        QFETCH(int, kind);
        QFETCH(Operation, op);
        QFETCH(QStringList, commands);
        // The fake unit is the Tarvel one in each row; the kind changes only what the engine
        // believes it is talking to.
        QVERIFY(openAs(kind, FakeUnit::tarvel()));
        m_wire->linesOf(op);
        QStringList got;
        // The commands are read back as the unit decoded them, so framing, checksum and access are
        // checked along with the text.
        for (const FakeUnit::Command& c : m_rig->unit().commands()) {
            QVERIFY(c.wellFormed && c.checksumOk && c.accessOk);
            got << QString::number(c.level) + QLatin1Char(' ') + c.text;
        }
        QCOMPARE(got, commands);
    }

    void answers_data()
    {
        QTest::addColumn<QList<QByteArray>>("replies");
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<int>("pendingLeft");  // of three Olvane requests

        // The variant is the second part between dots, 34 in 12.34.56. Without a dot the whole
        // text serves as the variant, and an empty version emits neither signal.
        QTest::newRow("version") << QList<QByteArray>{"$PEHX,SWF,12.34.56"}
                                 << QStringList{"Version 12.34.56", "Variant 34"} << 2;
        QTest::newRow("version with one dot") << QList<QByteArray>{"$PEHX,SWF,12.34"}
                                              << QStringList{"Version 12.34", "Variant 34"} << 2;
        QTest::newRow("version without dot") << QList<QByteArray>{"$PEHX,SWF,1234"}
                                             << QStringList{"Version 1234", "Variant 1234"} << 2;
        QTest::newRow("version missing") << QList<QByteArray>{"$PEHX,SWF,"} << QStringList() << 2;
        // Bits 0 and 2 change places, so 1 is reported as 4 and 4 as 1, and 31 comes out as 15.
        // The unreadable "x" emits nothing, and the three requests are used up by then.
        QTest::newRow("LEDs") << QList<QByteArray>{"$PEHX,LED,1", "$PEHX,LED,4", "$PEHX,LED,31", "$PEHX,LED,x"}
                              << QStringList{"LEDs 4", "LEDs 1", "LEDs 15"} << 0;
        // Reads the word with the same layout as the setting: 7D1E holds the codes 6, 3 and 7.
        // Code 0 decodes to 4800, hence three times 4800 for 0000, and an empty word emits
        // nothing.
        QTest::newRow("port rates") << QList<QByteArray>{"$PEHX,SER,,,7D1E", "$PEHX,SER,,,0000", "$PEHX,SER,,,"}
                                    << QStringList{"BaudRates 38400 4800 115200", "BaudRates 4800 4800 4800"} << 0;
        // Of the two digits in "10" the first is the blue LED and the second the switch. The field
        // must be two readable digits: "x1" and "3" emit nothing, yet each still answers a
        // request.
        QTest::newRow("switch") << QList<QByteArray>{"$PEHX,SRM,01,10,ABCDEFGHIJ", "$PEHX,SRM,01,x1,TAIL",
                                                     "$PEHX,SRM,01,3,TAIL"}
                                << QStringList{"SRM switch 0 blue 1"} << 0;
        // An empty MMSI emits no signal but counts as an answer, so two replies leave one of the
        // three requests.
        QTest::newRow("MMSI") << QList<QByteArray>{"$PEHX,010,,,235012345", "$PEHX,010,,,"}
                              << QStringList{"MMSI 235012345"} << 1;
        QTest::newRow("acknowledgement") << QList<QByteArray>{"$PEHX,003"} << QStringList{"Ack 003"} << 2;
        // The vendor prefix is matched without regard to case, the sentence kind in the next row
        // with regard to it.
        QTest::newRow("vendor in lower case") << QList<QByteArray>{"$pehx,SWF,1.2.3"}
                                              << QStringList{"Version 1.2.3", "Variant 2"} << 2;
        QTest::newRow("kind in lower case") << QList<QByteArray>{"$PEHX,swf,1.2.3"} << QStringList() << 2;
        // A sentence without a kind is reported as an error and still takes a request off the
        // list.
        QTest::newRow("kind missing") << QList<QByteArray>{"$PEHX"}
                                      << QStringList{"Error Invalid response from the AIS"} << 2;
        // Every proprietary sentence of the unit answers its oldest request.
        QTest::newRow("another vendor") << QList<QByteArray>{"$PDXV,SWF,1.2.3"} << QStringList() << 2;
        // The fourth answer finds no request left. It is still reported, and the count stays at 0
        // instead of going below it.
        QTest::newRow("answers beyond the requests")
            << QList<QByteArray>{"$PEHX,003", "$PEHX,003", "$PEHX,003", "$PEHX,003"}
            << QStringList{"Ack 003", "Ack 003", "Ack 003", "Ack 003"} << 0;
    }

    void answers()
    {
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QStringList, emitted);
        QFETCH(int, pendingLeft);

        QVERIFY(openAs(AisController::OlvaneIII));
        // The silent unit leaves these three requests open, so the canned replies below have
        // something to answer.
        m_wire->linesOf([](AisController& e) {
            e.GetVersion(false);
            e.GetLEDs();
            e.GetBaudRates();
        });
        QCOMPARE(AisControllerTestAccess::PendingList(engine()), QStringLiteral("4:0 4:0 4:0"));
        // Called after the requests and before the replies, so the list holds nothing but the
        // effect of the replies.
        record();
        QVERIFY(m_wire->sendSentences(replies));
        QCOMPARE(recorded(), emitted);
        QCOMPARE(AisControllerTestAccess::PendingCount(engine()), pendingLeft);
    }

    // The unit's switch tail goes back unchanged with every switch setting,
    // and never to another unit.
    void switchTailIsSentBack()
    {
        QVERIFY(openAs(AisController::OlvaneIII));
        using E = AisController;
        // Encodes as 03: blue LED 0 and switch 3.
        const Operation set = [](E& e) { e.SetSRMSwitchBlueLEDFunction(E::SrmSilentMomentary, E::BlueLedSwitchState); };

        // The tail is sent back cut to seven characters, so ABCDEFGHIJ returns as ABCDEFG, also
        // when the functions are cleared.
        QVERIFY(m_wire->sendSentences({"$PEHX,SRM,01,10,ABCDEFGHIJ"}));
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SRM,01,03,ABCDEFG"}));
        QCOMPARE(m_wire->linesOf(&E::ClearSRMSwitchBlueLEDFunction), EngineWire::asRead({access(), "$PEHX,SRM,00,00,ABCDEFG"}));
        // An answer that cannot be read keeps the tail.
        QVERIFY(m_wire->sendSentences({"$PEHX,SRM,01,x1,OTHER"}));
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SRM,01,03,ABCDEFG"}));
        // A readable answer with an empty tail replaces the stored one, unlike the unreadable
        // answer above.
        QVERIFY(m_wire->sendSentences({"$PEHX,SRM,01,21,"}));
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SRM,01,03,"}));

        QVERIFY(m_wire->sendSentences({"$PEHX,SRM,01,21,T41L"}));
        // The engine's slots are called directly, so it goes through a change of link while the
        // rig's link stays as it is. The tail T41L received just before must not survive this.
        engine().OnSerialClosed(&m_rig->link());
        engine().OnSerialOpened(&m_rig->link());
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::OlvaneIII);
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SRM,01,03,"}));
    }

    // A port the view does not offer (the NMEA input, given as 0) keeps the
    // code the unit reported, and never one another unit reported.
    void portWordKeepsTheInputItWasNotGiven()
    {
        QVERIFY(openAs(AisController::OlvaneIII));
        using E = AisController;
        const Operation set = [](E& e) { e.SetBaudRates(9600, 4800, 0); };
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SER,,,091E"}));

        QVERIFY(m_wire->sendSentences({"$PEHX,SER,,,7D1E"}));
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SER,,,791E"}));
        // A code that decodes to 4800 without being its code stays as it was.
        QVERIFY(m_wire->sendSentences({"$PEHX,SER,,,2D1E"}));
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SER,,,291E"}));
        // A rate given is written, and clearing clears every port.
        QCOMPARE(m_wire->linesOf([](E& e) { e.SetBaudRates(9600, 4800, 19200); }),
                 EngineWire::asRead({access(), "$PEHX,SER,,,591E"}));
        QCOMPARE(m_wire->linesOf(&E::ClearBaudRates), EngineWire::asRead({access(), "$PEHX,SER,,,0106"}));

        engine().OnSerialClosed(&m_rig->link());
        engine().OnSerialOpened(&m_rig->link());
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::OlvaneIII);
        QCOMPARE(m_wire->linesOf(set), EngineWire::asRead({access(), "$PEHX,SER,,,091E"}));
    }

    // The test-mode dialogue with an Olvane unit: the test-mode sentence,
    // the unit's banner, "#0011", its "%0011", the waiting code and "#001F",
    // then the answer line of that code.
    void testModeQueries_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("answer");
        using E = AisController;
        QTest::newRow("VSWR") << Operation(&E::GetVSWR) << QByteArray("#0080") << "VSWR 1.5";
        QTest::newRow("product serial number") << Operation(&E::GetProductSerno) << QByteArray("#0082")
                                               << "ProductSerialNumber 1234567";
        QTest::newRow("bootloader version") << Operation(&E::GetBootloaderVersion) << QByteArray("#0083")
                                            << "BootloaderVersion 0102";
    }

    void testModeQueries()
    {
        QFETCH(Operation, op);
        QFETCH(QByteArray, code);
        QFETCH(QString, answer);

        QVERIFY(openAs(AisController::OlvaneIII, FakeUnit::olvaneIII()));
        record();
        // The second round shows that a finished query leaves nothing behind that would block or
        // alter the next one.
        for (int round = 0; round < 2; ++round) {
            // Without this the second round would also compare the lines of the first.
            m_rig->unit().clearReceived();
            op(engine());
            QVERIFY(QTest::qWaitFor([&] { return recorded().size() > round; }, 5000));
            QCOMPARE(recorded().at(round), answer);
            // The answer can arrive before the unit has read the closing "#001F", so the signal
            // alone does not prove that the list of received lines is complete.
            QVERIFY(m_rig->unit().waitForLine("#001F", 5000) >= 0);
            QCOMPARE(m_rig->unit().received(),
                     EngineWire::asRead({"$PEHX,007,,," + testModePhrase(), "#0011", code, "#001F"}));
            // Answered: the next query may go.
            QCOMPARE(AisControllerTestAccess::PendingTestModeCode(engine()), -1);
        }
    }

    // What the engine does with each test-mode line of the unit.
    void testModeLines_data()
    {
        QTest::addColumn<bool>("queryWaiting");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<QByteArray>>("sent");
        QTest::addColumn<QStringList>("emitted");

        // The banner is matched with regard to case and is what triggers "#0011"; the lower-case
        // row below gets no reaction.
        QTest::newRow("banner") << false << "Olvane III test mode" << QList<QByteArray>{"#0011"} << QStringList();
        QTest::newRow("banner in lower case") << false << "olvane III test mode" << QList<QByteArray>() << QStringList();
        QTest::newRow("in test mode, nothing waiting") << false << "%0011" << QList<QByteArray>{"#001F"} << QStringList();
        // The waiting code goes out and "#001F" follows at once, without waiting for the answer.
        // The unit here sends none, and the code still reads -1 at the end, so it is cleared on
        // sending.
        QTest::newRow("in test mode, a query waiting") << true << "%0011" << QList<QByteArray>{"#0080", "#001F"}
                                                       << QStringList();
        QTest::newRow("leave") << false << "%0010" << QList<QByteArray>{"#001F"} << QStringList();
        // The last field is a hex number in 1/256 steps: 0180 is 384, and 384 / 256 = 1.5.
        // Likewise 02c0 is 704 and gives 2.75. With the fields missing the ratio is reported as 0.
        QTest::newRow("VSWR") << false << "%0080,0000,0000,0180" << QList<QByteArray>() << QStringList{"VSWR 1.5"};
        QTest::newRow("VSWR in lower case hex") << false << "%0080,0000,0000,02c0" << QList<QByteArray>()
                                                << QStringList{"VSWR 2.75"};
        QTest::newRow("VSWR too short") << false << "%0080" << QList<QByteArray>() << QStringList{"VSWR 0"};
        // The two groups are joined and the leading zero is dropped, so 0123 and 4567 become
        // 1234567. The bootloader version below keeps its leading zero.
        QTest::newRow("serial number") << false << "%0082,0123,4567" << QList<QByteArray>()
                                       << QStringList{"ProductSerialNumber 1234567"};
        QTest::newRow("bootloader") << false << "%0083,0102" << QList<QByteArray>()
                                    << QStringList{"BootloaderVersion 0102"};
        // Lines with an unreadable, short or unknown code get no reply and emit no signal.
        QTest::newRow("no code") << false << "%XYZW" << QList<QByteArray>() << QStringList();
        QTest::newRow("short code") << false << "%00" << QList<QByteArray>() << QStringList();
        QTest::newRow("other code") << false << "%0099" << QList<QByteArray>() << QStringList();
        QTest::newRow("other line") << false << "Goodbye" << QList<QByteArray>() << QStringList();
    }

    void testModeLines()
    {
        QFETCH(bool, queryWaiting);
        QFETCH(QString, line);
        QFETCH(QList<QByteArray>, sent);
        QFETCH(QStringList, emitted);

        QVERIFY(openAs(AisController::OlvaneIII));
        // The sentence this query sends is collected by its own linesOf() call, so it does not
        // show up among the lines compared below.
        if (queryWaiting)
            m_wire->linesOf(&AisController::GetVSWR);
        record();
        // The unit's line is sent from inside linesOf() so that the engine's reaction to it is
        // what gets collected. A failing QVERIFY in the lambda leaves only the lambda, but the
        // test is still marked as failed.
        QCOMPARE(m_wire->linesOf([&](AisController&) { QVERIFY(m_wire->sendLines({line})); }), EngineWire::asRead(sent));
        QCOMPARE(recorded(), emitted);
        QCOMPARE(AisControllerTestAccess::PendingTestModeCode(engine()), -1);
    }

    // A test-mode query the unit never answers blocks the next ones until
    // the link is opened again.
    void unansweredTestModeQueryLastsUntilTheNextLink()
    {
        QVERIFY(openAs(AisController::OlvaneIII));
        m_wire->linesOf(&AisController::GetVSWR);
        // The second query is dropped, not queued: after the reopening below it has to be asked
        // again.
        QCOMPARE(m_wire->linesOf(&AisController::GetBootloaderVersion), QList<QByteArray>());
        engine().OnSerialClosed(&m_rig->link());
        engine().OnSerialOpened(&m_rig->link());
        AisControllerTestAccess::SetDeviceKind(engine(), AisController::OlvaneIII);
        QCOMPARE(m_wire->linesOf(&AisController::GetBootloaderVersion),
                 EngineWire::asRead({"$PEHX,007,,," + testModePhrase()}));
    }

    // The Olvane unit takes a setting only right after the access sentence
    // and acknowledges it; the MMSI it answers with the MMSI.
    void settingsOfAnOlvaneUnit()
    {
        QVERIFY(openAs(AisController::OlvaneIII, FakeUnit::olvaneIII()));
        m_wire->linesOf([](AisController&) {});  // empties the pending list
        record();
        // The calls follow each other without waiting, so the recorded order also shows that the
        // answers come in the order of the settings.
        engine().SetBaudRates(38400, 38400, 4800);
        engine().SetSilent(true);
        engine().SetMMSI("235012345");
        QVERIFY(QTest::qWaitFor([&] { return recorded().size() >= 3; }, 5000));
        QCOMPARE(recorded(), (QStringList{"Ack 003", "Ack 003", "MMSI 235012345"}));
        QVERIFY(m_rig->waitForNoPending());

        // With the wrong phrase the unit takes nothing.
        AisController::OlvanePhrases wrong{QStringLiteral("(wrong-one)"), FakeUnitProfile::testCodes().testModePhrase};
        // Only the access phrase is replaced; the test-mode phrase stays the right one.
        engine().SetOlvanePhrases(wrong);
        engine().SetSilent(false);
        QVERIFY(m_wire->sync());
        // Still the three entries from before: the refused setting brought no acknowledgement, so
        // its request is the one left pending.
        QCOMPARE(recorded().size(), 3);
        QCOMPARE(m_rig->pendingCount(), 1);
    }

    // The phrases reach the unit in clear and nothing else: not the lines the
    // link shows as sent, not the unit's echoes, not the traffic log. The
    // engine itself gets the echo unaltered.
    void phrasesAreOnlyOnTheWire_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QByteArray>("secret");
        using E = AisController;
        QTest::newRow("access, Olvane") << int(E::OlvaneIII) << Operation([](E& e) { e.SetSilent(true); }) << accessPhrase();
        QTest::newRow("access, other kinds") << int(E::Tarvel) << Operation([](E& e) { e.SetSilent(true); }) << accessPhrase();
        QTest::newRow("test mode") << int(E::OlvaneIII) << Operation(&E::GetVSWR) << testModePhrase();
    }

    void phrasesAreOnlyOnTheWire()
    {
        QFETCH(int, kind);
        QFETCH(Operation, op);
        QFETCH(QByteArray, secret);

        QVERIFY(openAs(kind));
        // The directory and the log in it are removed when this object goes out of scope, so the
        // log has to be read before the test returns.
        QTemporaryDir dir;
        const QString logPath = dir.filePath(QStringLiteral("traffic.log"));
        QVERIFY(m_rig->link().OpenSaveFile(logPath));
        // The spies stand for different audiences: Sent and ReceivedForDisplay must not show the
        // phrase, while Received has to carry it unaltered.
        QSignalSpy sent(&m_rig->link(), &SerialController::Sent);
        QSignalSpy shown(&m_rig->link(), &SerialController::ReceivedForDisplay);
        QSignalSpy raw(&m_rig->link(), &SerialController::Received);

        const QList<QByteArray> lines = m_wire->linesOf(op);
        // The next check calls first(), which needs a non-empty list.
        QVERIFY(!lines.isEmpty());
        // Proves that the phrase really went over the wire; without it the later checks for its
        // absence would mean nothing.
        QVERIFY(lines.first().contains(secret));
        // The unit repeats what it was given.
        QVERIFY(m_wire->sendLines({QString::fromLatin1(lines.first().trimmed())}));
        // The log is closed before it is read back, so that it is complete on disk.
        QVERIFY(m_rig->link().CloseSave());

        // The loop below would pass on an empty spy, so there must be at least one line.
        QVERIFY(!sent.isEmpty());
        for (const QList<QVariant>& s : sent)
            QVERIFY2(!s.first().toString().contains(QString::fromLatin1(secret)), qPrintable(s.first().toString()));
        // One masked line is enough, because the setting that follows the access sentence contains
        // no phrase to mask.
        bool masked = false;
        for (const QList<QVariant>& s : sent)
            masked = masked || s.first().toString().contains(RedactionMask());
        QVERIFY(masked);
        for (const QList<QVariant>& s : shown)
            QVERIFY2(!s.first().toString().contains(QString::fromLatin1(secret)), qPrintable(s.first().toString()));
        bool echoed = false;
        for (const QList<QVariant>& r : raw)
            echoed = echoed || r.first().toString().contains(QString::fromLatin1(secret));
        QVERIFY(echoed);
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray logged = log.readAll();
        // The mask must be present as well: a log that left the sentence out would otherwise pass
        // the next check.
        QVERIFY(logged.contains(RedactionMask().toLatin1()));
        QVERIFY2(!logged.contains(secret), logged.constData());
    }

    void rateCodes_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("decoded");
        QTest::newRow("4800") << 4800 << 3 << 4800;
        QTest::newRow("9600") << 9600 << 4 << 9600;
        QTest::newRow("19200") << 19200 << 5 << 19200;
        QTest::newRow("38400") << 38400 << 6 << 38400;
        QTest::newRow("115200") << 115200 << 7 << 115200;
        // The one rate that does not survive the round trip: it is coded as 0, and 0 is read as
        // 4800.
        QTest::newRow("57600, which the unit has not") << 57600 << 0 << 4800;
    }

    void rateCodes()
    {
        QFETCH(int, baud);
        QFETCH(int, code);
        QFETCH(int, decoded);
        QCOMPARE(AisController::OlvaneBuadRateToBitField(baud), code);
        QCOMPARE(AisController::OlvaneBitFieldToBaudRate(code), decoded);
        // The codes 0 to 2 lie below the lowest one in the table, 3, and are read as 4800 too.
        for (int low = 0; low < 3; ++low)
            QCOMPARE(AisController::OlvaneBitFieldToBaudRate(low), 4800);
    }

    void nothingIsSentWithoutALink()
    {
        // A local engine that is never given a link. The kind is set by hand so that the Olvane
        // branches are the ones taken.
        AisController engine;
        AisControllerTestAccess::SetDeviceKind(engine, AisController::OlvaneIII);
        QSignalSpy sends(&engine, &AisController::Send);
        engine.SendOlvaneNmeaCommandPassword();
        engine.SetBaudRates(38400, 4800, 115200);
        engine.SetSilent(true);
        engine.SetGPSTempFilter(0x10);
        engine.EnableOlvaneTestMode();
        engine.EnterOlvaneTestMode();
        engine.GetVSWR();
        QCOMPARE(sends.count(), 0);
        QCOMPARE(AisControllerTestAccess::PendingCount(engine), 0);
        // A query that could not be sent must not stay waiting either, or it would block the later
        // ones.
        QCOMPARE(AisControllerTestAccess::PendingTestModeCode(engine), -1);
    }
};

// Starts a QCoreApplication without a GUI, which gives the waits above an event loop. The moc
// include after it is needed because the class with Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestAisControllerOlvane)
#include "tst_aiscontroller_olvane.moc"
