/*
 * Checks how GpsData stores, refuses and resets the values of a fix. Each test builds its own
 * object and reads it back through the getters. An invalid time or date is stored with the setter
 * returning false, while a refused course leaves the old one in place. One helper fills an object
 * with values and another checks the cleared state.
 */
#include <QtTest>
#include <limits>

#include "GpsData.h"

class TestGpsData : public QObject
{
    Q_OBJECT
private:
    // Each value differs from its cleared one, so a field that Clear() left alone would fail in
    // VerifyCleared().
    static void Fill(GpsData& data)
    {
        data.SetTime(QTime(12, 34, 56));
        data.SetDate(QDate(2024, 5, 17));
        data.SetGeoPosition(51.5, -1.25);
        data.SetSpeed(12.3);
        data.SetCourse(270.5);
    }

    // The cleared time is a valid midnight and not a null QTime, hence the separate isValid()
    // check. A failed check returns from this helper only; the calling test goes on.
    static void VerifyCleared(const GpsData& data)
    {
        QVERIFY(data.Time().isValid());
        QCOMPARE(data.Time(), QTime(0, 0, 0));
        QCOMPARE(data.Date(), QDate(1900, 1, 1));
        QCOMPARE(data.GetGeoPosition()->Latitude(), 0.0);
        QCOMPARE(data.GetGeoPosition()->Longitude(), 0.0);
        QCOMPARE(data.Speed(), 0.0);
        QCOMPARE(data.Course(), 0.0);
    }

private slots:
    void startsCleared()
    {
        GpsData data;
        VerifyCleared(data);
        QVERIFY(data.GetGeoPosition());
        QCOMPARE(data.GetGeoPosition()->parent(), &data);
    }

    void clearResetsEverything()
    {
        GpsData data;
        // Taken before Clear() so that the comparison at the end can tell a reset object from a
        // new one.
        GeoPosition* position = data.GetGeoPosition();
        Fill(data);
        QCOMPARE(data.GetGeoPosition()->Latitude(), 51.5);
        data.Clear();
        VerifyCleared(data);
        // Readers may hold the position pointer: it is never replaced.
        QCOMPARE(data.GetGeoPosition(), position);
    }

    void parsesTimeAndDate_data()
    {
        QTest::addColumn<QString>("timeText");
        QTest::addColumn<bool>("timeValid");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<bool>("dateValid");
        QTest::addColumn<QDate>("date");
        // With a two-digit year Qt counts from 1900, so 24 becomes 1924 and not 2024.
        QTest::newRow("fix") << "123456" << true << QTime(12, 34, 56) << "170524" << true << QDate(1924, 5, 17);
        QTest::newRow("midnight") << "000000" << true << QTime(0, 0, 0) << "311299" << true << QDate(1999, 12, 31);
        // Hour 24 with minute 60, and day 32, have the right number of digits but no valid value.
        QTest::newRow("out of range") << "246000" << false << QTime() << "320124" << false << QDate();
        QTest::newRow("empty") << "" << false << QTime() << "" << false << QDate();
    }
    void parsesTimeAndDate()
    {
        QFETCH(QString, timeText);
        QFETCH(bool, timeValid);
        QFETCH(QTime, time);
        QFETCH(QString, dateText);
        QFETCH(bool, dateValid);
        QFETCH(QDate, date);
        GpsData data;
        // Valid values go in first, so a failed conversion that left them in place would show as
        // valid below.
        Fill(data);
        QCOMPARE(data.SetTimeFromString(timeText, "hhmmss"), timeValid);
        QCOMPARE(data.SetDateFromString(dateText, "ddMMyy"), dateValid);
        // An invalid result is stored all the same.
        QCOMPARE(data.Time().isValid(), timeValid);
        QCOMPARE(data.Date().isValid(), dateValid);
        if (timeValid)
            QCOMPARE(data.Time(), time);
        if (dateValid)
            QCOMPARE(data.Date(), date);
    }

    void storesInvalidTimeAndDate()
    {
        GpsData data;
        QVERIFY(!data.SetTime(QTime()));
        QVERIFY(!data.Time().isValid());
        QVERIFY(!data.SetDate(QDate()));
        QVERIFY(!data.Date().isValid());
        QVERIFY(data.SetTime(QTime(1, 2, 3)));
        QVERIFY(data.SetDate(QDate(2001, 2, 3)));
        QCOMPARE(data.Date(), QDate(2001, 2, 3));
    }

    void acceptsCourseBelow360_data()
    {
        QTest::addColumn<double>("course");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << 0.0 << true;
        QTest::newRow("359.9") << 359.9 << true;
        // The range is half open: 359.9 is taken, 360 is not. NaN must be refused too, although
        // both course < 0 and course >= 360 are false for it.
        QTest::newRow("360") << 360.0 << false;
        QTest::newRow("negative") << -0.1 << false;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << false;
    }
    void acceptsCourseBelow360()
    {
        QFETCH(double, course);
        QFETCH(bool, accepted);
        GpsData data;
        QVERIFY(data.SetCourse(123.0));
        QCOMPARE(data.SetCourse(course), accepted);
        QCOMPARE(data.Course(), accepted ? course : 123.0);
    }

    void storesAnySpeed()
    {
        GpsData data;
        QVERIFY(data.SetSpeed(102.3));
        QCOMPARE(data.Speed(), 102.3);
        QVERIFY(data.SetSpeed(-1.0));
        QCOMPARE(data.Speed(), -1.0);
    }

    void setsPositionByRangeRule()
    {
        GpsData data;
        // Latitude 91 is out of range and reads 0.0, while longitude -179 is stored: one bad
        // coordinate does not block the other.
        data.SetGeoPosition(91.0, -179.0);
        QCOMPARE(data.GetGeoPosition()->Latitude(), 0.0);
        QCOMPARE(data.GetGeoPosition()->Longitude(), -179.0);

        GeoPosition other(-33.5, 151.25);
        data.SetGeoPosition(other);
        QCOMPARE(data.GetGeoPosition()->Latitude(), -33.5);
        QCOMPARE(data.GetGeoPosition()->Longitude(), 151.25);
        QVERIFY(data.GetGeoPosition() != &other);
    }
};

QTEST_GUILESS_MAIN(TestGpsData)
#include "tst_gpsdata.moc"
