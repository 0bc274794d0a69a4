/*
 * Tests VesselData, which keeps one record for the own vessel and an ordered, indexed list of
 * other stations found by MMSI. MonotonicClock is set to a fixed time before each test, so ages
 * are exact milliseconds that grow when a test advances the clock. A typical test reports
 * stations, moves the clock, calls a sweep or a clear method, and then reads back copies of the
 * records, their order and their index.
 */
#include <QtTest>
#include <cmath>

#include "MonotonicClock.h"
#include "VesselData.h"

using Vessel = VesselData::Vessel;

namespace {
// Tests reason in time since this start; sweepsCatchEveryStationOnTime adds whole seconds to it to
// set absolute times.
const qint64 kStart = 5000000;

// Reports a class A station at the current test time. Speed, course and channel are fixed, as the
// callers do not check the values set here.
void Report(VesselData& data, const QString& mmsi, double latitude = 50.0, double longitude = -1.0)
{
    data.SetOtherVessel(mmsi, VesselData::VesselClassA, 10.0, 90.0, latitude, longitude, 'A');
}

// Collects the MMSIs in list order, so that one comparison checks content, order and count.
QStringList Mmsis(const VesselData& data)
{
    QStringList list;
    for (int i = 0; i < data.GetOtherVesselCount(); ++i)
        list << data.GetOtherVessel(i).mmsi;
    return list;
}

// Checks the record that stands for no vessel. Its lastUpdate is valid all the same, so a reader
// can take its age. A failing check returns from this helper only: the test is marked as failed,
// but its caller goes on.
void VerifyEmptyRecord(const Vessel& vessel)
{
    QVERIFY(vessel.mmsi.isEmpty());
    QVERIFY(vessel.name.isEmpty());
    QVERIFY(vessel.callSign.isEmpty());
    QCOMPARE(vessel.type, VesselData::VesselNotSet);
    QCOMPARE(vessel.sog, 0.0);
    QCOMPARE(vessel.cog, 0.0);
    QVERIFY(vessel.position.isNull());
    QCOMPARE(int(vessel.channel), 0);
    QVERIFY(vessel.lastUpdate.isValid());
}
}

class TestVesselData : public QObject
{
    Q_OBJECT
private slots:
    // QtTest calls init before each test function and each data row, and cleanup afterwards even
    // when a check failed, so no test inherits another's time.
    void init() { MonotonicClock::SetTestTime(kStart); }
    void cleanup() { MonotonicClock::ClearTestTime(); }

    void startsEmpty()
    {
        VesselData data;
        QCOMPARE(data.GetOtherVesselCount(), 0);
        VerifyEmptyRecord(data.GetOwnVessel());
        // With an empty list, an index gives an empty record. Once the list has entries, an index
        // outside it gives the first one instead, as measuresFromOwnPosition shows.
        VerifyEmptyRecord(data.GetOtherVessel(0));
        VerifyEmptyRecord(data.GetOtherVessel(5));
        QCOMPARE(data.GetOtherVesselRange(0), 0.0);
        QCOMPARE(data.GetOtherVesselBearing(0), 0.0);
        QCOMPARE(data.GetIndex("235000001"), -1);
    }

    void storesPositionReports()
    {
        VesselData data;
        data.SetOtherVessel("235000001", VesselData::VesselClassA, 12.3, 359.9, 50.0, -1.0, 'B');
        QCOMPARE(data.GetOtherVesselCount(), 1);
        const Vessel vessel = data.GetOtherVessel(0);
        QCOMPARE(vessel.mmsi, QString("235000001"));
        QCOMPARE(vessel.type, VesselData::VesselClassA);
        QCOMPARE(vessel.sog, 12.3);
        QCOMPARE(vessel.cog, 359.9);
        QVERIFY(vessel.position);
        QCOMPARE(vessel.position->Latitude(), 50.0);
        QCOMPARE(vessel.position->Longitude(), -1.0);
        QCOMPARE(vessel.channel, 'B');
        QVERIFY(vessel.name.isEmpty());
        // The clock has not moved since the report, so the age is exactly 0.
        QCOMPARE(vessel.lastUpdate.elapsed(), qint64(0));
    }

