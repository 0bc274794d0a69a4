/*
 * Checks a fixed-size table of satellites, identified by constellation and number, that two kinds
 * of input keep up to date. SetSatellite writes position and signal and restarts an entry's age,
 * while SetSatelliteActive marks its use in the fix; one expiry tick for each kind lets entries
 * age that are no longer reported. The tests of ageing call the tick methods directly and so need
 * no waiting; the last two run the event loop and let the real timers tick. Each test builds its
 * own SatelliteData, so no state passes between them, and the helpers read entries back through
 * GetSatellite.
 */
#include <QtTest>

#include "SatelliteData.h"

using Satellite = SatelliteData::Satellite;
using GnssType = SatelliteData::GnssType;
// Lets the enum travel through QVariant, as the test columns of this type require. It has to stand
// at global scope, before the first use in addColumn or QFETCH.
Q_DECLARE_METATYPE(SatelliteData::GnssType)

namespace {
// Index of the entry holding this satellite, or -1.
int Find(const SatelliteData& data, GnssType type, int prn)
{
    Satellite satellite;
    for (int i = 0; i < SatelliteData::TableSize; ++i) {
        if (data.GetSatellite(i, satellite) && satellite.type == type && satellite.prn == prn)
            return i;
    }
    return -1;
}

// For satellites known to be in the table. For a missing one Find gives -1, an index that
// GetSatellite refuses, and the result says nothing about the table.
Satellite Get(const SatelliteData& data, GnssType type, int prn)
{
    Satellite satellite;
    data.GetSatellite(Find(data, type, prn), satellite);
    return satellite;
}

// Counts the used mark alone. GetSatellitesActive also asks for a signal, so the two can differ.
int CountUsed(const SatelliteData& data)
{
    int used = 0;
    Satellite satellite;
    for (int i = 0; i < SatelliteData::TableSize; ++i) {
        if (data.GetSatellite(i, satellite) && satellite.used)
            ++used;
    }
    return used;
}
}

class TestSatelliteData : public QObject
{
    Q_OBJECT
private slots:
    // The rows stand on both sides of the limits: for GPS 33 to 64 are SBAS, while 32 and 65 are
    // not. The lower limit depends on the constellation, as number 37 is SBAS for Galileo but not
    // for BeiDou.
    void marksSbasByConstellation_data()
    {
        QTest::addColumn<GnssType>("type");
        QTest::addColumn<int>("prn");
        QTest::addColumn<bool>("sbas");
        QTest::newRow("GPS 32") << SatelliteData::GnssGps << 32 << false;
        QTest::newRow("GPS 33") << SatelliteData::GnssGps << 33 << true;
        QTest::newRow("GPS 40") << SatelliteData::GnssGps << 40 << true;
        QTest::newRow("GPS 64") << SatelliteData::GnssGps << 64 << true;
        QTest::newRow("GPS 65") << SatelliteData::GnssGps << 65 << false;
        QTest::newRow("GLONASS 33") << SatelliteData::GnssGlonass << 33 << true;
        QTest::newRow("Galileo 36") << SatelliteData::GnssGalileo << 36 << false;
        QTest::newRow("Galileo 37") << SatelliteData::GnssGalileo << 37 << true;
        QTest::newRow("BeiDou 37") << SatelliteData::GnssBeiDou << 37 << false;
        QTest::newRow("BeiDou 38") << SatelliteData::GnssBeiDou << 38 << true;
        QTest::newRow("BeiDou 65") << SatelliteData::GnssBeiDou << 65 << false;
        QTest::newRow("combined 33") << SatelliteData::GnssCombined << 33 << true;
    }
    void marksSbasByConstellation()
    {
        QFETCH(GnssType, type);
        QFETCH(int, prn);
        QFETCH(bool, sbas);
        SatelliteData data;
        // Elevation, azimuth and signal get different values, so that a mix-up of the arguments
        // shows in the comparisons below.
        QVERIFY(data.SetSatellite(type, prn, 45, 180, 38, true));
        const Satellite satellite = Get(data, type, prn);
        QCOMPARE(satellite.sbas, sbas);
        QCOMPARE(satellite.elevation, 45);
        QCOMPARE(satellite.azimuth, 180);
        QCOMPARE(satellite.snr, 38);
        QVERIFY(satellite.hasSnr);
        QCOMPARE(satellite.gsvAge, 0);
    }

