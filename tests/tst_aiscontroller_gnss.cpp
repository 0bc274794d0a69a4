/*
 * Checks what an AisController makes of the GNSS sentences RMC, GSA and GSV: the own fix, the
 * satellite table, the counts per system and the position of the own vessel. One test replays a
 * whole session from a data file and compares the state at marked points with a second file; the
 * others send a few sentences and look at one rule each. The engine hands out its GpsData and
 * SatelliteData by pointer and goes on updating them, so a pointer taken from an early signal
 * shows later changes too. Watchdog timers clear the data when sentences stop, and the tests
 * lengthen, shorten or fire them on purpose to stay independent of real time.
 */
#include <QtTest>

#include <algorithm>
#include <memory>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "AisEncoder.h"
#include "EngineRig.h"
#include "EngineWire.h"
#include "GpsData.h"
#include "SatelliteData.h"
#include "VesselData.h"

// The own fix and the satellites from the GNSS sentences a unit passes on,
// sent by a fake unit over the real link.
class TestAisControllerGnss : public QObject
{
    Q_OBJECT

    // Longer than any test: a watchdog or expiry tick left at this interval
    // fires only when a test makes it.
    static constexpr int kNever = 3600 * 1000;

    std::unique_ptr<EngineRig> m_rig;
    std::unique_ptr<EngineWire> m_wire;

    AisController& engine() { return m_rig->engine(); }
    // The names in use are "rmc", "gsa", "gsv", "vdm" and "vdo", one timer for each kind of
    // sentence.
    QTimer* watchdog(const char* name) { return AisControllerTestAccess::Watchdog(engine(), name); }

    bool sync() { return m_wire->sync(); }
    bool sendSentences(const QList<QByteArray>& bodies) { return m_wire->sendSentences(bodies); }

    // Fires a watchdog now and waits until it has run.
    static bool expire(QTimer* timer)
    {
        // start(1) also overwrites the stored interval, so it is saved here and put back
        // afterwards; otherwise the next sentence would start the watchdog with one millisecond.
        // Restoring it does not start the stopped timer again.
        const int interval = timer->interval();
        timer->start(1);
        // Relies on the timer being inactive once it has fired. A timer that kept repeating would
        // use up the five seconds and give false.
        const bool fired = QTest::qWaitFor([timer] { return !timer->isActive(); }, 5000);
        timer->setInterval(interval);
        return fired;
    }

    static QString systemName(SatelliteData::GnssType type)
    {
        // Indexed by the value of the enum, so the order here has to follow GnssType, and a new
        // value there needs a name here. The same holds for fixName().
        static const char* const names[] = {"none", "GPS", "GLONASS", "Galileo", "BeiDou", "combined"};
        return QLatin1String(names[int(type)]);
    }

    static QString fixName(SatelliteData::SatelliteFix fix)
    {
        static const char* const names[] = {"none", "2D", "3D"};
        return QLatin1String(names[int(fix)]);
    }

    // Folds repeated neighbours into one, so only the changes count and not how many sentences
    // came: object, object, null, object becomes "object,null,object". No emission at all gives
    // "none".
    static QString collapsed(const QStringList& emissions)
    {
        QStringList out;
        for (const QString& e : emissions) {
            if (out.isEmpty() || out.last() != e)
                out << e;
        }
        return out.isEmpty() ? QStringLiteral("none") : out.join(QLatin1Char(','));
    }