    void updatesKnownStationInPlace()
    {
        VesselData data;
        Report(data, "235000001");
        Report(data, "235000002");
        data.SetOtherVesselName("235000001", "NORTHERN STAR");
        data.SetOtherVesselCallSign("235000001", "MABC1");
        // Sets the ages of the two stations apart: only the first reports again, so its age drops
        // to 0 while the second stands at 30000.
        MonotonicClock::AdvanceTestTime(30000);

        // A position report replaces type, speed, course, channel and position but leaves name and
        // call sign. An unusable latitude clears the earlier position instead of keeping it.
        data.SetOtherVessel("235000001", VesselData::VesselClassB, 5.5, 12.0, 91.0, 2.5, 0);
        // The updated station keeps its place: the order is that of first hearing, not of last
        // update.
        QCOMPARE(Mmsis(data), QStringList({"235000001", "235000002"}));
        const Vessel vessel = data.GetOtherVessel(0);
        QCOMPARE(vessel.type, VesselData::VesselClassB);
        QCOMPARE(vessel.sog, 5.5);
        QCOMPARE(vessel.name, QString("NORTHERN STAR"));
        QCOMPARE(vessel.callSign, QString("MABC1"));
        QVERIFY(vessel.position.isNull());  // latitude 91: not available
        QCOMPARE(int(vessel.channel), 0);
        QCOMPARE(vessel.lastUpdate.elapsed(), qint64(0));
        QCOMPARE(data.GetOtherVessel(1).lastUpdate.elapsed(), qint64(30000));
    }

    void findsStationsByMmsi()
    {
        VesselData data;
        const int count = 3000;
        // The numbers lie 7 apart, so 200000001 falls in the gap between the first two and must
        // not be found, while 200000007 is the second station.
        for (int i = 0; i < count; ++i)
            Report(data, QString("%1").arg(200000000 + i * 7, 9, 10, QChar('0')));
        QCOMPARE(data.GetOtherVesselCount(), count);
        // A step of 97 samples 31 of the 3000 stations, from index 0 to 2910; the index must equal
        // the order of insertion.
        for (int i = 0; i < count; i += 97)
            QCOMPARE(data.GetIndex(QString("%1").arg(200000000 + i * 7, 9, 10, QChar('0'))), i);
        QCOMPARE(data.GetIndex("200000001"), -1);
        // A second report of a known MMSI never adds a record.
        Report(data, "200000007");
        QCOMPARE(data.GetOtherVesselCount(), count);
    }

    void storesStaticDataOfUnknownStation()
    {
        VesselData data;
        // The own position is set first, so the zero range and bearing below come from the
        // station's missing position alone.
        data.SetOwnVesselPosition(50.0, -1.0);
        // The first static data of an unknown MMSI creates the record; the name that follows must
        // fill the same one, hence a count of 1.
        data.SetOtherVesselCallSign("002310001", "GBXY");
        data.SetOtherVesselName("002310001", "SAR");
        QCOMPARE(data.GetOtherVesselCount(), 1);
        Vessel vessel = data.GetOtherVessel(0);
        QCOMPARE(vessel.type, VesselData::VesselNotSet);
        QVERIFY(vessel.position.isNull());
        QCOMPARE(vessel.name, QString("SAR"));
        QCOMPARE(vessel.callSign, QString("GBXY"));
        QCOMPARE(data.GetOtherVesselRange(0), 0.0);
        QCOMPARE(data.GetOtherVesselBearing(0), 0.0);

        // A position report completes the record made by static data, without touching the name.
        data.SetOtherVessel("002310001", VesselData::VesselSarAircraft, 120.0, 45.0, 50.0, 0.0, 'A');
        vessel = data.GetOtherVessel(0);
        QVERIFY(vessel.position);
        QCOMPARE(vessel.name, QString("SAR"));
        // One degree of longitude at latitude 50 is about 60.1 * cos(50) = 38.6, so 30 is a loose
        // lower bound.
        QVERIFY(data.GetOtherVesselRange(0) > 30.0);
        // The great circle to a point on the same parallel starts slightly north of east; one
        // degree of tolerance leaves room for that.
        QVERIFY(std::fabs(data.GetOtherVesselBearing(0) - 90.0) < 1.0);
    }

    // Static data alone must not keep a station alive.
    void staticDataKeepsReportTime()
    {
        VesselData data;
        Report(data, "235000001");
        // If a name or call sign renewed the report time, the age below would be 0 instead of
        // 100000.
        MonotonicClock::AdvanceTestTime(100000);
        data.SetOtherVesselName("235000001", "LATE NAME");
        data.SetOtherVesselCallSign("235000001", "LATE");
        QCOMPARE(data.GetOtherVessel(0).lastUpdate.elapsed(), qint64(100000));
        QCOMPARE(data.GetOtherVessel(0).type, VesselData::VesselClassA);
        QVERIFY(data.GetOtherVessel(0).position);
    }

