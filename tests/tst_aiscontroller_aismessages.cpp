/*
 * Feeds an AisController with sentences from a fake unit and checks what comes out through its
 * signals: vessel data, texts, alarms and per-channel counters. Each test gets a new engine, so no
 * half-assembled message or counter carries over from the test before. The tests attach a
 * QSignalSpy first, then send, and read the results as soon as the send helper returns; that works
 * because the helper ends with a sync exchange the engine has to handle after the test's own
 * lines. The signals carry pointers to data objects, so the tests look at the state after the last
 * line rather than at a copy made at each emission.
 */
#include <QtTest>

#include <memory>

#include "AisController.h"
#include "AisEncoder.h"
#include "AlarmData.h"
#include "EngineRig.h"
#include "EngineWire.h"
#include "VesselData.h"

// AIS messages in VDM and VDO sentences, text messages and alarms, sent by
// a fake unit over the real link.
class TestAisControllerAisMessages : public QObject
{
    Q_OBJECT

    std::unique_ptr<EngineRig> m_rig;
    // Declared after m_rig so that plain destruction also takes the wire down first, the same
    // order as in cleanup().
    std::unique_ptr<EngineWire> m_wire;

    AisController& engine() { return m_rig->engine(); }

    // Takes complete lines, with start character and checksum, as AisEncoder::Sentence() returns
    // them. sendSentences() takes bodies without the '*' and checksum. Mixing the two up would
    // test checksum handling instead of the case at hand.
    bool sendLines(const QStringList& lines) { return m_wire->sendLines(lines); }
    bool sendSentences(const QList<QByteArray>& bodies) { return m_wire->sendSentences(bodies); }

    // The static data of one ship (a message of two fragments at 60
    // characters each, three at 25).
    static AisEncoder ship(quint32 mmsi, const QString& name)
    {
        // The call sign is built from the last two digits of the MMSI: 235000001 % 100 is 1, which
        // gives CALL1.
        return AisEncoder::ClassAStatic(mmsi, QStringLiteral("CALL%1").arg(mmsi % 100), name);
    }

    // The sequence id ties the fragments of one message together. Tests give two ships the same id
    // when they want their fragments to compete, and different ids when both are to be assembled
    // side by side.
    static QStringList fragments(quint32 mmsi, const QString& name, int sequenceId, int perFragment = 60,
                                 char channel = 'A')
    {
        return ship(mmsi, name).Sentences(QStringLiteral("AIVDM"), channel, sequenceId, perFragment);
    }

    // Names by MMSI of the stations the engine knows.
    static QStringList stations(const VesselData* data)
    {
        // A null pointer gives an empty list, so a caller can pass on "no signal came" without a
        // check of its own. An entry reads like "235000001 ALPHA", in the engine's own order of
        // vessels.
        QStringList out;
        for (int i = 0; data && i < data->GetOtherVesselCount(); ++i) {
            const VesselData::Vessel v = data->GetOtherVessel(i);
            out << v.mmsi + QLatin1Char(' ') + v.name;
        }
        return out;
    }

private slots:
    void init()
    {
        // When this fails, QtTest skips the test function, so the tests use m_rig and m_wire
        // without checking them.
        QVERIFY(EngineWire::open(m_rig, m_wire, AisController::Tarvel, FakeUnit::tarvel()));
    }

    void cleanup()
    {
        m_wire.reset();
        m_rig.reset();
    }

    // Fragments join only in order and complete; a message with a
    // fragment missing, out of order or repeated is not decoded from
    // pieces of different messages.
    void fragmentAssembly_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("stations");
        QTest::addColumn<int>("messages");  // VesselDataReceived, one per completed message