    // The state in the form of gnss-session.expected.
    static QStringList snapshot(const QString& label, const QStringList& gpsSignals, const QStringList& satSignals,
                                const GpsData* gps, const SatelliteData* sat)
    {
        // The result is compared line by line with a block of the expected file, so the order of
        // lines and the number of decimals are part of that file's format. A change here means
        // changing the file as well.
        QStringList lines{QStringLiteral("@ ") + label,
                          QStringLiteral("signals gps %1 satellites %2").arg(collapsed(gpsSignals), collapsed(satSignals))};
        // Without a fix object the line is left out altogether, and without satellite data the
        // snapshot ends before the counts.
        if (gps) {
            lines << QStringLiteral("fix %1 %2 %3 %4 %5 %6")
                         .arg(gps->Time().toString(QStringLiteral("hh:mm:ss")), gps->Date().toString(Qt::ISODate))
                         .arg(gps->GetGeoPosition()->Latitude(), 0, 'f', 6)
                         .arg(gps->GetGeoPosition()->Longitude(), 0, 'f', 6)
                         .arg(gps->Speed(), 0, 'f', 1)
                         .arg(gps->Course(), 0, 'f', 1);
        }
        if (!sat)
            return lines;
        lines << QStringLiteral("satellites %1 GPS %2 GLONASS %3 Galileo %4 BeiDou %5 active %6")
                     .arg(fixName(sat->GetFixStatus()))
                     .arg(sat->GpsSatellitesInView())
                     .arg(sat->GlonassSatellitesInView())
                     .arg(sat->GalileoSatellitesInView())
                     .arg(sat->BeiDouSatellitesInView())
                     .arg(sat->GetSatellitesActive());
        QVector<SatelliteData::Satellite> table;
        for (int i = 0; i < SatelliteData::TableSize; ++i) {
            SatelliteData::Satellite s;
            // GetSatellite() also succeeds for an empty slot, which then has the type GnssNone, so
            // both conditions are needed.
            if (sat->GetSatellite(i, s) && s.type != SatelliteData::GnssNone)
                table << s;
        }
        // Sorted by system and then by number, because the slot a satellite ends up in is not what
        // the test is about.
        std::sort(table.begin(), table.end(), [](const SatelliteData::Satellite& a, const SatelliteData::Satellite& b) {
            return a.type != b.type ? a.type < b.type : a.prn < b.prn;
        });
        for (const SatelliteData::Satellite& s : table) {
            lines << QStringLiteral("sat %1 %2 %3 %4 %5 %6")
                         .arg(systemName(s.type))
                         .arg(s.prn)
                         .arg(s.elevation)
                         .arg(s.azimuth)
                         .arg(s.hasSnr ? QString::number(s.snr) : QStringLiteral("-"),
                              s.used ? QStringLiteral("used") : QStringLiteral("-"));
        }
        return lines;
    }

    // Reads blocks that start with "@ label" and end at an empty line. Lines outside a block are
    // skipped. A file that cannot be opened gives an empty map, which the caller has to check for.
    static QMap<QString, QStringList> expectedBlocks(const QString& path)
    {
        QFile file(path);
        QMap<QString, QStringList> blocks;
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return blocks;
        QString label;
        for (const QString& line : QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'))) {
            // The label is set before the line is stored, so the "@ label" line becomes the first
            // line of its own block, just as snapshot() writes it.
            if (line.startsWith(QLatin1String("@ ")))
                label = line.mid(2);
            if (line.isEmpty())
                label.clear();
            if (!label.isEmpty())
                blocks[label] << line;
        }
        return blocks;
    }

private slots:
    void init()
    {
        QVERIFY(EngineWire::open(m_rig, m_wire, AisController::Tarvel, FakeUnit::tarvel()));
    }

    void cleanup()
    {
        m_wire.reset();
        m_rig.reset();
    }