    void removesOutdatedStations_data()
    {
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<bool>("kept");
        // The limit behaves like 600 s counted in whole seconds: 600999 ms is still 600 and stays,
        // 601000 ms is 601 and goes.
        QTest::newRow("600.9 s") << qint64(600900) << true;
        QTest::newRow("600.999 s") << qint64(600999) << true;
        QTest::newRow("601.0 s") << qint64(601000) << false;
        QTest::newRow("an hour") << qint64(3600000) << false;
    }
    void removesOutdatedStations()
    {
        QFETCH(qint64, ageMs);
        QFETCH(bool, kept);
        VesselData data;
        Report(data, "235000001");
        // A station known only by its name is stamped when its record is made, so it ages out
        // together with the reported one.
        data.SetOtherVesselName("235000002", "ONLY A NAME");
        MonotonicClock::AdvanceTestTime(ageMs);
        data.ClearOutdatedVessels();
        QCOMPARE(data.GetOtherVesselCount(), kept ? 2 : 0);
        QCOMPARE(data.GetIndex("235000002"), kept ? 1 : -1);
    }

    void removesOnlyOutdatedAndKeepsOrder()
    {
        VesselData data;
        Report(data, "000000001");
        Report(data, "000000002");
        Report(data, "000000003");
        Report(data, "000000004");
        // At the sweep, 300000 + 301000 = 601000 ms have passed for stations 1 and 3, but only
        // 301000 ms for those reported after this step.
        MonotonicClock::AdvanceTestTime(300000);
        Report(data, "000000002");
        Report(data, "000000004");
        Report(data, "000000005");
        MonotonicClock::AdvanceTestTime(301000);
        data.ClearOutdatedVessels();
        QCOMPARE(Mmsis(data), QStringList({"000000002", "000000004", "000000005"}));
        // The index follows the shortened list.
        QCOMPARE(data.GetIndex("000000004"), 1);
        QCOMPARE(data.GetIndex("000000001"), -1);
        // Writing by MMSI must reach the moved record: station 4 stood at index 3 before, which is
        // now outside the list of three.
        data.SetOtherVesselName("000000004", "FOUR");
        QCOMPARE(data.GetOtherVessel(1).name, QString("FOUR"));
        // A removed station that reports again counts as new and goes to the end.
        Report(data, "000000001");
        QCOMPARE(Mmsis(data), QStringList({"000000002", "000000004", "000000005", "000000001"}));
    }

    // A sweep that finds nothing to remove must not make later sweeps miss a
    // station whose own age has run out.
    void sweepsCatchEveryStationOnTime()
    {
        VesselData data;
        Report(data, "000000001");
        Report(data, "000000002");
        MonotonicClock::AdvanceTestTime(590000);
        // Station 1 now runs out at 590 + 601 = 1191 s, station 2 still at 601 s.
        Report(data, "000000001");
        // Sweeping once a second makes many sweeps that remove nothing before each of the two
        // removals.
        for (int second = 591; second <= 1200; ++second) {
            MonotonicClock::SetTestTime(kStart + second * 1000LL);
            data.ClearOutdatedVessels();
            const QStringList expected = second < 601    ? QStringList({"000000001", "000000002"})
                                         : second < 1191 ? QStringList({"000000001"})
                                                         : QStringList();
            QCOMPARE(Mmsis(data), expected);
        }
    }

    // A feed of endless new MMSIs keeps the list at its bound by dropping
    // the stations heard least recently; one that keeps reporting stays.
    void boundDropsTheStalestFirst()
    {
        VesselData data;
        // This station reports again on every 100th pass of 10 ms, so it stays about a second old
        // at most and must survive the drops.
        Report(data, "999999999");
        for (int i = 0; i < VesselData::MaxStations + 2000; ++i) {
            MonotonicClock::AdvanceTestTime(10);
            data.ClearOutdatedVessels();
            Report(data, QString::number(100000000 + i));
            if (i % 100 == 0)
                Report(data, "999999999");
            // Checked straight after a report: the bound must hold at once, not only after the
            // next sweep.
            QVERIFY(data.GetOtherVesselCount() <= VesselData::MaxStations);
        }
        // Drops may leave the list below its bound, but more than nine tenths of it must remain.
        QVERIFY(data.GetOtherVesselCount() > VesselData::MaxStations * 9 / 10);
        QVERIFY(data.GetIndex("999999999") >= 0);
        QCOMPARE(data.GetIndex("100000000"), -1);
        // The loop ends with i at MaxStations + 1999; the newest station must not be the one
        // dropped to make room.
        const QString newest = QString::number(100000000 + VesselData::MaxStations + 1999);
        QCOMPARE(data.GetOtherVessel(data.GetIndex(newest)).mmsi, newest);
        // The index still points at the right records after the drops.
        for (int i = 0; i < data.GetOtherVesselCount(); ++i)
            QCOMPARE(data.GetIndex(data.GetOtherVessel(i).mmsi), i);
    }