    void updatesAnEntryInPlace()
    {
        SatelliteData data;
        QVERIFY(data.SetSatellite(SatelliteData::GnssGps, 7, 10, 20, 30, true));
        const int index = Find(data, SatelliteData::GnssGps, 7);
        // The mark and the two ticks give the entry a state that the second SetSatellite could
        // wrongly reset or keep.
        QVERIFY(data.SetSatelliteActive(7, SatelliteData::GnssGps, true));
        data.OnGsaExpiryTimer();  // usedExpiring now set
        data.OnGsvExpiryTimer();  // gsvAge now 1

        // The new report replaces the position, takes away the signal and sets gsvAge from 1 back
        // to 0, but must leave both marks of use alone.
        QVERIFY(data.SetSatellite(SatelliteData::GnssGps, 7, 11, 21, 0, false));
        // The same index shows that the known satellite was neither moved nor entered a second
        // time.
        QCOMPARE(Find(data, SatelliteData::GnssGps, 7), index);
        const Satellite satellite = Get(data, SatelliteData::GnssGps, 7);
        QCOMPARE(satellite.elevation, 11);
        QCOMPARE(satellite.azimuth, 21);
        QVERIFY(!satellite.hasSnr);
        QCOMPARE(satellite.gsvAge, 0);
        // The use in the fix is the GSA sentences' business.
        QVERIFY(satellite.used);
        QVERIFY(satellite.usedExpiring);
    }

    void keepsConstellationsApart()
    {
        // Number 5 exists in both constellations. The signals 1 and 2 tell whether the second
        // write went to its own entry or over the first.
        SatelliteData data;
        QVERIFY(data.SetSatellite(SatelliteData::GnssGps, 5, 1, 1, 1, true));
        QVERIFY(data.SetSatellite(SatelliteData::GnssGalileo, 5, 2, 2, 2, true));
        const int gps = Find(data, SatelliteData::GnssGps, 5);
        const int galileo = Find(data, SatelliteData::GnssGalileo, 5);
        QVERIFY(gps >= 0 && galileo >= 0 && gps != galileo);
        QCOMPARE(Get(data, SatelliteData::GnssGps, 5).snr, 1);
        QCOMPARE(Get(data, SatelliteData::GnssGalileo, 5).snr, 2);
    }

    void dropsSatellitesWhenFull()
    {
        SatelliteData data;
        // Fills each entry, with numbers 1 to 48. The literals 48 and 49 below are the last number
        // that fits and the first that does not, so they depend on TableSize.
        for (int prn = 1; prn <= SatelliteData::TableSize; ++prn)
            QVERIFY(data.SetSatellite(SatelliteData::GnssGps, prn, 0, 0, 20, true));
        // A full table refuses a new satellite and pushes out no old one. The GLONASS row is
        // refused too, because the constellations share one table.
        QVERIFY(!data.SetSatellite(SatelliteData::GnssGps, 49, 0, 0, 20, true));
        QVERIFY(!data.SetSatellite(SatelliteData::GnssGlonass, 1, 0, 0, 20, true));
        QCOMPARE(Find(data, SatelliteData::GnssGps, 49), -1);
        // A known satellite is still updated.
        QVERIFY(data.SetSatellite(SatelliteData::GnssGps, 48, 5, 5, 44, true));
        QCOMPARE(Get(data, SatelliteData::GnssGps, 48).snr, 44);
    }