        // ALPHA and BRAVO share sequence id 1 on purpose: the row that mixes them must not be able
        // to tell them apart by id. CHARLIE has id 2 and can be open at the same time as ALPHA.
        const QStringList alpha = fragments(235000001, QStringLiteral("ALPHA"), 1);
        const QStringList bravo = fragments(235000002, QStringLiteral("BRAVO"), 1);
        const QStringList charlie = fragments(235000003, QStringLiteral("CHARLIE"), 2);
        const QStringList delta = fragments(235000004, QStringLiteral("DELTA"), 3, 25);
        // The rows below index fragments up to at(1) and at(2), so a change in the encoder's
        // splitting has to stop here.
        QVERIFY(alpha.size() == 2 && delta.size() == 3);
        const QString alphaOk = QStringLiteral("235000001 ALPHA");

        QTest::newRow("in order") << alpha << QStringList{alphaOk} << 1;
        QTest::newRow("second fragment alone") << QStringList{alpha.at(1)} << QStringList() << 0;
        QTest::newRow("out of order") << QStringList{alpha.at(1), alpha.at(0)} << QStringList() << 0;
        QTest::newRow("middle one missing") << QStringList{delta.at(0), delta.at(2)} << QStringList() << 0;
        QTest::newRow("three in order") << delta << QStringList{"235000004 DELTA"} << 1;
        // BRAVO's first fragment opens a message with id 1, then ALPHA's first fragment replaces
        // it under the same id. ALPHA's second completes ALPHA, and BRAVO's second finds nothing
        // open, so one message results and BRAVO is not stored.
        QTest::newRow("a partial message is not joined to the next")
            << QStringList{bravo.at(0), alpha.at(0), alpha.at(1), bravo.at(1)} << QStringList{alphaOk} << 1;
        QTest::newRow("first fragment repeated")
            << QStringList{alpha.at(0), alpha.at(0), alpha.at(1)} << QStringList{alphaOk} << 1;
        // The message is finished with the first copy of the last fragment. The second copy has no
        // open message to join, so the count stays 1.
        QTest::newRow("last fragment repeated") << (alpha + QStringList{alpha.at(1)}) << QStringList{alphaOk} << 1;
        // Both messages are open after two lines and complete on lines three and four. The
        // expected stations stand in the order of completion.
        QTest::newRow("interleaved by sequence id")
            << QStringList{alpha.at(0), charlie.at(0), alpha.at(1), charlie.at(1)}
            << QStringList{alphaOk, "235000003 CHARLIE"} << 2;
        // The second fragment now claims to be part 2 of 3 while the first said 2 in all. The text
        // between '!' and '*' is cut out and wrapped again by Sentence(), which keeps the checksum
        // right; otherwise the line would be refused for the wrong reason.
        QString changedCount = alpha.at(1);
        changedCount.replace(QLatin1String("!AIVDM,2,2,"), QLatin1String("!AIVDM,3,2,"));
        QTest::newRow("fragment count changes")
            << QStringList{alpha.at(0), AisEncoder::Sentence(changedCount.mid(1, changedCount.indexOf('*') - 1))}
            << QStringList() << 0;
        // Blanks the channel that follows sequence id 1. With the first fragment dropped, the
        // intact second one stands alone and nothing is completed.
        QString noChannel = alpha.at(0);
        noChannel.replace(QLatin1String(",1,A,"), QLatin1String(",1,,"));
        QTest::newRow("VDM without channel is dropped")
            << QStringList{AisEncoder::Sentence(noChannel.mid(1, noChannel.indexOf('*') - 1)), alpha.at(1)}
            << QStringList() << 0;
    }

    void fragmentAssembly()
    {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, stations);
        QFETCH(int, messages);

        QSignalSpy received(&engine(), &AisController::VesselDataReceived);
        QVERIFY(sendLines(lines));
        QCOMPARE(received.count(), messages);
        // Without any signal the pointer is null, which stations() turns into the empty list that
        // the failing rows expect.
        const VesselData* data = received.isEmpty() ? nullptr : received.last().first().value<VesselData*>();
        // The class name is needed because the fetched variable stations hides the function of the
        // same name.
        QCOMPARE(TestAisControllerAisMessages::stations(data), stations);
        int vdmA, vdmB, vdoA, vdoB;
        // The counters go by completed messages, not by sentences: the row with three fragments in
        // order still expects vdmA to be 1, and a lone fragment expects 0.
        engine().GetStatistics(vdmA, vdmB, vdoA, vdoB);
        QCOMPARE(vdmA, messages);
        QCOMPARE(vdmB + vdoA + vdoB, 0);
    }

    // Only '0'-'W' and '`'-'w' carry six bits; a payload holding any other
    // character (with a correct checksum) is not decoded at all, rather than
    // being stored under a plausible but false MMSI.
    void payloadOutsideTheSixBitSetIsNotDecoded_data()
    {
        QTest::addColumn<QChar>("character");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("a byte above 0x7F") << QChar(0xE5) << false;
        QTest::newRow("X, in the gap") << QChar('X') << false;
        QTest::newRow("_, in the gap") << QChar('_') << false;
        QTest::newRow("x, above the set") << QChar('x') << false;
        QTest::newRow("blank") << QChar(' ') << false;
        // The two accepted characters stand right at the edges of the gap, so a range check that
        // is off by one fails here.
        QTest::newRow("W, the last of the first run") << QChar('W') << true;
        QTest::newRow("`, the first of the second run") << QChar('`') << true;
    }
    void payloadOutsideTheSixBitSetIsNotDecoded()
    {
        QFETCH(QChar, character);
        QFETCH(bool, decoded);
        const QString line = AisEncoder::ClassAPosition(1, 235000001, 100, 601000, 3001000, 900)
                                 .Sentences(QStringLiteral("AIVDM"))
                                 .first();
        // Drops the leading '!' and everything from '*' on, so that the checksum can be made anew
        // after the payload is changed.
        QString body = line.mid(1, line.indexOf('*') - 1);
        const int payloadStart = body.indexOf(QLatin1String(",A,")) + 3;
        // The MMSI fills bits 8 to 37 of the message, and the payload character at index 3 holds
        // bits 18 to 23. An accepted character therefore yields some other MMSI, which is why the
        // check below counts vessels instead of comparing numbers.
        body[payloadStart + 3] = character;  // inside the MMSI
        QSignalSpy received(&engine(), &AisController::VesselDataReceived);
        QVERIFY(sendLines({AisEncoder::Sentence(body)}));
        QCOMPARE(received.count(), 1);  // the sentence arrived either way
        QCOMPARE(received.last().first().value<VesselData*>()->GetOtherVesselCount(), decoded ? 1 : 0);
    }

    // A unit that sends only broken fragments for a long time leaves nothing
    // behind that spoils the next complete message.
    void endlessPartialFragmentsAreDropped()
    {
        const QStringList delta = fragments(235000004, QStringLiteral("DELTA"), 3, 25);
        QStringList noise;
        for (int i = 0; i < 300; ++i)
            noise << delta.at(1 + i % 2);
        QSignalSpy received(&engine(), &AisController::VesselDataReceived);
        QVERIFY(sendLines(noise + delta));
        QCOMPARE(received.count(), 1);
        QCOMPARE(stations(received.last().first().value<VesselData*>()), QStringList{"235000004 DELTA"});
    }

    // Counted by kind and channel; the own vessel's reports are decoded
    // also without a channel.
    void messagesByKindAndChannel()
    {
        // The speed is given in tenths of a knot: 54 here is the 5.4 expected from the own vessel
        // at the end.
        const AisEncoder own = AisEncoder::ClassBPosition(235009999, 54, 600000, 3000000, 1800);
        const AisEncoder other = AisEncoder::ClassAPosition(1, 235000001, 100, 601000, 3001000, 900);
        QStringList lines;
        lines << other.Sentences(QStringLiteral("AIVDM"), 'A') << other.Sentences(QStringLiteral("AIVDM"), 'B')
              << other.Sentences(QStringLiteral("AIVDM"), 'B') << own.Sentences(QStringLiteral("AIVDO"), 'A')
              << own.Sentences(QStringLiteral("AIVDO"), 0) << own.Sentences(QStringLiteral("AIVDO"), 'B');
        QSignalSpy received(&engine(), &AisController::VesselDataReceived);
        QVERIFY(sendLines(lines));
        // Six sentences give six signals, while the counters below add up to five: the VDO without
        // a channel is reported but belongs to neither channel.
        QCOMPARE(received.count(), 6);
        int vdmA, vdmB, vdoA, vdoB;
        engine().GetStatistics(vdmA, vdmB, vdoA, vdoB);
        QCOMPARE(QList<int>({vdmA, vdmB, vdoA, vdoB}), QList<int>({1, 2, 1, 1}));
        // After the reset a single VDM on channel B must give 0, 1, 0, 0, so all four counters
        // have to be cleared.
        engine().ResetStatistics();
        QVERIFY(sendLines(other.Sentences(QStringLiteral("AIVDM"), 'B')));
        engine().GetStatistics(vdmA, vdmB, vdoA, vdoB);
        QCOMPARE(QList<int>({vdmA, vdmB, vdoA, vdoB}), QList<int>({0, 1, 0, 0}));
        // Resetting the statistics leaves the vessel data alone. The own vessel is still known,
        // and the four reports with the same MMSI make one entry.
        const VesselData* data = received.last().first().value<VesselData*>();
        QCOMPARE(data->GetOwnVessel().mmsi, QStringLiteral("235009999"));
        QCOMPARE(data->GetOwnVessel().sog, 5.4);
        QCOMPARE(data->GetOtherVesselCount(), 1);
    }

    void textMessages_data()
    {
        QTest::addColumn<QList<QByteArray>>("sentences");
        QTest::addColumn<QStringList>("texts");

        QTest::newRow("one sentence") << QList<QByteArray>{"$AITXT,01,01,02,LOW BATTERY"}
                                      << QStringList{"LOW BATTERY"};
        // The blanks at the end of the first two parts belong to the text. Trimming a part before
        // joining would give "ONETWOTHREE".
        QTest::newRow("three joined, once")
            << QList<QByteArray>{"$AITXT,03,01,07,ONE ", "$AITXT,03,02,07,TWO ", "$AITXT,03,03,07,THREE"}
            << QStringList{"ONE TWO THREE"};
        // "^2C" stands for a comma and "^5E" for the caret itself. The caret it yields is followed
        // by "C" and must be left as text, not taken as the start of another escape.
        QTest::newRow("escapes removed") << QList<QByteArray>{"$AITXT,01,01,00,A^2CB^5EC"}
                                         << QStringList{"A,B^C"};
        QTest::newRow("identifier 100 dropped") << QList<QByteArray>{"$AITXT,01,01,100,LOST"} << QStringList();
        QTest::newRow("missing identifier is 0") << QList<QByteArray>{"$AITXT,01,01,,ZERO"} << QStringList{"ZERO"};
        QTest::newRow("no text") << QList<QByteArray>{"$AITXT,01,01,05,"} << QStringList();
        QTest::newRow("no count") << QList<QByteArray>{"$AITXT,,01,05,LOST"} << QStringList();
        QTest::newRow("part missing")
            << QList<QByteArray>{"$AITXT,03,01,07,ONE ", "$AITXT,03,03,07,THREE"} << QStringList();
        // A new part 1 with the same identifier throws away what was collected, so "OLD " does not
        // turn up in the result.
        QTest::newRow("restarted text")
            << QList<QByteArray>{"$AITXT,02,01,07,OLD ", "$AITXT,02,01,07,NEW ", "$AITXT,02,02,07,END"}
            << QStringList{"NEW END"};
        // The identifier keeps the two texts apart. Text 02 is complete first, so "XY" comes
        // before "AB".
        QTest::newRow("two texts interleaved")
            << QList<QByteArray>{"$AITXT,02,01,01,A", "$AITXT,02,01,02,X", "$AITXT,02,02,02,Y", "$AITXT,02,02,01,B"}
            << QStringList{"XY", "AB"};
        QTest::newRow("other talker ignored") << QList<QByteArray>{"$GPTXT,01,01,02,ANTENNA OK"} << QStringList();
    }

    void textMessages()
    {
        QFETCH(QList<QByteArray>, sentences);
        QFETCH(QStringList, texts);
        QSignalSpy received(&engine(), &AisController::TextMessageReceived);
        QVERIFY(sendSentences(sentences));
        QStringList got;
        for (const QList<QVariant>& t : received) {
            // The sync text travels the same way as the test's own texts and fires the same
            // signal, so it has to be filtered out.
            if (!EngineWire::IsSyncText(t.first().toString()))
                got << t.first().toString();
        }
        QCOMPARE(got, texts);
    }

    // A text that never ends is dropped at its bound rather than grown.
    void endlessTextIsBounded()
    {
        QSignalSpy received(&engine(), &AisController::TextMessageReceived);
        QList<QByteArray> parts;
        const QByteArray piece(60, 'X');
        // 60 parts of 60 characters make 3600 characters of a text that announces 99 parts, so it
        // is still open when the loop ends. "AFTER" uses the same identifier 05 and would show
        // anything left of it.
        for (int n = 1; n <= 60; ++n)
            parts << "$AITXT,99," + QByteArray::number(n).rightJustified(2, '0') + ",05," + piece;
        parts << "$AITXT,01,01,05,AFTER";
        QVERIFY(sendSentences(parts));
        QCOMPARE(received.count(), 2);  // and the sync message
        QCOMPARE(received.first().first().toString(), QStringLiteral("AFTER"));
    }

    void alarms()
    {
        QSignalSpy received(&engine(), &AisController::AlarmReceived);
        // Alarm 5 is raised unacknowledged and later sent again as cleared and acknowledged. Three
        // sentences give three signals but two alarms, because the second report of number 5
        // updates the entry in place.
        QVERIFY(sendSentences({"$AIALR,123456.00,005,A,V,AIS: Tx malfunction",
                               "$AIALR,,006,V,A,Antenna^2C VSWR",
                               "$AIALR,101010.00,005,V,A,AIS: Tx malfunction"}));
        QCOMPARE(received.count(), 3);
        const AlarmData* data = received.last().first().value<AlarmData*>();
        QVERIFY(data);
        QCOMPARE(data->GetAlarmCount(), 2);
        // GetIndex() turns the alarm number into a position in the list; the two are not
        // interchangeable. The time must be that of the later sentence, 10:10:10.
        const AlarmData::Alarm tx = data->GetAlarm(data->GetIndex(5));
        QCOMPARE(tx.time, QTime(10, 10, 10));
        QVERIFY(!tx.active);
        QVERIFY(tx.acknowledged);
        QCOMPARE(tx.text, QStringLiteral("AIS: Tx malfunction"));
        const AlarmData::Alarm antenna = data->GetAlarm(data->GetIndex(6));
        // Without a time of its own an alarm gets the computer's.
        QVERIFY(qAbs(antenna.time.secsTo(QTime::currentTime())) < 60);
        QCOMPARE(antenna.text, QStringLiteral("Antenna, VSWR"));
        // Both alarms end with condition V, so neither counts as active, although number 5 was at
        // first.
        QCOMPARE(data->GetActiveAlarmCount(), 0);
    }
};

// Runs on a QCoreApplication, so no display is needed. The .moc file has to be included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestAisControllerAisMessages)
#include "tst_aiscontroller_aismessages.moc"