    // In a large list a station that falls due after a quiet spell goes at
    // once, as in a small one, whether the next call is a sentence or the
    // minute tick; while stations fall due one after another, each waits at
    // most a second, and one that reports again meanwhile stays.
    void removalInALargeListIsExactOrBounded()
    {
        // Counted from the start, station 1 reports at 0, stations 2 and 3 at 500 ms and 500
        // others at 5000 ms. They fall due at 601000, 601500 and 606000 ms.
        VesselData data;
        Report(data, "000000001");
        MonotonicClock::AdvanceTestTime(500);
        Report(data, "000000002");
        Report(data, "000000003");
        MonotonicClock::AdvanceTestTime(4500);
        for (int i = 0; i < 500; ++i)
            Report(data, QString::number(300000000 + i));
        // This is 601000 ms: station 1 has just fallen due and goes in this very call, 503 - 1 =
        // 502.
        MonotonicClock::AdvanceTestTime(596000);
        data.ClearOutdatedVessels();
        QCOMPARE(data.GetIndex("000000001"), -1);
        QCOMPARE(data.GetOtherVesselCount(), 502);

        // At 601500 ms stations 2 and 3 are due, but the last removal was only 500 ms ago, so both
        // are still listed.
        MonotonicClock::AdvanceTestTime(500);
        data.ClearOutdatedVessels();
        QCOMPARE(data.GetOtherVesselCount(), 502);
        // Station 3 reports while it waits, so the later sweep has to judge it by its new time.
        Report(data, "000000003");
        MonotonicClock::AdvanceTestTime(499);
        data.ClearOutdatedVessels();
        // At 601999 ms station 2 is still there, at index 0 since station 1 left.
        QCOMPARE(data.GetIndex("000000002"), 0);
        // At 602000 ms a full second has passed since the removal at 601000 ms, and station 2
        // goes: 502 - 1 = 501.
        MonotonicClock::AdvanceTestTime(1);
        data.ClearOutdatedVessels();
        QCOMPARE(data.GetIndex("000000002"), -1);
        QCOMPARE(data.GetOtherVesselCount(), 501);
        QVERIFY(data.GetIndex("000000003") >= 0);
    }

    void clearKeepsOwnVessel()
    {
        VesselData data;
        data.SetOwnVessel("235999999", VesselData::VesselClassB, 1.0, 2.0, 'A');
        data.SetOwnVesselPosition(10.0, 20.0);
        Report(data, "235000001");
        Report(data, "235000002");
        data.Clear();
        QCOMPARE(data.GetOtherVesselCount(), 0);
        QCOMPARE(data.GetIndex("235000001"), -1);
        QCOMPARE(data.GetOwnVessel().mmsi, QString("235999999"));
        QVERIFY(data.GetOwnVessel().position);
        // The index starts afresh after Clear: this station stood at 1 before and is now at 0.
        Report(data, "235000002");
        QCOMPARE(data.GetIndex("235000002"), 0);
    }

    void ownReportKeepsFixPosition_data()
    {
        QTest::addColumn<bool>("withPosition");
        QTest::newRow("seven arguments") << true;
        QTest::newRow("five arguments") << false;
    }
    void ownReportKeepsFixPosition()
    {
        QFETCH(bool, withPosition);
        VesselData data;
        data.SetOwnVesselPosition(51.5, -0.25);
        MonotonicClock::AdvanceTestTime(5000);
        // Both forms must give the same record. The 10.0, 10.0 of the longer one is ignored,
        // because the own position comes from SetOwnVesselPosition alone.
        if (withPosition)
            data.SetOwnVessel("235999999", VesselData::VesselClassA, 12.3, 359.9, 10.0, 10.0, 'B');
        else
            data.SetOwnVessel("235999999", VesselData::VesselClassA, 12.3, 359.9, 'B');
        const Vessel own = data.GetOwnVessel();
        QCOMPARE(own.mmsi, QString("235999999"));
        QCOMPARE(own.type, VesselData::VesselClassA);
        QCOMPARE(own.sog, 12.3);
        QCOMPARE(own.cog, 359.9);
        QCOMPARE(own.channel, 'B');
        // The report renews the time, although 5000 ms have passed since the position was set.
        QCOMPARE(own.lastUpdate.elapsed(), qint64(0));
        QCOMPARE(own.position->Latitude(), 51.5);
        QCOMPARE(own.position->Longitude(), -0.25);
        QCOMPARE(data.GetOtherVesselCount(), 0);
    }