    void readsOnlyTableIndices_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("ok");
        QTest::newRow("-1") << -1 << false;
        QTest::newRow("0") << 0 << true;
        QTest::newRow("47") << 47 << true;
        QTest::newRow("48") << 48 << false;
    }
    void readsOnlyTableIndices()
    {
        QFETCH(int, index);
        QFETCH(bool, ok);
        SatelliteData data;
        Satellite satellite;
        // The table is empty here, yet 0 and 47 are accepted: the result tells whether the index
        // is within the table, not whether a satellite is stored there.
        QCOMPARE(data.GetSatellite(index, satellite), ok);
    }

    void marksSatellitesUsed_data()
    {
        QTest::addColumn<GnssType>("type");
        QTest::addColumn<int>("prn");
        QTest::addColumn<bool>("matched");
        QTest::addColumn<QList<int>>("usedIndices");  // entries 0 GPS 5, 1 Galileo 5, 2 GPS 6
        // GnssNone works as a wildcard: number 5 marks the GPS entry and the Galileo entry in one
        // call.
        QTest::newRow("any constellation") << SatelliteData::GnssNone << 5 << true << QList<int>{0, 1};
        QTest::newRow("GPS only") << SatelliteData::GnssGps << 5 << true << QList<int>{0};
        QTest::newRow("Galileo only") << SatelliteData::GnssGalileo << 5 << true << QList<int>{1};
        QTest::newRow("BeiDou has none") << SatelliteData::GnssBeiDou << 5 << false << QList<int>{};
        QTest::newRow("unknown number") << SatelliteData::GnssNone << 9 << false << QList<int>{};
        // A GSA field that is no number gives 0, the number of every free entry.
        QTest::newRow("number 0 marks no free entry") << SatelliteData::GnssNone << 0 << false << QList<int>{};
    }
    void marksSatellitesUsed()
    {
        QFETCH(GnssType, type);
        QFETCH(int, prn);
        QFETCH(bool, matched);
        QFETCH(QList<int>, usedIndices);
        SatelliteData data;
        // New satellites fill the table from the front, so this order gives the indices that the
        // rows name.
        data.SetSatellite(SatelliteData::GnssGps, 5, 0, 0, 30, true);
        data.SetSatellite(SatelliteData::GnssGalileo, 5, 0, 0, 30, true);
        data.SetSatellite(SatelliteData::GnssGps, 6, 0, 0, 30, true);

        // The return value tells whether an entry matched, which is false for an unknown number
        // and for number 0.
        QCOMPARE(data.SetSatelliteActive(prn, type, true), matched);
        Satellite satellite;
        // The whole table is checked, so a mark set on a free entry fails as well.
        for (int i = 0; i < SatelliteData::TableSize; ++i) {
            QVERIFY(data.GetSatellite(i, satellite));
            QCOMPARE(satellite.used, usedIndices.contains(i));
        }
        // The three satellites have a signal, so here the active count equals the number of marks.
        QCOMPARE(data.GetSatellitesActive(), usedIndices.size());
    }

    void countsActiveOnlyWithSignal()
    {
        SatelliteData data;
        // One satellite for each case: 1 gets signal and use, 2 use without signal, 3 signal
        // without use. Just the first one counts.
        data.SetSatellite(SatelliteData::GnssGps, 1, 0, 0, 30, true);
        data.SetSatellite(SatelliteData::GnssGps, 2, 0, 0, 0, false);
        data.SetSatellite(SatelliteData::GnssGps, 3, 0, 0, 25, true);
        data.SetSatelliteActive(1, SatelliteData::GnssGps, true);
        data.SetSatelliteActive(2, SatelliteData::GnssGps, true);
        QCOMPARE(data.GetSatellitesActive(), 1);
        // Taking the mark away also returns true, as the result reports a match and not the new
        // state.
        QVERIFY(data.SetSatelliteActive(1, SatelliteData::GnssGps, false));
        QCOMPARE(data.GetSatellitesActive(), 0);
    }

    void inactiveKeepsExpiringMark()
    {
        SatelliteData data;
        data.SetSatellite(SatelliteData::GnssGps, 1, 0, 0, 30, true);
        data.SetSatelliteActive(1, SatelliteData::GnssGps, true);
        data.OnGsaExpiryTimer();
        // Clears used and leaves usedExpiring as the tick set it. An entry can therefore be
        // expiring without being used, and the expiring mark alone does not mean use.
        data.SetSatellitesInactive();
        const Satellite satellite = Get(data, SatelliteData::GnssGps, 1);
        QVERIFY(!satellite.used);
        QVERIFY(satellite.usedExpiring);
    }

    // One tick per GSA burst: a satellite missing from a burst is marked, and
    // drops out of the fix at the second tick after it was last listed.
    void gsaTicksExpireUse()
    {
        SatelliteData data;
        data.SetSatellite(SatelliteData::GnssGps, 1, 0, 0, 30, true);
        data.SetSatellite(SatelliteData::GnssGps, 2, 0, 0, 30, true);
        data.SetSatelliteActive(1, SatelliteData::GnssNone, true);
        data.SetSatelliteActive(2, SatelliteData::GnssNone, true);

        // The first tick after a listing sets the expiring mark and keeps both satellites in use.
        data.OnGsaExpiryTimer();
        QCOMPARE(CountUsed(data), 2);
        QVERIFY(Get(data, SatelliteData::GnssGps, 1).usedExpiring);

        data.SetSatelliteActive(2, SatelliteData::GnssNone, true);  // the next burst lists 2 only
        QVERIFY(!Get(data, SatelliteData::GnssGps, 2).usedExpiring);
        // Satellite 1 still has the mark from the first tick, so it loses both use and mark.
        // Satellite 2 was listed in between, which took its mark off, so this tick marks it again
        // and keeps it in use.
        data.OnGsaExpiryTimer();
        QVERIFY(!Get(data, SatelliteData::GnssGps, 1).used);
        QVERIFY(!Get(data, SatelliteData::GnssGps, 1).usedExpiring);
        QVERIFY(Get(data, SatelliteData::GnssGps, 2).used);
        QVERIFY(Get(data, SatelliteData::GnssGps, 2).usedExpiring);
    }

    // One tick per GSV burst: a satellite that three bursts missed is removed.
    void gsvTicksAgeAndFree()
    {
        SatelliteData data;
        data.SetSatellite(SatelliteData::GnssGps, 1, 0, 0, 30, true);
        data.SetSatellite(SatelliteData::GnssGps, 2, 0, 0, 30, true);
        data.OnGsvExpiryTimer();
        data.OnGsvExpiryTimer();
        // Both satellites have age 2 by now; the new report sets this one back to 0.
        data.SetSatellite(SatelliteData::GnssGps, 2, 0, 0, 31, true);
        QCOMPARE(Get(data, SatelliteData::GnssGps, 1).gsvAge, 2);
        QCOMPARE(Get(data, SatelliteData::GnssGps, 2).gsvAge, 0);
        // The third tick without a report removes satellite 1, while satellite 2 goes from 0 to 1.
        data.OnGsvExpiryTimer();
        QCOMPARE(Find(data, SatelliteData::GnssGps, 1), -1);
        QCOMPARE(Get(data, SatelliteData::GnssGps, 2).gsvAge, 1);
        // The freed entry takes the next new satellite.
        QVERIFY(data.SetSatellite(SatelliteData::GnssGlonass, 70, 0, 0, 20, true));
        // Entries behind satellite 2 are free as well, so index 0 shows that the first free entry
        // is taken.
        QCOMPARE(Find(data, SatelliteData::GnssGlonass, 70), 0);
    }

    void clearZeroesEverything()
    {
        SatelliteData data;
        // The four counts differ, so a setter that writes to another constellation's count is
        // noticed.
        data.SetFixStatus(SatelliteData::Fix3D);
        data.setGpsSatellitesInView(11);
        data.setGlonassSatellitesInView(7);
        data.setBeiDouSatellitesInView(5);
        data.setGalileoSatellitesInView(3);
        QCOMPARE(data.GetFixStatus(), SatelliteData::Fix3D);
        QCOMPARE(data.GpsSatellitesInView(), 11);
        QCOMPARE(data.GlonassSatellitesInView(), 7);
        QCOMPARE(data.BeiDouSatellitesInView(), 5);
        QCOMPARE(data.GalileoSatellitesInView(), 3);
        // Fills the table to its end, so that an entry that Clear() leaves out shows in the loop
        // below.
        for (int prn = 1; prn <= SatelliteData::TableSize; ++prn)
            data.SetSatellite(SatelliteData::GnssGps, prn, 0, 0, 20, true);

        data.Clear();
        QCOMPARE(data.GetFixStatus(), SatelliteData::NoFix);
        QCOMPARE(data.GpsSatellitesInView() + data.GlonassSatellitesInView() + data.BeiDouSatellitesInView()
                     + data.GalileoSatellitesInView(),
                 0);
        Satellite satellite;
        for (int i = 0; i < SatelliteData::TableSize; ++i) {
            QVERIFY(data.GetSatellite(i, satellite));
            // GnssNone with number 0 is the state of a free entry; GetSatellite still returns true
            // for it.
            QCOMPARE(satellite.type, SatelliteData::GnssNone);
            QCOMPARE(satellite.prn, 0);
        }
    }

    void expiryTimersTickOnceAfterEachReset()
    {
        SatelliteData data;
        // Has to be read before the next line replaces the default.
        QCOMPARE(data.ExpiryTimerInterval(), SatelliteData::DefaultExpiryIntervalMs);
        // A short interval keeps the waiting low; each timer then gets one reset and should tick
        // once.
        data.SetExpiryTimerInterval(20);
        data.SetSatellite(SatelliteData::GnssGps, 1, 0, 0, 30, true);
        data.SetSatelliteActive(1, SatelliteData::GnssGps, true);
        data.ResetGsaExpiryTimer();
        data.ResetGsvExpiryTimer();
        // Runs the event loop until the condition holds, for 2 seconds at most; the timers need
        // that loop to tick.
        QTRY_VERIFY_WITH_TIMEOUT(Get(data, SatelliteData::GnssGps, 1).gsvAge == 1, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(Get(data, SatelliteData::GnssGps, 1).usedExpiring, 2000);
        // Each timer stops after its tick: without further sentences nothing more ages.
        QTest::qWait(150);
        QCOMPARE(Get(data, SatelliteData::GnssGps, 1).gsvAge, 1);
        QVERIFY(Get(data, SatelliteData::GnssGps, 1).used);

        // The reset starts another single tick and does not touch the age, which goes on from 1 to
        // 2.
        data.ResetGsvExpiryTimer();
        QTRY_VERIFY_WITH_TIMEOUT(Get(data, SatelliteData::GnssGps, 1).gsvAge == 2, 2000);
    }

    // The expiry timers run from construction, at the default interval.
    void newObjectTicksByItself()
    {
        SatelliteData data;
        // Puts in a satellite to watch, without any reset call, so the tick below can come only
        // from a timer that was already running.
        data.SetSatellite(SatelliteData::GnssGps, 1, 0, 0, 30, true);
        QElapsedTimer waited;
        waited.start();
        QTRY_VERIFY_WITH_TIMEOUT(Get(data, SatelliteData::GnssGps, 1).gsvAge == 1, 5000);
        // The clock starts a little after the timers, so it can show less than the full interval
        // at the tick; the 50 ms allow for that. A much earlier tick would mean a shorter interval
        // than the default.
        QVERIFY2(waited.elapsed() >= SatelliteData::DefaultExpiryIntervalMs - 50,
                 qPrintable(QString::number(waited.elapsed())));
    }
};

// No GUI is needed here, but the timers need the event loop that the core application object
// supplies.
QTEST_GUILESS_MAIN(TestSatelliteData)
#include "tst_satellitedata.moc"
