/*
 * Drives an AisController in both directions and compares what crosses the wire with tables of
 * expected bytes. The writer tests run one operation on an opened engine, take the lines it wrote,
 * then look at the requests it left pending. The answer tests work the other way: they fill the
 * pending list by hand, feed in sentences and compare the signals raised and the requests left.
 * Each test that needs a link opens it first, because the rig and wire start out empty and are
 * dropped again after each test. The last test joins both directions through a fake unit.
 */
#include <QtTest>

#include <functional>
#include <memory>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "EngineRig.h"
#include "EngineWire.h"

using Operation = std::function<void(AisController&)>;
// QTest stores table cells by metatype, so this lets an Operation be a column that addColumn and
// QFETCH can use. It has to stand at global scope, ahead of the first use.
Q_DECLARE_METATYPE(Operation)

// The queries and settings of static data, MMSI and type of ship, byte for
// byte as the unit reads them, and the answers the unit gives to them.
class TestAisControllerStandardSentences : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineRig> m_rig;
    // Declared after m_rig, so that member destruction also takes the wire down before the rig,
    // the order cleanup() uses.
    std::unique_ptr<EngineWire> m_wire;

    // Valid only after the test has set m_rig, through openAs() or directly; before that it would
    // dereference a null pointer.
    AisController& engine() { return m_rig->engine(); }

    // The access sentence expected ahead of settings on an Olvane, built from the test profile's
    // phrase so that the tables don't repeat it.
    static QByteArray access() { return "$PEHX,012,,," + FakeUnitProfile::testCodes().accessPhrase.toLatin1(); }

    // Fills both m_rig and m_wire. A false return means the engine is not usable, so callers wrap
    // it in QVERIFY and stop there.
    bool openAs(int kind)
    {
        return EngineWire::open(m_rig, m_wire, kind, EngineWire::silentUnit());
    }

    // Flattens a StaticData signal to one string, so that answers() can compare a plain list. The
    // valid fields are listed apart from the values because an absent distance and a distance that
    // reads as zero both print as 0.
    static QString describe(const tSsdData& d)
    {
        QStringList valid;
        // The flags and the names below are matched by index: both must keep the same order, and
        // the loop bound must follow their length.
        const bool flags[] = {d.callSignValid, d.nameValid, d.dimAValid, d.dimBValid, d.dimCValid, d.dimDValid};
        const char* const names[] = {"cs", "name", "A", "B", "C", "D"};
        for (int i = 0; i < 6; ++i) {
            if (flags[i])
                valid << QLatin1String(names[i]);
        }
        return QStringLiteral("StaticData %1|%2|%3,%4,%5,%6 valid %7")
            .arg(d.callSign, d.name)
            .arg(d.dimA)
            .arg(d.dimB)
            .arg(d.dimC)
            .arg(d.dimD)
            .arg(valid.join(QLatin1Char(',')));
    }