    // A recorded-style session of a multi-constellation receiver, second by
    // second, against the state it must leave: the fix, the satellite
    // table with its used flags and their expiry, the counts per
    // constellation, and what the watchdogs clear when the receiver falls
    // silent. The expiry ticks that come 700 ms after each second's burst
    // are given by hand, so the outcome does not depend on the machine's speed.
    void sessionLeavesTheExpectedState()
    {
        // Two files belong together: the .nmea file holds the sentences and the marks where to
        // look, and the .expected file holds one block for each mark. A mark added to one needs
        // its counterpart in the other.
        const QMap<QString, QStringList> expected = expectedBlocks(QStringLiteral(QM2_TEST_DATA_DIR "/gnss-session.expected"));
        QFile session(QStringLiteral(QM2_TEST_DATA_DIR "/gnss-session.nmea"));
        QVERIFY(session.open(QIODevice::ReadOnly | QIODevice::Text));
        QVERIFY(!expected.isEmpty());

        // With an hour to go, no watchdog can clear anything during the replay, however slow the
        // machine is. The outage mark fires them by hand.
        for (const char* name : {"rmc", "gsa", "gsv"})
            watchdog(name)->setInterval(kNever);
        GpsData* gps = nullptr;
        SatelliteData* sat = nullptr;
        QStringList gpsSignals;
        QStringList satSignals;
        // A null signal is noted but does not replace the pointer, so the snapshot after the
        // outage can still read the object and show that it was emptied.
        connect(&engine(), &AisController::GpsDataReceived, this, [&](GpsData* data) {
            gpsSignals << (data ? QStringLiteral("object") : QStringLiteral("null"));
            if (data)
                gps = data;
        });
        connect(&engine(), &AisController::SatelliteDataReceived, this, [&](SatelliteData* data) {
            satSignals << (data ? QStringLiteral("object") : QStringLiteral("null"));
            // Done once, on the first object, before its own expiry timers can run at their normal
            // pace. From then on the ticks come from the calls at each check mark.
            if (data && !sat) {
                sat = data;
                sat->SetExpiryTimerInterval(kNever);
            }
        });

        QStringList checked;
        while (!session.atEnd()) {
            const QByteArray line = session.readLine().trimmed();
            // Sentences go out as they stand in the file, checksum included. Trimming took off the
            // line end, so it is added again.
            if (line.startsWith('$')) {
                QVERIFY(m_rig->unit().send(line + "\r\n"));
                continue;
            }
            QString label;
            if (line.startsWith("# check ")) {
                // Sending returns before the engine has read the lines. Without the sync the
                // expiry ticks below could run ahead of the burst they belong to.
                QVERIFY(sync());
                QVERIFY(sat);
                // The burst is over: the expiry ticks of the data object.
                sat->OnGsaExpiryTimer();
                sat->OnGsvExpiryTimer();
                // "# check " is eight characters long; the rest of the line is the label.
                label = QString::fromLatin1(line.mid(8));
            } else if (line == "# outage") {
                QVERIFY(sync());
                // In the order they expire when the sentences stop: the fix
                // comes first in every second, the satellites in view last.
                for (const char* name : {"rmc", "gsa", "gsv"})
                    QVERIFY2(expire(watchdog(name)), name);
                label = QStringLiteral("outage");
            } else {
                continue;
            }
            // Names the missing label, where the comparison below would only show an empty list.
            QVERIFY2(expected.contains(label), qPrintable(label));
            QCOMPARE(snapshot(label, gpsSignals, satSignals, gps, sat), expected.value(label));
            // Each block lists the signals since the mark before it, not since the start.
            gpsSignals.clear();
            satSignals.clear();
            checked << label;
        }
        std::sort(checked.begin(), checked.end());
        // keys() comes sorted from the QMap, hence the sort above. Equal lists mean that each
        // expected block was checked exactly once: a block without a mark fails here, and so does
        // a mark that occurs twice.
        QCOMPARE(checked, expected.keys());
    }

    void ownFixFromRmc_data()
    {
        QTest::addColumn<QByteArray>("sentence");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("date");
        QTest::addColumn<double>("speed");
        QTest::addColumn<double>("course");
        QTest::addColumn<bool>("reported");

        const double london = 51.0 + 30.5 / 60.0;
        // Positions are degrees and minutes run together: 5130.50 is 51 degrees and 30.50 minutes,
        // about 51.50833. 00007.50 W is 7.5 / 60 = 0.125 degrees, negative for west.
        QTest::newRow("north, west")
            << QByteArray("$GPRMC,123519,A,5130.50,N,00007.50,W,5.5,54.7,230324,,,A")
            << london << -0.125 << "12:35:19" << "2024-03-23" << 5.5 << 54.7 << true;
        // 15112.600 has three digits of degrees: 151 + 12.6 / 60 = 151.21. South makes the
        // latitude negative. The .95 of a second is cut off when the time is compared, not rounded
        // up to the next second.
        QTest::newRow("south, east, fraction of a second")
            << QByteArray("$GNRMC,000000.95,A,3351.200,S,15112.600,E,0.0,359.9,010100,,,A")
            << -(33.0 + 51.2 / 60.0) << 151.21 << "00:00:00" << "2000-01-01" << 0.0 << 359.9 << true;
        QTest::newRow("two-digit years belong to 2000-2099")
            << QByteArray("$GLRMC,235959,A,5130.50,N,00007.50,W,0.1,0.0,311299,,,A")
            << london << -0.125 << "23:59:59" << "2099-12-31" << 0.1 << 0.0 << true;
        // The object takes the new values although no signal announces them. The test can see this
        // because it holds the pointer from the fix before.
        QTest::newRow("status V: updated, not reported")
            << QByteArray("$GPRMC,101010,V,5130.50,N,00007.50,E,1.0,10.0,150624,,,N")
            << london << 0.125 << "10:10:10" << "2024-06-15" << 1.0 << 10.0 << false;
        QTest::newRow("empty position")
            << QByteArray("$GARMC,101010,A,,,,,1.0,10.0,150624,,,A") << 0.0 << 0.0 << "10:10:10"
            << "2024-06-15" << 1.0 << 10.0 << true;
        QTest::newRow("course 360 is no course")
            << QByteArray("$GBRMC,101010,A,5130.50,N,00007.50,W,1.0,360.0,150624,,,A") << london << -0.125
            << "10:10:10" << "2024-06-15" << 1.0 << 0.0 << true;
        // 9130.00 would be 91.5 degrees. Only the latitude falls back to 0, while the valid
        // longitude is kept.
        QTest::newRow("latitude beyond the pole")
            << QByteArray("$GPRMC,101010,A,9130.00,N,00007.50,W,1.0,10.0,150624,,,A") << 0.0 << -0.125
            << "10:10:10" << "2024-06-15" << 1.0 << 10.0 << true;
        // Hour 24 with minute 60 and day 32 give an invalid time and date, which print as empty
        // text. "fast" is read as speed 0. The position and the course in the same sentence still
        // count.
        QTest::newRow("no such day, no such time, no number")
            << QByteArray("$GPRMC,246000,A,5130.50,N,00007.50,W,fast,10.0,320124,,,A") << london << -0.125
            << "" << "" << 0.0 << 10.0 << true;
        // An empty status is treated like V: the values are stored but no fix is reported.
        QTest::newRow("status field missing")
            << QByteArray("$GPRMC,101010,,5130.50,N,00007.50,W,1.0,10.0,150624,,,A") << london << -0.125
            << "10:10:10" << "2024-06-15" << 1.0 << 10.0 << false;
    }

