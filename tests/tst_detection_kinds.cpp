#include <QtTest>

#include "AisController.h"
#include "DetectionRig.h"

// What kind of unit the detection reports: a Tarvel-family unit by the
// beginning of its version, an Olvane unit by its test-mode exchange, and
// a Class A unit not at all.
class TestDetectionKinds : public QObject
{
    Q_OBJECT

private slots:
    void byVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("kind");
        QTest::newRow("04") << "040200.01.07.00" << int(AisController::Tarvel);
        QTest::newRow("14") << "140100.02.03.00" << int(AisController::TarvelIICS);
        QTest::newRow("15") << "150100.02.03.00" << int(AisController::TarvelIISO);
        QTest::newRow("18") << "180300.01.00.00" << int(AisController::TarvelIISO);
        QTest::newRow("05") << "050200.01.02.00" << int(AisController::Vossik);
        QTest::newRow("unknown prefix") << "990100.01.00.00" << int(AisController::Unknown);
        QTest::newRow("one character") << "4" << int(AisController::Unknown);
        QTest::newRow("prefix not at the start") << "x04" << int(AisController::Unknown);
    }

    void byVersion()
    {
        QFETCH(QString, version);
        QFETCH(int, kind);
        auto unit = FakeUnit::tarvel();
        unit->setShellReply("appver", {version});
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().kind, kind);
        QCOMPARE(rig.engine().GetAISType(), kind);
        QCOMPARE(rig.report().features, 0);
        QVERIFY(rig.errors().isEmpty());
        // The unit is told which GNSS sentences to send.
        QVERIFY(rig.unit().waitForCommand("gpsfilt 1", 2000) >= 0);
    }

    // An unrecognised version is reported once with kind 0; the probing
    // ends, and later answers of the unit do not report it again.
    void unknownVersionIsReportedOnce()
    {
        auto unit = FakeUnit::tarvel();
        unit->setShellReply("appver", {"990100.01.00.00"});
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        const int probes = rig.linesContaining(",appver,");
        const int exits = rig.linesContaining("exit\r\n");

        rig.engine().GetVin(false);
        rig.engine().GetAntiTamperEnabled(false);
        QVERIFY(rig.unit().waitForCommand("getatavail", 2000, 0) >= 0);
        // The ticks are 1000 ms apart once a detection has completed.
        QTest::qWait(2 * AisController::ResultIntervalIdentifiedMs + 200);
        QCOMPARE(rig.reportCount(), 1);
        QCOMPARE(rig.report().kind, int(AisController::Unknown));
        QCOMPARE(rig.linesContaining(",appver,"), probes);
        // Each tick still takes a module out of command mode, no more.
        QVERIFY(rig.linesContaining("exit\r\n") > exits);
    }

    // The unit answers its version with nothing: a version not recognised,
    // reported once with kind 0.
    void emptyVersionIsReportedAsUnknown()
    {
        auto unit = FakeUnit::tarvel();
        unit->addFault(FakeUnit::Fault::EmptyValue, "appver");
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(20000));
        QCOMPARE(rig.report().kind, int(AisController::Unknown));
        QCOMPARE(rig.report().features, 0);
        const int probes = rig.linesContaining(",appver,");
        rig.ticks(4);
        QCOMPARE(rig.reportCount(), 1);
        QCOMPARE(rig.linesContaining(",appver,"), probes);
    }

    // The chain runs to its end before the version has come (its answers
    // lost): the probes go on asking for it, at the rate the unit answers
    // at, and the unit is reported once it does.
    void lostVersionIsAskedAgain()
    {
        auto unit = FakeUnit::tarvel();
        unit->addFault(FakeUnit::Fault::NoReply, "appver", 0, 2);
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        // A sentence of the unit's own starts the chain.
        QVERIFY(rig.unit().sendSentence("$PDXV,EPV,R,9,S,1"));
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.linesContaining(",appver,"), 3);
        QCOMPARE(rig.engine().GetBaudRateInUse(), QStringLiteral("15"));
        QCOMPARE(rig.reportCount(), 1);
    }

    void olvaneByItsTestMode()
    {
        DetectionRig rig(FakeUnit::olvaneIII(), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().kind, int(AisController::OlvaneIII));
        QCOMPARE(rig.report().features, 0);
        QCOMPARE(rig.report().lockState, QString());
        QCOMPARE(rig.engine().GetAISType(), int(AisController::OlvaneIII));
        QVERIFY(rig.linesContaining("#0011") >= 1);
        QVERIFY(rig.linesContaining("#001F") >= 1);
        QVERIFY(rig.errors().isEmpty());
        // Its GNSS output is set with its own sentences, not the shell's.
        QVERIFY(rig.unit().waitForLine("$PEHX,GER,01*", 2000) >= 0);
        QCOMPARE(rig.linesContaining(",gpsfilt "), 0);
        rig.ticks(3);
        QCOMPARE(rig.reportCount(), 1);
    }

    void classAUnitIsNotSupported_data()
    {
        QTest::addColumn<QString>("banner");
        QTest::newRow("both marks") << "Class A transponder 030200 test mode";
        QTest::newRow("by name") << "Class A transponder test mode";
        QTest::newRow("by number") << "Transponder 030200 test mode";
    }

    void classAUnitIsNotSupported()
    {
        QFETCH(QString, banner);
        auto unit = FakeUnit::classA();
        unit->profile().lines[0].replies = QStringList{banner};
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        QVERIFY(QTest::qWaitFor([&] { return !rig.errors().isEmpty(); }, 5000));
        // Test mode asked for once, left once with the error; its Goodbye
        // ends the probing.
        QVERIFY(QTest::qWaitFor([&] { return rig.unit().state() == QLatin1String("idle"); }, 3000));
        const int probes = rig.linesContaining(",appver,");
        rig.ticks(6);
        QCOMPARE(rig.errors(), QStringList{"Unsupported device detected"});
        QCOMPARE(rig.linesContaining("#0011"), 1);
        QCOMPARE(rig.linesContaining("#001F"), 1);
        QCOMPARE(rig.linesContaining(",appver,"), probes);
        QCOMPARE(rig.reportCount(), 0);
        QCOMPARE(rig.engine().GetAISType(), int(AisController::Unknown));
        QCOMPARE(rig.engine().GetBaudRateInUse(), QStringLiteral("15"));
    }

    void standardSentencesAreNoClassABanner_data()
    {
        QTest::addColumn<QByteArray>("traffic");
        QTest::newRow("fix at 03:02:00") << QByteArray("$GPRMC,030200.00,A,5030.0000,N,00130.0000,W,0.0,0.0,010624,,,A*7C\r\n");
        QTest::newRow("AIS payload") << QByteArray("!AIVDM,1,1,,A,13u?030200Owl0D<8Jh@0??wP0000,0*00\r\n");
        QTest::newRow("noise before the sentence") << QByteArray("#%030200$GPZDA,030200.00,01,06,2024,00,00*00\r\n");
    }

    // A unit's ordinary traffic while it is being probed, at 03:02:00 UTC.
    void standardSentencesAreNoClassABanner()
    {
        QFETCH(QByteArray, traffic);
        auto unit = FakeUnit::tarvel();
        // The traffic comes before the answer to the first probe.
        unit->addFault(FakeUnit::Fault::LateReply, "appver", 200, 1);
        DetectionRig rig(std::move(unit), 1000);
        QVERIFY(rig.start());
        QVERIFY(rig.unit().send(traffic));
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.linesContaining("#0011"), 0);
        QVERIFY(rig.errors().isEmpty());
    }
};

QTEST_MAIN(TestDetectionKinds)
#include "tst_detection_kinds.moc"