private slots:
    // QtTest calls this after each test function and each table row, also after a failed one, so
    // no pending request carries over to the next row.
    void cleanup()
    {
        m_wire.reset();
        m_rig.reset();
    }

    // Every writer as the unit reads it, and the requests it leaves
    // pending ("type:key"): only a setting's closing query awaits an answer.
    void writersOnTheWire_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QList<QByteArray>>("lines");
        // In these rows type 1 goes with static data, 2 with the MMSI, 3 with the type of ship, 4
        // with the remaining AIQ queries and 5 with EPV. The key is 0 except for EPV, where it is
        // the property number. Several requests are separated by single spaces, in the order they
        // were made.
        QTest::addColumn<QString>("pending");

        using E = AisController;
        // Held as plain int because a value streamed into a row must have exactly the type of its
        // column; a bare enumerator would be rejected at run time. For the same reason the rows
        // wrap their lambdas in Operation(...).
        const int tarvel = E::Tarvel, so = E::TarvelIISO, olvane = E::OlvaneIII, vossik = E::Vossik;
        const QString name40 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ ABCDEFGHIJKLM");
        const QString name44 = name40 + QStringLiteral("NOPQ");
        const QString name45 = name44 + QStringLiteral("R");
        // The rows below probe a limit of one character, so the lengths they rest on are checked
        // first. A failure here leaves the function before any row is added.
        QVERIFY(name40.size() == 40 && name45.size() == 45);
        // 43 characters, 45 once the comma is escaped: too long with a call sign of 7.
        const QString commaName = QStringLiteral("SEA,") + name40.left(39);

        QTest::newRow("static data query") << tarvel << Operation(&E::GetVesselStaticData)
                                           << QList<QByteArray>{"$U0AIQ,SSD"} << "1:0";
        QTest::newRow("static data query, Olvane") << olvane << Operation(&E::GetVesselStaticData)
                                                   << QList<QByteArray>{"$DUAIQ,SSD"} << "1:0";
        QTest::newRow("MMSI query") << tarvel << Operation(&E::GetMMSI) << QList<QByteArray>{"$U0AIQ,SMM"} << "2:0";
        QTest::newRow("MMSI query, Vossik") << vossik << Operation(&E::GetMMSI) << QList<QByteArray>{"$U0AIQ,SMM"}
                                            << "2:0";
        // The same GetMMSI call takes a different form by kind of unit: an AIQ query for SMM on
        // Tarvel and Vossik, an EPV query for property 106 here, and AIQ subject 010 on Olvane.
        // The pending type changes with it, since the answer arrives in a different sentence.
        QTest::newRow("MMSI query, Tarvel II SO") << so << Operation(&E::GetMMSI)
                                                  << QList<QByteArray>{"$EIEPV,Q,AI,,106"} << "5:106";
        QTest::newRow("MMSI query, Olvane") << olvane << Operation(&E::GetMMSI) << QList<QByteArray>{"$DUAIQ,010"}
                                            << "4:0";
        QTest::newRow("type of ship query") << tarvel << Operation(&E::GetVesselType)
                                            << QList<QByteArray>{"$U0AIQ,VSD"} << "3:0";
        QTest::newRow("type of ship query, Olvane") << olvane << Operation(&E::GetVesselType)
                                                    << QList<QByteArray>{"$DUAIQ,VSD"} << "3:0";
        QTest::newRow("switch query, Tarvel") << tarvel << Operation([](E& e) { e.SendAIQ(E::AiqSRM); })
                                              << QList<QByteArray>{"$U0AIQ,SRM"} << "4:0";
        // Equal requests are not merged: four queries leave four entries of the same type and key.
        QTest::newRow("Olvane queries") << olvane << Operation([](E& e) {
            for (E::AIQType q : {E::AiqSWF, E::AiqLED, E::AiqSER, E::AiqSRM})
                e.SendAIQ(q);
        }) << QList<QByteArray>{"$DUAIQ,SWF", "$DUAIQ,LED", "$DUAIQ,SER", "$DUAIQ,SRM"}
           << "4:0 4:0 4:0 4:0";
        QTest::newRow("no subject") << tarvel << Operation([](E& e) { e.SendAIQ(E::AiqNone); })
                                    << QList<QByteArray>() << "";

        // The setter takes the name first and the call sign second, while the sentence carries the
        // call sign first.
        QTest::newRow("static data, name fits")
            << tarvel << Operation([=](E& e) { e.SetVesselStaticData(name40, "ABC1234", 10, 5, 3, 2); })
            << QList<QByteArray>{"$U0SSD,ABC1234," + name40.toLatin1() + ",10,5,3,2,,AI", "$U0AIQ,SSD"} << "1:0";
        // The longest name that still shares the sentence with a call sign of 7. With distances at
        // their widest, 511,511,63,63, the text is 7 + 8 + 44 + 18 = 77 characters; the checksum
        // adds 3 and the line end 2, which makes 82. The distances used here are 5 characters
        // shorter, yet one more letter in the name already splits the sentence.
        QTest::newRow("static data, 82 characters")
            << tarvel << Operation([=](E& e) { e.SetVesselStaticData(name44, "ABC1234", 10, 5, 3, 2); })
            << QList<QByteArray>{"$U0SSD,ABC1234," + name44.toLatin1() + ",10,5,3,2,,AI", "$U0AIQ,SSD"} << "1:0";
        // The first sentence leaves the name field empty and the second fills nothing but the
        // name. One query closes the pair, so there is one pending request, not two.
        QTest::newRow("static data, name sent apart")
            << tarvel << Operation([=](E& e) { e.SetVesselStaticData(name45, "ABC1234", 10, 5, 3, 2); })
            << QList<QByteArray>{"$U0SSD,ABC1234,,10,5,3,2,,AI", "$U0SSD,," + name45.toLatin1() + ",,,,,,AI",
                                 "$U0AIQ,SSD"}
            << "1:0";
        QTest::newRow("static data, escaped comma counts")
            << tarvel << Operation([=](E& e) { e.SetVesselStaticData(commaName, "ABC1234", 10, 5, 3, 2); })
            << QList<QByteArray>{"$U0SSD,ABC1234,,10,5,3,2,,AI",
                                 "$U0SSD,,SEA^2C" + name40.left(39).toLatin1() + ",,,,,,AI", "$U0AIQ,SSD"}
            << "1:0";
        // Each reserved character becomes ^ and its two-digit hexadecimal code: $ is 24, * is 2A
        // and ! is 21. Left as they are, they could be taken for sentence delimiters.
        QTest::newRow("static data, reserved characters")
            << tarvel << Operation([](E& e) { e.SetVesselStaticData("A*B!C", "X$Y", 0, 0, 0, 0); })
            << QList<QByteArray>{"$U0SSD,X^24Y,A^2AB^21C,0,0,0,0,,AI", "$U0AIQ,SSD"} << "1:0";
        // On an Olvane the setting still goes out under U0; only the query that closes it uses DU.
        // The access sentence has to come first.
        QTest::newRow("static data, Olvane")
            << olvane << Operation([](E& e) { e.SetVesselStaticData("OLV", "CS1", 1, 2, 3, 4); })
            << QList<QByteArray>{access(), "$U0SSD,CS1,OLV,1,2,3,4,,AI", "$DUAIQ,SSD"} << "1:0";
        // SendSSD writes the setting and its query but no access sentence; that one is added by
        // SetVesselStaticData.
        QTest::newRow("static data without the access sentence")
            << olvane << Operation([](E& e) { e.SendSSD("OLV", "CS1", 1, 2, 3, 4); })
            << QList<QByteArray>{"$U0SSD,CS1,OLV,1,2,3,4,,AI", "$DUAIQ,SSD"} << "1:0";

        // No query follows an MMSI setting: the setting sentence is itself the last line, and it
        // leaves the MMSI request pending.
        QTest::newRow("MMSI") << tarvel << Operation([](E& e) { e.SetMMSI("235012345"); })
                              << QList<QByteArray>{"$U0SMM,C,,235012345,"} << "2:0";
        QTest::newRow("MMSI, Tarvel II SO") << so << Operation([](E& e) { e.SetMMSI("235012345"); })
                                            << QList<QByteArray>{"$AIEPV,C,AI,0,106,235012345"} << "5:106";
        // The access sentence is expected twice before this setting, against once for static data
        // and type of ship. The lists are compared whole, so sending it once would fail the row.
        QTest::newRow("MMSI, Olvane") << olvane << Operation([](E& e) { e.SetMMSI("235012345"); })
                                      << QList<QByteArray>{access(), access(), "$PEHX,010,,,235012345"} << "4:0";
        QTest::newRow("MMSI with a comma stays one field")
            << tarvel << Operation([](E& e) { e.SendSMM("2350,1"); }) << QList<QByteArray>{"$U0SMM,C,,2350^2C1,"}
            << "2:0";
        // SendEPVquery writes the EPV form on a plain Tarvel too: the choice by kind of unit is
        // made in GetMMSI, not here.
        QTest::newRow("EPV query") << tarvel << Operation([](E& e) { e.SendEPVquery(E::EpvMMSI); })
                                   << QList<QByteArray>{"$EIEPV,Q,AI,,106"} << "5:106";
        QTest::newRow("EPV query of nothing") << tarvel << Operation([](E& e) { e.SendEPVquery(E::EpvNone); })
                                              << QList<QByteArray>() << "";
        // The pending key follows the property given, here 4, so that the answer can be matched to
        // this command and not to one for another property.
        QTest::newRow("EPV command") << tarvel << Operation([](E& e) { e.SendEPVcommand(4, "1"); })
                                     << QList<QByteArray>{"$AIEPV,C,AI,0,4,1"} << "5:4";
        QTest::newRow("clearing the MMSI sends nothing") << tarvel << Operation(&E::ClearMMSI)
                                                         << QList<QByteArray>() << "";

        QTest::newRow("type of ship") << tarvel << Operation([](E& e) { e.SetVesselType(36); })
                                      << QList<QByteArray>{"$U0VSD,36,,,,,,,,", "$U0AIQ,VSD"} << "3:0";
        QTest::newRow("type of ship, Olvane") << olvane << Operation([](E& e) { e.SetVesselType(36); })
                                              << QList<QByteArray>{access(), "$U0VSD,36,,,,,,,,", "$DUAIQ,VSD"}
                                              << "3:0";
        // Clearing is an ordinary setting with the value -1, followed by the same query as any
        // other type of ship.
        QTest::newRow("type of ship cleared") << tarvel << Operation(&E::ClearVesselType)
                                              << QList<QByteArray>{"$U0VSD,-1,,,,,,,,", "$U0AIQ,VSD"} << "3:0";
        QTest::newRow("type of ship cleared, Olvane")
            << olvane << Operation(&E::ClearVesselType)
            << QList<QByteArray>{access(), "$U0VSD,-1,,,,,,,,", "$DUAIQ,VSD"} << "3:0";
        // An Olvane gets nothing at all for this call. On a Tarvel it becomes a shell command,
        // which clearingStaticDataResetsTheVessel() checks.
        QTest::newRow("static data cleared, Olvane") << olvane << Operation(&E::ClearVesselStaticData)
                                                     << QList<QByteArray>() << "";
    }

    void writersOnTheWire()
    {
        QFETCH(int, kind);
        QFETCH(Operation, op);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QString, pending);

        QVERIFY(openAs(kind));
        // linesOf() also clears requests left over from before, which answers() relies on too, so
        // the pending list checked next holds just what op added.
        QCOMPARE(m_wire->linesOf(op), EngineWire::asRead(lines));
        QCOMPARE(AisControllerTestAccess::PendingList(engine()), pending);
    }

    // The one standard writer that uses the shell.
    void clearingStaticDataResetsTheVessel()
    {
        QVERIFY(openAs(AisController::Tarvel));
        const QList<QByteArray> lines = m_wire->linesOf(&AisController::ClearVesselStaticData);
        QCOMPARE(lines.size(), 1);
        // The size is checked before first() is called, because first() on an empty list is
        // undefined.
        QCOMPARE(m_rig->unit().commands().size(), 1);
        const FakeUnit::Command command = m_rig->unit().commands().first();
        QVERIFY(command.wellFormed && command.checksumOk);
        QCOMPARE(command.text, QStringLiteral("resetvessel"));
        QCOMPARE(command.level, 0);
        QCOMPARE(command.returnType, 1);
    }

    // A line break would end the sentence early and make the rest a line
    // of its own for the unit.
    void lineBreaksAreRefused()
    {
        // An Olvane is used because its settings start with an access sentence: the empty list
        // below shows that the refusal comes before even that is sent.
        QVERIFY(openAs(AisController::OlvaneIII));
        // One error is expected for each of the three calls. The last value holds a lone line
        // feed, so a break need not be a full CR LF pair to be refused.
        QSignalSpy errors(&engine(), &AisController::Error);
        const QList<QByteArray> lines = m_wire->linesOf([](AisController& e) {
            e.SetVesselStaticData("NAME\r\n$PEHX,SER,,,0106", "CS", 1, 2, 3, 4);
            e.SetMMSI("235012345\r\n");
            e.SendEPVcommand(106, "1\n2");
        });
        QCOMPARE(lines, QList<QByteArray>());
        QCOMPARE(errors.count(), 3);
        QCOMPARE(AisControllerTestAccess::PendingList(engine()), QString());
    }

    // Distances outside what their fields hold would push the static-data
    // sentence past 82 characters: refused before anything is sent.
    void antennaDistancesOutOfRangeAreRefused_data()
    {
        QTest::addColumn<QList<int>>("distances");
        QTest::addColumn<bool>("sent");
        // The largest accepted values are 511 for A and B and 63 for C and D. The rows below step
        // over these limits, or below zero, one field at a time.
        QTest::newRow("largest") << QList<int>{511, 511, 63, 63} << true;
        QTest::newRow("zero") << QList<int>{0, 0, 0, 0} << true;
        QTest::newRow("A 512") << QList<int>{512, 0, 0, 0} << false;
        QTest::newRow("B 1000") << QList<int>{0, 1000, 0, 0} << false;
        QTest::newRow("C 64") << QList<int>{0, 0, 64, 0} << false;
        QTest::newRow("D negative") << QList<int>{0, 0, 0, -1} << false;
        QTest::newRow("A negative") << QList<int>{-100, 0, 0, 0} << false;
    }
    void antennaDistancesOutOfRangeAreRefused()
    {
        QFETCH(QList<int>, distances);
        QFETCH(bool, sent);
        QVERIFY(openAs(AisController::OlvaneIII));
        QSignalSpy errors(&engine(), &AisController::Error);
        const QString name(20, QChar('N'));
        // Both ways in are tried, the setter and the bare SendSSD, so a refused row must raise two
        // errors.
        const QList<QByteArray> lines = m_wire->linesOf([&](AisController& e) {
            e.SetVesselStaticData(name, "ABC1234", distances[0], distances[1], distances[2], distances[3]);
            e.SendSSD(name, "ABC1234", distances[0], distances[1], distances[2], distances[3]);
        });
        QCOMPARE(errors.count(), sent ? 0 : 2);
        QCOMPARE(lines.isEmpty(), !sent);
        for (const QByteArray& line : lines)
            QVERIFY2(line.size() <= 82 + 2, line.constData());
        // Checked for refused rows only: an accepted row ends with queries, which rightly stay
        // pending.
        if (!sent)
            QCOMPARE(AisControllerTestAccess::PendingList(engine()), QString());
    }

    void nothingIsSentWithoutALink()
    {
        // A bare engine that was never given a link, so neither m_rig nor m_wire is used here.
        AisController engine;
        QSignalSpy sends(&engine, &AisController::Send);
        QSignalSpy settingMmsi(&engine, &AisController::SettingMMSI);
        engine.GetVesselStaticData();
        engine.GetMMSI();
        engine.GetVesselType();
        engine.SetVesselStaticData("NAME", "CS", 1, 2, 3, 4);
        engine.SetMMSI("235012345");
        engine.SetVesselType(36);
        engine.ClearVesselType();
        engine.SendEPVcommand(106, "235012345");
        QCOMPARE(sends.count(), 0);
        // A request recorded for a sentence that never left would wait for an answer that cannot
        // come.
        QCOMPARE(AisControllerTestAccess::PendingCount(engine), 0);
        // The view learns of the setting all the same.
        QCOMPARE(settingMmsi.count(), 1);
        QCOMPARE(settingMmsi.first().first().toString(), QStringLiteral("235012345"));
    }

    // The answers: each needs its pending request, and an answer without
    // the field it exists for leaves the request pending to expire.
    void answers_data()
    {
        QTest::addColumn<QString>("pendingBefore");
        QTest::addColumn<QList<QByteArray>>("replies");
        // The signals in the order they are raised, in the wording that describe() and the lambdas
        // in answers() produce.
        QTest::addColumn<QStringList>("emitted");
        QTest::addColumn<QString>("pendingAfter");

        // Shows the decoding in one row: trailing @ padding is dropped, ^2C turns back into a
        // comma, and 010 reads as 10.
        QTest::newRow("static data")
            << "1:0" << QList<QByteArray>{"$AISSD,CALL@@@,NAME^2C X@@,010,005,002,003,0,AI"}
            << QStringList{"StaticData CALL|NAME, X|10,5,2,3 valid cs,name,A,B,C,D"} << "";
        // One request covers both sentences: neither is reported as unexpected. Each signal
        // carries only its own sentence's fields, so a receiver has to go by the valid flags; the
        // zeros in the second one mean absent, not a distance of 0.
        QTest::newRow("static data, long name in a second sentence")
            << "1:0" << QList<QByteArray>{"$AISSD,CALL,,10,5,2,3,0,AI", "$AISSD,,A LONG NAME,,,,,0,AI"}
            << QStringList{"StaticData CALL||10,5,2,3 valid cs,A,B,C,D", "StaticData |A LONG NAME|0,0,0,0 valid name"}
            << "";
        // Only the first three characters count, so 1234 reads as 123. The x is no number and
        // gives 0 but still counts as valid, while the empty C gives 0 and is not valid.
        QTest::newRow("static data, distances of three characters")
            << "1:0" << QList<QByteArray>{"$AISSD,C,N,1234,x,,7,0,AI"}
            << QStringList{"StaticData C|N|123,0,0,7 valid cs,name,A,B,D"} << "";
        QTest::newRow("static data not asked for") << "" << QList<QByteArray>{"$AISSD,CALL,NAME,1,2,3,4,0,AI"}
                                                   << QStringList{"Unexpected SSD"} << "";
        // The MMSI is cut to its first nine characters: 2350123456789 gives 235012345.
        QTest::newRow("MMSI") << "2:0" << QList<QByteArray>{"$AISMM,R,,2350123456789,"}
                              << QStringList{"MMSI 235012345"} << "";
        QTest::newRow("MMSI missing") << "2:0" << QList<QByteArray>{"$AISMM,R,,,"} << QStringList() << "2:0";
        QTest::newRow("MMSI not asked for") << "" << QList<QByteArray>{"$AISMM,R,,235012345,"}
                                            << QStringList{"Unexpected SMM"} << "";
        // Without a request even an empty answer is reported as unexpected, whereas the same
        // sentence with a request pending passes silently.
        QTest::newRow("MMSI missing, not asked for") << "" << QList<QByteArray>{"$AISMM,R,,,"}
                                                     << QStringList{"Unexpected SMM"} << "";
        // An answer uses up one request, not all of its type.
        QTest::newRow("two MMSI queries, one answer") << "2:0 2:0" << QList<QByteArray>{"$AISMM,R,,235012345,"}
                                                      << QStringList{"MMSI 235012345"} << "2:0";
        QTest::newRow("type of ship") << "3:0" << QList<QByteArray>{"$AIVSD,37,,,,,,,,"}
                                      << QStringList{"VesselType 37"} << "";
        QTest::newRow("type of ship of three characters") << "3:0" << QList<QByteArray>{"$AIVSD,1234,,,,,,,,"}
                                                          << QStringList{"VesselType 123"} << "";
        // Text that is no number gives 0 and uses up the request; only an empty field, as in the
        // next row, leaves it pending.
        QTest::newRow("type of ship no number") << "3:0" << QList<QByteArray>{"$AIVSD,abc,,,,,,,,"}
                                                << QStringList{"VesselType 0"} << "";
        QTest::newRow("type of ship missing") << "3:0" << QList<QByteArray>{"$AIVSD,,,,,,,,,"} << QStringList()
                                              << "3:0";
        QTest::newRow("type of ship not asked for") << "" << QList<QByteArray>{"$AIVSD,37,,,,,,,,"}
                                                    << QStringList{"Unexpected VSD"} << "";
        QTest::newRow("EPV MMSI") << "5:106" << QList<QByteArray>{"$AIEPV,R,AI,235012345,106,235012345"}
                                  << QStringList{"MMSI 235012345"} << "";
        // Type 5 alone is not enough for a match: property 105 does not answer the request for
        // 106, which stays pending.
        QTest::newRow("EPV of another property") << "5:106" << QList<QByteArray>{"$AIEPV,R,AI,235012345,105,1"}
                                                 << QStringList{"Unexpected EPV"} << "5:106";
        QTest::newRow("EPV without property") << "5:106" << QList<QByteArray>{"$AIEPV,R,AI,235012345,,1"}
                                              << QStringList{"Unexpected EPV"} << "5:106";
        QTest::newRow("EPV without its identifier") << "5:106" << QList<QByteArray>{"$AIEPV,R,AI,,106,1"}
                                                    << QStringList() << "5:106";
        // The requests would match by type, but the talker is GP instead of AI, so there is
        // neither a value nor an Unexpected signal.
        QTest::newRow("answers of another talker are ignored")
            << "2:0 3:0" << QList<QByteArray>{"$GPSMM,R,,235012345,", "$GPVSD,37,,,,,,,,"} << QStringList()
            << "2:0 3:0";
    }

    void answers()
    {
        QFETCH(QString, pendingBefore);
        QFETCH(QList<QByteArray>, replies);
        QFETCH(QStringList, emitted);
        QFETCH(QString, pendingAfter);

        QVERIFY(openAs(AisController::Tarvel));
        m_wire->linesOf([](AisController&) {});  // empties the pending list
        // Empty parts are skipped so that an empty column adds no request; otherwise it would
        // yield one entry without a colon, and at(1) would be out of range.
        for (const QString& entry : pendingBefore.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QStringList typeKey = entry.split(QLatin1Char(':'));
            AisControllerTestAccess::AppendPendingRequest(engine(), AisController::ResultType(typeKey.at(0).toInt()),
                                                          typeKey.at(1).toInt(), false);
        }
        // All four signals write to one list, so the comparison also covers their order and fails
        // on any extra signal.
        QStringList got;
        connect(&engine(), &AisController::StaticData, this, [&](tSsdData d) { got << describe(d); });
        connect(&engine(), &AisController::MMSI, this, [&](QString m) { got << "MMSI " + m; });
        connect(&engine(), &AisController::VesselType, this, [&](int t) { got << "VesselType " + QString::number(t); });
        connect(&engine(), &AisController::UnexpectedResult, this, [&](QString c) { got << "Unexpected " + c; });
        QVERIFY(m_wire->sendSentences(replies));
        QCOMPARE(got, emitted);
        QCOMPARE(AisControllerTestAccess::PendingList(engine()), pendingAfter);
    }

    // The fake unit of the Tarvel family answers as a unit does, through the
    // real link: query, answer, signal.
    void readBackFromAUnit()
    {
        // Opened without openAs(), since this test needs a unit that answers; m_wire stays null.
        m_rig.reset(new EngineRig(FakeUnit::tarvel()));
        QVERIFY(m_rig->open(AisController::Tarvel));
        QSignalSpy staticData(&engine(), &AisController::StaticData);
        QSignalSpy mmsi(&engine(), &AisController::MMSI);
        QSignalSpy vesselType(&engine(), &AisController::VesselType);
        engine().SetVesselStaticData("QUAYMARK TEST", "QMTEST1", 10, 5, 2, 3);
        engine().SetMMSI("235099999");
        engine().SetVesselType(37);
        // Only setters were called, so the three signals come from the requests those settings
        // leave. The wait ends as soon as all have arrived, and it also makes the first() calls
        // below valid.
        QVERIFY(QTest::qWaitFor([&] { return !staticData.isEmpty() && !mmsi.isEmpty() && !vesselType.isEmpty(); }, 5000));
        const tSsdData d = staticData.first().first().value<tSsdData>();
        QCOMPARE(d.name, QStringLiteral("QUAYMARK TEST"));
        QCOMPARE(d.callSign, QStringLiteral("QMTEST1"));
        QCOMPARE(mmsi.first().first().toString(), QStringLiteral("235099999"));
        QCOMPARE(vesselType.first().first().toInt(), 37);
        // Each request must have been used up by its answer, with none left to expire.
        QVERIFY(m_rig->waitForNoPending());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestAisControllerStandardSentences)
#include "tst_aiscontroller_standardsentences.moc"
