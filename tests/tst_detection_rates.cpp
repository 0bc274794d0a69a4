#include <QtTest>

#include "AisController.h"
#include "DetectionRig.h"

// A unit is found at whichever of the five rates it talks, by stepping the
// rate on every tick: 38400 first, then 115200, 4800, 9600 and 19200. With
// the program's own 700 ms ticks, one tick per rate tried before its own.
class TestDetectionRates : public QObject
{
    Q_OBJECT

private slots:
    void unitAtOneRate_data()
    {
        QTest::addColumn<int>("bitsPerSecond");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("probes");  // version questions until it answers
        QTest::newRow("38400") << 38400 << 15 << 1;
        QTest::newRow("115200") << 115200 << 19 << 2;
        QTest::newRow("4800") << 4800 << 11 << 3;
        QTest::newRow("9600") << 9600 << 12 << 4;
        QTest::newRow("19200") << 19200 << 14 << 5;
    }

    void unitAtOneRate()
    {
        QFETCH(int, bitsPerSecond);
        QFETCH(int, index);
        QFETCH(int, probes);
        auto unit = FakeUnit::tarvel();
        unit->setBaudRate(bitsPerSecond);
        unit->addFault(FakeUnit::Fault::BaudSilent);
        const int tick = AisController::ResultIntervalSearchingMs;
        DetectionRig rig(std::move(unit), tick);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(probes * tick + 5000));
        const qint64 elapsed = clock.elapsed();
        qInfo("unit at %d baud: identified after %lld ms", bitsPerSecond, elapsed);

        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.report().features, 0);
        QCOMPARE(rig.report().lockState, QString());
        QCOMPARE(rig.engine().GetAISType(), int(AisController::Tarvel));
        QCOMPARE(rig.engine().GetBaudRateInUse(), QString::number(index));
        QCOMPARE(rig.unit().lineSpeed(), bitsPerSecond);
        QCOMPARE(rig.linesContaining(",appver,"), probes);
        QVERIFY2(elapsed >= (probes - 1) * tick - 50, qPrintable(QString::number(elapsed)));
        QVERIFY2(elapsed < probes * tick, qPrintable(QString::number(elapsed)));

        // Found: the rate stays and nothing is asked again.
        rig.ticks(1);
        QCOMPARE(rig.linesContaining(",appver,"), probes);
        QCOMPARE(rig.unit().lineSpeed(), bitsPerSecond);
        QCOMPARE(rig.reportCount(), 1);
    }

    // The chain's last answer comes only after the next tick: the rate the
    // unit answered at is held until the chain is complete. A unit that
    // answers at every rate would otherwise be identified at the next one,
    // and one that answers at its own rate only would never be.
    void slowChainKeepsItsRate_data()
    {
        QTest::addColumn<int>("bitsPerSecond");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("ownRateOnly");
        QTest::newRow("38400, answers at every rate") << 38400 << 15 << false;
        QTest::newRow("4800, answers at its own rate") << 4800 << 11 << true;
    }

    void slowChainKeepsItsRate()
    {
        QFETCH(int, bitsPerSecond);
        QFETCH(int, index);
        QFETCH(bool, ownRateOnly);
        const int tick = 200;
        auto unit = FakeUnit::tarvel();
        unit->setBaudRate(bitsPerSecond);
        if (ownRateOnly)
            unit->addFault(FakeUnit::Fault::BaudSilent);
        unit->addFault(FakeUnit::Fault::LateReply, "getwirelesspcafitted", tick * 3 / 2);
        DetectionRig rig(std::move(unit), tick);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(20 * tick));
        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.engine().GetBaudRateInUse(), QString::number(index));
        QCOMPARE(rig.unit().lineSpeed(), bitsPerSecond);
        QCOMPARE(rig.reportCount(), 1);
    }

    // Nobody answers: the probes cycle through the rates for as long as
    // the link is open, and nothing is reported.
    void nobodyAnswers()
    {
        auto unit = FakeUnit::tarvel();
        unit->addFault(FakeUnit::Fault::NoReply);
        DetectionRig rig(std::move(unit), 50);
        QList<int> speeds;
        QObject::connect(&rig.unit(), &FakeUnit::lineReceived, [&](const QByteArray& line) {
            if (line.contains(",appver,"))
                speeds << rig.unit().lineSpeed();
        });
        QVERIFY(rig.start());
        QVERIFY(QTest::qWaitFor([&] { return speeds.size() >= 11; }, 10000));
        QCOMPARE(speeds.mid(0, 11),
                 (QList<int>{38400, 115200, 4800, 9600, 19200, 38400, 115200, 4800, 9600, 19200, 38400}));
        QCOMPARE(rig.reportCount(), 0);
        QCOMPARE(rig.engine().GetAISType(), 0);
    }

    // Each time the probes are back at the first rate with nothing heard
    // at any of the five, the engine says so, and goes on probing. A unit
    // found within the first cycle is never reported missing.
    void fullCycleWithoutAnswer_data()
    {
        QTest::addColumn<int>("bitsPerSecond");  // 0: nobody answers
        QTest::newRow("nobody answers") << 0;
        QTest::newRow("unit at the last rate") << 19200;
    }

    void fullCycleWithoutAnswer()
    {
        QFETCH(int, bitsPerSecond);
        auto unit = FakeUnit::tarvel();
        if (bitsPerSecond == 0) {
            unit->addFault(FakeUnit::Fault::NoReply);
        } else {
            unit->setBaudRate(bitsPerSecond);
            unit->addFault(FakeUnit::Fault::BaudSilent);
        }
        DetectionRig rig(std::move(unit), 50);
        int probesSent = 0;
        QList<int> probesAtReport;
        QStringList ratesAtReport;
        QObject::connect(&rig.engine(), &AisController::Send, [&](const QString& line) {
            if (line.contains(",appver,"))
                ++probesSent;
        });
        QObject::connect(&rig.engine(), &AisController::NoUnitAnswered, [&] {
            probesAtReport << probesSent;
            ratesAtReport << rig.engine().GetBaudRateInUse();
        });
        QVERIFY(rig.start());
        if (bitsPerSecond == 0) {
            QVERIFY(QTest::qWaitFor([&] { return probesAtReport.size() >= 2; }, 10000));
            QCOMPARE(probesAtReport.mid(0, 2), (QList<int>{5, 10}));
            QCOMPARE(ratesAtReport.mid(0, 2), (QStringList{"15", "15"}));
            QVERIFY(QTest::qWaitFor([&] { return probesSent > 11; }, 5000));
        } else {
            QVERIFY(rig.waitForReport(5000));
            rig.ticks(6);
            QCOMPARE(probesAtReport, QList<int>());
        }
    }
};

QTEST_MAIN(TestDetectionRates)
#include "tst_detection_rates.moc"