    void clearsOwnVessel()
    {
        VesselData data;
        data.SetOwnVessel("235999999", VesselData::VesselClassA, 12.3, 45.0, 'A');
        data.SetOwnVesselName("OWN SHIP");
        data.SetOwnVesselCallSign("OWN1");
        data.SetOwnVesselPosition(51.5, -0.25);
        QCOMPARE(data.GetOwnVessel().name, QString("OWN SHIP"));
        QCOMPARE(data.GetOwnVessel().callSign, QString("OWN1"));

        data.ClearOwnVesselPosition();
        QVERIFY(data.GetOwnVessel().position.isNull());
        QCOMPARE(data.GetOwnVessel().mmsi, QString("235999999"));

        data.SetOwnVesselPosition(1.0, 2.0);
        // Without this step the age check at the end could not tell the time of the clear from
        // that of an earlier call.
        MonotonicClock::AdvanceTestTime(7000);
        data.ClearOwnVessel();
        VerifyEmptyRecord(data.GetOwnVessel());
        QCOMPARE(data.GetOwnVessel().lastUpdate.elapsed(), qint64(0));
    }

    // A reader's copy holds its position: clearing, ageing or a lost fix
    // never leaves it with a freed object.
    void copiesOutliveClears()
    {
        VesselData data;
        data.SetOwnVesselPosition(51.5, -0.25);
        Report(data, "235000001", 50.5, -1.5);
        Report(data, "235000002", 40.0, 10.0);
        // The copies are taken before the calls below drop the records, so each must keep its
        // position alive by itself.
        const Vessel own = data.GetOwnVessel();
        const Vessel first = data.GetOtherVessel(0);
        const Vessel second = data.GetOtherVessel(1);

        data.ClearOwnVesselPosition();
        data.Clear();
        Report(data, "235000003");
        // The third station is removed by age, so that both ways of emptying the list run while
        // the copies are held.
        MonotonicClock::AdvanceTestTime(601000);
        data.ClearOutdatedVessels();
        data.ClearOwnVessel();

        QCOMPARE(own.position->Latitude(), 51.5);
        QCOMPARE(first.position->GetLatitudeString(), GeoPosition(50.5, -1.5).GetLatitudeString());
        QCOMPARE(second.position->Longitude(), 10.0);
    }

    void measuresFromOwnPosition_data()
    {
        QTest::addColumn<bool>("ownPosition");
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("range");
        QTest::addColumn<double>("bearing");
        // The arc of one degree on a sphere of radius 3443.9, about 60.107. The measuring code
        // must use the same radius, as the check allows a difference of only 1e-9.
        const double oneDegree = 3443.9 * 3.14159265359 / 180.0;
        QTest::newRow("east") << true << 0 << oneDegree << 90.0;
        QTest::newRow("south") << true << 1 << oneDegree << 180.0;
        // 0 stands for the same place as well as for a missing position; a reader who must tell
        // them apart has to look at the position itself.
        QTest::newRow("same place") << true << 2 << 0.0 << 0.0;
        QTest::newRow("static data only") << true << 3 << 0.0 << 0.0;
        QTest::newRow("index outside is the first") << true << 4 << oneDegree << 90.0;
        QTest::newRow("negative index is the first") << true << -1 << oneDegree << 90.0;
        QTest::newRow("no own position") << false << 0 << 0.0 << 0.0;
    }
    void measuresFromOwnPosition()
    {
        QFETCH(bool, ownPosition);
        QFETCH(int, index);
        QFETCH(double, range);
        QFETCH(double, bearing);
        VesselData data;
        if (ownPosition)
            data.SetOwnVesselPosition(0.0, 0.0);
        Report(data, "000000001", 0.0, 1.0);
        Report(data, "000000002", -1.0, 0.0);
        Report(data, "000000003", 0.0, 0.0);
        data.SetOtherVesselName("000000004", "NO POSITION");
        QVERIFY(std::fabs(data.GetOtherVesselRange(index) - range) < 1e-9);
        QVERIFY(std::fabs(data.GetOtherVesselBearing(index) - bearing) < 1e-9);
        // With four stations, indexes 0 to 3 are taken as they are, while 4 and -1 fall back to 0.
        // The MMSI ends in the index plus one.
        const int expected = (index >= 0 && index < 4) ? index : 0;
        QCOMPARE(data.GetOtherVessel(index).mmsi, QString("00000000%1").arg(expected + 1));
    }
};

QTEST_GUILESS_MAIN(TestVesselData)
#include "tst_vesseldata.moc"