    void ownFixFromRmc()
    {
        QFETCH(QByteArray, sentence);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, time);
        QFETCH(QString, date);
        QFETCH(double, speed);
        QFETCH(double, course);
        QFETCH(bool, reported);

        // A full fix first: whatever the sentence lacks must not keep an old value.
        QSignalSpy fixes(&engine(), &AisController::GpsDataReceived);
        // No value of this first fix appears in any row, so anything carried over would be
        // noticed. It is valid and so accounts for one signal; the sentence under test adds a
        // second one when it is reported.
        QVERIFY(sendSentences({"$GPRMC,111111,A,1000.00,N,02000.00,E,9.9,99.9,111111,,,A", sentence}));
        QCOMPARE(fixes.count(), reported ? 2 : 1);
        // Taken from the first signal, since a row with status V has no second. The object is
        // updated in place, so it holds the values of the last sentence all the same.
        GpsData* gps = fixes.first().first().value<GpsData*>();
        QVERIFY(gps);
        QVERIFY(qAbs(gps->GetGeoPosition()->Latitude() - latitude) < 1e-9);
        QVERIFY(qAbs(gps->GetGeoPosition()->Longitude() - longitude) < 1e-9);
        QCOMPARE(gps->Time().toString(QStringLiteral("hh:mm:ss")), time);
        QCOMPARE(gps->Date().toString(Qt::ISODate), date);
        QCOMPARE(gps->Speed(), speed);
        QCOMPARE(gps->Course(), course);
        // Also required for the rows that are not reported: the watchdog watches for sentences,
        // not for valid fixes.
        QVERIFY(watchdog("rmc")->isActive());
    }

    // The own vessel takes the fix's position, also without a valid fix,
    // but a sentence without a position leaves it without one instead of
    // putting it at 0/0.
    void ownVesselPositionFollowsRmc()
    {
        QSignalSpy vessels(&engine(), &AisController::VesselDataReceived);
        // A second vessel is needed to have a range to measure, and its report is also what brings
        // out the VesselData pointer.
        const AisEncoder report = AisEncoder::ClassAPosition(1, 235001234, 100, 600000, 3000000, 900);
        QList<QByteArray> first;
        for (const QString& s : report.Sentences())
            first << s.left(s.indexOf(QLatin1Char('*'))).toLatin1();
        QVERIFY(sendSentences(first));
        QCOMPARE(vessels.count(), 1);
        VesselData* data = vessels.first().first().value<VesselData*>();
        QVERIFY(data);

        // Status V, but with a position: the own vessel takes it, and from then on there is a
        // range to the other vessel.
        QVERIFY(sendSentences({"$GPRMC,101010,V,5130.50,N,00007.50,W,,,150624,,,N"}));
        QVERIFY(data->GetOwnVessel().position);
        QVERIFY(qAbs(data->GetOwnVessel().position->Latitude() - (51.0 + 30.5 / 60.0)) < 1e-9);
        QVERIFY(data->GetOtherVesselRange(0) > 0.0);

        // The position is now absent instead of 0/0, and the range goes back to 0.0, which here
        // means that there is none.
        QVERIFY(sendSentences({"$GPRMC,101011,V,,,,,,,150624,,,N"}));
        QVERIFY(!data->GetOwnVessel().position);
        QCOMPARE(data->GetOtherVesselRange(0), 0.0);
    }

    void satellitesInUse_data()
    {
        QTest::addColumn<QByteArray>("gsa");
        QTest::addColumn<int>("fix");
        // The three systems each have a satellite numbered 5, so the number alone does not say
        // which one is meant. The system id in the last field of the GSA has to decide.
        QTest::addColumn<QString>("used");  // of GPS 5, Galileo 5, BeiDou 5

        QTest::newRow("3D, GPS only") << QByteArray("$GNGSA,A,3,05,,,,,,,,,,,,1.0,1.0,1.0,1") << 2 << "GPS";
        QTest::newRow("2D, Galileo only") << QByteArray("$GNGSA,A,2,05,,,,,,,,,,,,1.0,1.0,1.0,3") << 1 << "Galileo";
        // Without a usable system id the number is matched in each system, so all three satellites
        // are marked.
        QTest::newRow("no system id: every system") << QByteArray("$GPGSA,A,3,05,,,,,,,,,,,,1.0,1.0,1.0")
                                                    << 2 << "GPS Galileo BeiDou";
        QTest::newRow("unknown system id: every system") << QByteArray("$GNGSA,M,1,05,,,,,,,,,,,,1.0,1.0,1.0,7")
                                                         << 0 << "GPS Galileo BeiDou";
        // An empty mode gives no fix, yet the satellites listed are still marked as used.
        QTest::newRow("empty fix mode") << QByteArray("$GNGSA,A,,05,,,,,,,,,,,,1.0,1.0,1.0,4") << 0 << "BeiDou";
        // Satellite 6 is not in view. Nothing is marked, but the 3D fix is taken over all the
        // same.
        QTest::newRow("not listed") << QByteArray("$GNGSA,A,3,06,,,,,,,,,,,,1.0,1.0,1.0,1") << 2 << "";
    }

    void satellitesInUse()
    {
        QFETCH(QByteArray, gsa);
        QFETCH(int, fix);
        QFETCH(QString, used);

        QSignalSpy satellites(&engine(), &AisController::SatelliteDataReceived);
        // The satellites come first so that the table already holds them when the GSA marks the
        // ones in use. Each of the four sentences gives a signal of its own.
        QVERIFY(sendSentences({"$GPGSV,1,1,01,05,30,045,38", "$GAGSV,1,1,01,05,50,060,40",
                               "$GBGSV,1,1,01,05,65,010,43", gsa}));
        QCOMPARE(satellites.count(), 4);
        SatelliteData* sat = satellites.last().first().value<SatelliteData*>();
        QVERIFY(sat);
        QCOMPARE(int(sat->GetFixStatus()), fix);
        QStringList usedBy;
        for (int i = 0; i < SatelliteData::TableSize; ++i) {
            SatelliteData::Satellite s;
            if (sat->GetSatellite(i, s) && s.type != SatelliteData::GnssNone && s.used)
                usedBy << systemName(s.type);
        }
        QCOMPARE(usedBy.join(QLatin1Char(' ')), used);
    }

    void satellitesInView_data()
    {
        QTest::addColumn<QList<QByteArray>>("group");
        QTest::addColumn<QString>("counts");  // GPS GLONASS Galileo BeiDou
        QTest::addColumn<QString>("table");

        // The field says 12, but the three sentences list 4 + 4 + 1 = 9 satellites, and 9 is the
        // count expected. The empty blocks at the end of the last sentence are not satellites.
        QTest::newRow("GLONASS counts what the group lists")
            << QList<QByteArray>{"$GLGSV,3,1,12,65,10,010,30,66,10,020,30,67,10,030,30,68,10,040,30",
                                 "$GLGSV,3,2,12,69,10,050,30,70,10,060,30,71,10,070,30,72,10,080,30",
                                 "$GLGSV,3,3,12,73,10,090,30,,,,,,,,,,,,"}
            << "0 9 0 0" << "GLONASS 65 66 67 68 69 70 71 72 73";
        // Sentences with the talker GN add to the GPS count, while the satellites themselves are
        // stored as "combined". Number 88 has no signal strength and is listed anyway.
        QTest::newRow("GN: GPS count, combined satellites")
            << QList<QByteArray>{"$GNGSV,1,1,02,07,10,010,30,88,20,020,"} << "2 0 0 0" << "combined 7 88";
        // These two systems are handled differently from GLONASS: the counts 5 and 7 come from the
        // field, though one satellite each is listed.
        QTest::newRow("Galileo and BeiDou counts from the field")
            << QList<QByteArray>{"$GAGSV,1,1,05,01,10,010,30", "$GBGSV,1,1,07,01,10,010,30"} << "0 0 5 7"
            << "Galileo 1, BeiDou 1";
        // A satellite takes four fields. The single "1" left after the second one is the signal id
        // and must not turn up as satellite 1.
        QTest::newRow("signal id after two satellites is no satellite")
            << QList<QByteArray>{"$GPGSV,1,1,02,02,45,120,41,05,30,045,38,1"} << "2 0 0 0" << "GPS 2 5";
        // Azimuth and signal strength of satellite 5 are missing at the end of the sentence, but
        // its number is enough to list it.
        QTest::newRow("a satellite cut short is still one")
            << QList<QByteArray>{"$GPGSV,1,1,02,02,45,120,41,05,30"} << "2 0 0 0" << "GPS 2 5";
        QTest::newRow("no satellites")
            << QList<QByteArray>{"$GLGSV,1,1,00", "$GPGSV,1,1,00,1"} << "0 0 0 0" << "";
    }

    void satellitesInView()
    {
        QFETCH(QList<QByteArray>, group);
        QFETCH(QString, counts);
        QFETCH(QString, table);

        QSignalSpy satellites(&engine(), &AisController::SatelliteDataReceived);
        QVERIFY(sendSentences(group));
        // The signal comes after each sentence, not once when a group is complete.
        QCOMPARE(satellites.count(), group.size());
        SatelliteData* sat = satellites.last().first().value<SatelliteData*>();
        QVERIFY(sat);
        QCOMPARE(QStringLiteral("%1 %2 %3 %4")
                     .arg(sat->GpsSatellitesInView())
                     .arg(sat->GlonassSatellitesInView())
                     .arg(sat->GalileoSatellitesInView())
                     .arg(sat->BeiDouSatellitesInView()),
                 counts);
        // Keyed by the value of the enum, so the systems come out in a fixed order, whatever the
        // order of the slots.
        QMap<int, QStringList> bySystem;
        for (int i = 0; i < SatelliteData::TableSize; ++i) {
            SatelliteData::Satellite s;
            if (sat->GetSatellite(i, s) && s.type != SatelliteData::GnssNone)
                bySystem[int(s.type)] << QString::number(s.prn);
        }
        QStringList listed;
        for (auto it = bySystem.cbegin(); it != bySystem.cend(); ++it) {
            QStringList prns = it.value();
            // Compared as numbers; as text, "12" would come before "5".
            std::sort(prns.begin(), prns.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
            listed << systemName(SatelliteData::GnssType(it.key())) + QLatin1Char(' ') + prns.join(QLatin1Char(' '));
        }
        QCOMPARE(listed.join(QStringLiteral(", ")), table);
    }

    // Every sentence of its kind starts its watchdog afresh.
    void watchdogsRestartWithEverySentence_data()
    {
        QTest::addColumn<QString>("watchdog");
        QTest::addColumn<QByteArray>("sentence");
        QTest::newRow("RMC, also with status V") << "rmc" << QByteArray("$GPRMC,101010,V,,,,,,,150624,,,N");
        QTest::newRow("GSA") << "gsa" << QByteArray("$GNGSA,A,1,,,,,,,,,,,,,,,,1");
        QTest::newRow("GSV") << "gsv" << QByteArray("$GLGSV,1,1,00");
        // The channel field is empty, so the message itself is dropped, but it still shows that
        // VDM sentences are arriving.
        QTest::newRow("VDM, also one that is dropped") << "vdm" << QByteArray("!AIVDM,1,1,,,13u?etPv2;0n:dDPwUM1U1Cb069D,0");
        QTest::newRow("VDO") << "vdo" << QByteArray("!AIVDO,1,1,,,B>cSnNP00FVur7UaC7WQ3wS1jCJJ,0");
    }

    void watchdogsRestartWithEverySentence()
    {
        QFETCH(QString, watchdog);
        QFETCH(QByteArray, sentence);
        // The fetched string hides the method watchdog(), so the timer is looked up directly.
        QTimer* timer = AisControllerTestAccess::Watchdog(engine(), watchdog);
        QVERIFY(timer);
        // A coarse timer may move its deadline, which would hide the restart.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(kNever);
        QVERIFY(sendSentences({sentence}));
        QVERIFY(timer->isActive());
        QTest::qWait(300);
        // After 300 ms about 3,599,700 ms remain. A restart brings this back close to 3,600,000,
        // so the later reading has to be the larger one; without a restart it could only have
        // dropped further.
        const int before = timer->remainingTime();
        QVERIFY(sendSentences({sentence}));
        QVERIFY2(timer->remainingTime() > before, qPrintable(QString::number(before)));
    }

    // What each watchdog leaves when its sentences stop, on a real short interval.
    void watchdogsClearWhenSentencesStop()
    {
        // Keeps the three apart: each is later shortened on its own, so the effects seen belong to
        // that one timer.
        for (const char* name : {"rmc", "gsa", "gsv"})
            watchdog(name)->setInterval(kNever);
        QSignalSpy fixes(&engine(), &AisController::GpsDataReceived);
        QSignalSpy satellites(&engine(), &AisController::SatelliteDataReceived);
        QVERIFY(sendSentences({"$GPRMC,101010,A,5130.50,N,00007.50,W,1.0,10.0,150624,,,A",
                               "$GPGSV,1,1,02,02,45,120,41,05,30,045,38", "$GNGSA,A,3,02,05,,,,,,,,,,,,,,1"}));
        GpsData* gps = fixes.last().first().value<GpsData*>();
        SatelliteData* sat = satellites.last().first().value<SatelliteData*>();
        QVERIFY(gps && sat);
        // Both satellites listed by the GSA are in view and marked, which gives the GSA watchdog
        // something to clear.
        QCOMPARE(sat->GetSatellitesActive(), 2);
        fixes.clear();
        satellites.clear();

        // The running timer is started again at 50 ms, so this fires through the engine's normal
        // path and not by a direct call.
        watchdog("rmc")->setInterval(50);
        watchdog("rmc")->start();
        QVERIFY(fixes.wait(5000));
        QCOMPARE(fixes.count(), 1);
        // Null tells listeners that there is no fix any more. The object behind the earlier
        // pointer still exists and has been reset to 0.
        QCOMPARE(fixes.first().first().value<GpsData*>(), nullptr);
        QCOMPARE(gps->GetGeoPosition()->Latitude(), 0.0);
        QVERIFY(!watchdog("rmc")->isActive());

        watchdog("gsa")->setInterval(50);
        watchdog("gsa")->start();
        QVERIFY(satellites.wait(5000));
        // Losing the GSA sentences is milder: listeners get the same object again, no satellite
        // counts as used, and the two in view stay.
        QCOMPARE(satellites.last().first().value<SatelliteData*>(), sat);
        QCOMPARE(sat->GetSatellitesActive(), 0);
        QCOMPARE(sat->GpsSatellitesInView(), 2);

        watchdog("gsv")->setInterval(50);
        watchdog("gsv")->start();
        QVERIFY(satellites.wait(5000));
        // Losing the GSV sentences empties the table, and the signal carries null as it does for
        // the fix.
        QCOMPARE(satellites.last().first().value<SatelliteData*>(), nullptr);
        QCOMPARE(sat->GpsSatellitesInView(), 0);
        SatelliteData::Satellite first;
        // The slot can still be read after clearing; its type GnssNone marks it as empty.
        QVERIFY(sat->GetSatellite(0, first));
        QCOMPARE(int(first.type), int(SatelliteData::GnssNone));
    }
};

QTEST_GUILESS_MAIN(TestAisControllerGnss)
#include "tst_aiscontroller_gnss.moc"
