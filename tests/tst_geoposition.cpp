/*
 * Checks GeoPosition from stored coordinates through to derived values: range, bearing and
 * degree-minute-second output. Most tests pair a table of rows with a body that builds positions
 * from them, while the others sweep many positions or check a single case. Computed doubles are
 * compared with an absolute tolerance, because trigonometry and splitting leave rounding errors,
 * and the sweeps look for results that rounding pushes to NaN or to 360.
 */
#include <QtTest>
#include <cmath>
#include <limits>

#include "GeoPosition.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const QChar kDegree(0xB0);

// Builds the expected text so the rows need no degree sign in the source: "51", "30", "0.0", "N"
// becomes 51, the sign, a space, 30' 0.0"N. Starting from a QString makes each + append text
// instead of moving a char pointer.
QString Dms(const char* degrees, const char* minutes, const char* seconds, const char* hemisphere)
{
    return QString::fromLatin1(degrees) + kDegree + ' ' + minutes + "' " + seconds + '"' + hemisphere;
}
}

class TestGeoPosition : public QObject
{
    Q_OBJECT
private slots:
    void keepsCoordinatesInRange_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("storedLatitude");
        QTest::addColumn<double>("storedLongitude");
        QTest::newRow("inside") << 45.5 << -120.25 << 45.5 << -120.25;
        QTest::newRow("north pole, date line east") << 90.0 << 180.0 << 90.0 << 180.0;
        QTest::newRow("south pole, date line west") << -90.0 << -180.0 << -90.0 << -180.0;
        // Values outside the limits become 0 and are not clamped: 90.0001 is stored as 0, not 90.
        QTest::newRow("just beyond") << 90.0001 << -180.0001 << 0.0 << 0.0;
        QTest::newRow("not available values") << 91.0 << 181.0 << 0.0 << 0.0;
        QTest::newRow("NaN") << kNaN << kNaN << 0.0 << 0.0;
        QTest::newRow("infinite") << -std::numeric_limits<double>::infinity()
                                  << std::numeric_limits<double>::infinity() << 0.0 << 0.0;
    }
    void keepsCoordinatesInRange()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, storedLatitude);
        QFETCH(double, storedLongitude);

        GeoPosition set;
        // Nonzero values go in first, so that a stored 0 proves the bad value replaced them. A
        // setter that merely ignored it would leave 12 and 34.
        set.SetLatitude(12.0);
        set.SetLongitude(34.0);
        set.SetLatitude(latitude);
        set.SetLongitude(longitude);
        QCOMPARE(set.Latitude(), storedLatitude);
        QCOMPARE(set.Longitude(), storedLongitude);

        GeoPosition constructed(latitude, longitude);
        QCOMPARE(constructed.Latitude(), storedLatitude);
        QCOMPARE(constructed.Longitude(), storedLongitude);
    }

    void copiesAnotherPosition()
    {
        GeoPosition source(-33.5, 151.25);
        GeoPosition copy;
        copy.SetPosition(&source);
        QCOMPARE(copy.Latitude(), -33.5);
        QCOMPARE(copy.Longitude(), 151.25);
        // A null source must leave the earlier copy untouched rather than reset it.
        copy.SetPosition(nullptr);
        QCOMPARE(copy.Latitude(), -33.5);
    }

    void convertsWithItsOwnPi()
    {
        // With 180 degrees the factor 180 cancels, so the result is the class's pi constant
        // itself.
        QCOMPARE(GeoPosition::DegreesToRadians(180.0), 3.14159265359);
        QCOMPARE(GeoPosition::RadiansToDegrees(3.14159265359), 180.0);
        QCOMPARE(GeoPosition::DegreesToRadians(1.0), 3.14159265359 / 180.0);
    }

    void measuresRange_data()
    {
        QTest::addColumn<double>("lat1");
        QTest::addColumn<double>("lon1");
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("range");
        // Arc of one degree on a sphere of radius 3443.9, about 60.107 in the unit of that radius.
        const double oneDegree = 3443.9 * 3.14159265359 / 180.0;
        QTest::newRow("one degree of longitude on the equator") << 0.0 << 0.0 << 0.0 << 1.0 << oneDegree;
        QTest::newRow("one degree of latitude") << 50.0 << -4.0 << 51.0 << -4.0 << oneDegree;
        // The longitudes differ by 359 degrees, but the short way round is 1 degree.
        QTest::newRow("across the date line") << 0.0 << 179.5 << 0.0 << -179.5 << oneDegree;
        // Half the circumference, about 10819.33, is the longest range on this sphere.
        QTest::newRow("antipodes") << 0.0 << 0.0 << 0.0 << 180.0 << 3443.9 * M_PI;
    }
    void measuresRange()
    {
        QFETCH(double, lat1);
        QFETCH(double, lon1);
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, range);
        GeoPosition from(lat1, lon1);
        GeoPosition to(lat2, lon2);
        QVERIFY2(std::fabs(from.GetRange(&to) - range) < 1e-6,
                 qPrintable(QString::number(from.GetRange(&to), 'g', 17)));
        // Swapping the two ends must not change the range.
        QVERIFY(std::fabs(to.GetRange(&from) - range) < 1e-6);
    }

    // Rounding carries the cosine of equal positions past 1 at many latitudes;
    // the range there must still be a number, and it must be 0.
    void equalPositionsAreZeroApart()
    {
        int checked = 0;
        // The uneven step visits about 1041 latitudes, so many different roundings of sine and
        // cosine are tried.
        for (double latitude = -90.0; latitude <= 90.0; latitude += 0.173) {
            for (double longitude : {-179.9, -37.3, 0.0, 0.61, 122.77}) {
                GeoPosition a(latitude, longitude);
                GeoPosition b(latitude, longitude);
                const double range = a.GetRange(&b);
                QVERIFY2(!std::isnan(range), qPrintable(QString("NaN at %1 %2").arg(latitude).arg(longitude)));
                // The bound leaves room for one rounding step: a cosine of 1 - 1.1e-16 has an
                // angle of about 1.5e-8, which times 3443.9 is about 5e-5.
                QVERIFY2(range < 1e-4, qPrintable(QString::number(range)));
                ++checked;
            }
        }
        // Guards against a loop that ends early and passes without testing anything.
        QVERIFY(checked > 1000);
    }

    void measuresBearing_data()
    {
        QTest::addColumn<double>("lat2");
        QTest::addColumn<double>("lon2");
        QTest::addColumn<double>("bearing");
        QTest::newRow("north") << 1.0 << 0.0 << 0.0;
        QTest::newRow("east") << 0.0 << 1.0 << 90.0;
        QTest::newRow("south") << -1.0 << 0.0 << 180.0;
        QTest::newRow("west") << 0.0 << -1.0 << 270.0;
        // Not exactly 315: the bearing is the initial course of a great circle. The westward part
        // is scaled by cos(1 degree), so the angle from north is atan(0.99985) = 44.9956368, and
        // 360 minus that is the expected value.
        QTest::newRow("north-west") << 1.0 << -1.0 << 315.0043632;
        // The angle here is a hair below zero; wrapping it gives 360.0, which is north.
        QTest::newRow("a hair west of north") << 1.0 << -1e-16 << 0.0;
    }
    void measuresBearing()
    {
        QFETCH(double, lat2);
        QFETCH(double, lon2);
        QFETCH(double, bearing);
        GeoPosition from(0.0, 0.0);
        GeoPosition to(lat2, lon2);
        const double result = from.GetBearing(&to);
        // 360 itself is excluded, so north has the single value 0. A NaN fails here too, as both
        // comparisons are false for it.
        QVERIFY2(result >= 0.0 && result < 360.0, qPrintable(QString::number(result, 'g', 17)));
        QVERIFY2(std::fabs(result - bearing) < 1e-6, qPrintable(QString::number(result, 'g', 17)));
    }

    void bearingStaysBelow360()
    {
        GeoPosition from(51.0, -1.0);
        // Steps of 0.125 are exact in binary, so the loop reaches 0 and 0.5 precisely. At 0 with
        // no longitude offset both positions coincide, and the bearing must still lie in range.
        for (double dLat = -0.5; dLat <= 0.5; dLat += 0.125) {
            for (double dLon : {-1e-9, -1e-13, -1e-15, 0.0, 1e-15, 0.3}) {
                GeoPosition to(51.0 + dLat, -1.0 + dLon);
                const double bearing = from.GetBearing(&to);
                QVERIFY2(bearing >= 0.0 && bearing < 360.0, qPrintable(QString::number(bearing, 'g', 17)));
            }
        }
    }

    void nullOtherGivesZero()
    {
        GeoPosition from(10.0, 10.0);
        QCOMPARE(from.GetRange(nullptr), 0.0);
        QCOMPARE(from.GetBearing(nullptr), 0.0);
    }

    void writesDegreesMinutesSeconds_data()
    {
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<QString>("latitudeText");
        QTest::addColumn<QString>("longitudeText");
        // Latitude degrees are padded to two digits and longitude degrees to three; seconds keep
        // one decimal and no padding.
        QTest::newRow("51.5 N, 0.25 W") << 51.5 << -0.25 << Dms("51", "30", "0.0", "N") << Dms("000", "15", "0.0", "W");
        QTest::newRow("33.5 S, 151.25 E") << -33.5 << 151.25 << Dms("33", "30", "0.0", "S") << Dms("151", "15", "0.0", "E");
        QTest::newRow("zero is north and east") << 0.0 << 0.0 << Dms("00", "00", "0.0", "N") << Dms("000", "00", "0.0", "E");
        // For 123.456, 0.456 * 60 = 27.36 gives 27 minutes, and 0.36 * 60 gives 21.6 seconds.
        QTest::newRow("seconds") << 10.0025 << 123.456 << Dms("10", "00", "9.0", "N") << Dms("123", "27", "21.6", "E");
        QTest::newRow("poles and date line") << -90.0 << -180.0 << Dms("90", "00", "0.0", "S") << Dms("180", "00", "0.0", "W");
        // 1.2 degrees splits into 11 minutes and 59.9999... seconds; the text
        // must carry into the next minute rather than show 60.0 seconds.
        QTest::newRow("seconds rounding to 60") << 1.2 << -1.9 << Dms("01", "12", "0.0", "N") << Dms("001", "54", "0.0", "W");
        // 10 degrees 59' 59.97" would round to 60.0 seconds, so the carry has to run through the
        // minutes into the degrees. The negative longitude, 20 degrees 59' 59.96", must do the
        // same on its magnitude.
        QTest::newRow("carry into the degree")
            << 10.0 + (59.0 + 59.97 / 60.0) / 60.0 << -(20.0 + (59.0 + 59.96 / 60.0) / 60.0)
            << Dms("11", "00", "0.0", "N") << Dms("021", "00", "0.0", "W");
        // The other side of that limit: 59.9 is already a valid one-decimal value and must not
        // carry.
        QTest::newRow("59.9 seconds stay") << 10.0 + (59.0 + 59.9 / 60.0) / 60.0 << 0.0
                                           << Dms("10", "59", "59.9", "N") << Dms("000", "00", "0.0", "E");
    }
    void writesDegreesMinutesSeconds()
    {
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(QString, latitudeText);
        QFETCH(QString, longitudeText);
        GeoPosition position(latitude, longitude);
        QCOMPARE(position.GetLatitudeString(), latitudeText);
        QCOMPARE(position.GetLongitudeString(), longitudeText);
    }

    void splitsSignedDegrees_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("d");
        QTest::addColumn<int>("m");
        QTest::addColumn<double>("s");
        QTest::newRow("51.5") << 51.5 << 51 << 30 << 0.0;
        // Degrees are floored, while minutes and seconds count upward from there: -1 + 30/60 =
        // -0.5. The text form differs, showing the magnitude with a hemisphere letter.
        QTest::newRow("-0.5 floors to -1") << -0.5 << -1 << 30 << 0.0;
        QTest::newRow("-33.5") << -33.5 << -34 << 30 << 0.0;
        QTest::newRow("123.456") << 123.456 << 123 << 27 << 21.6;
        QTest::newRow("zero") << 0.0 << 0 << 0 << 0.0;
    }
    void splitsSignedDegrees()
    {
        QFETCH(double, degrees);
        QFETCH(int, d);
        QFETCH(int, m);
        QFETCH(double, s);
        // No row expects -99, so an output that is never written shows up as a mismatch.
        int gotD = -99;
        int gotM = -99;
        double gotS = -99.0;
        GeoPosition::DegreesToDMS(degrees, gotD, gotM, gotS);
        QCOMPARE(gotD, d);
        QCOMPARE(gotM, m);
        QVERIFY2(std::fabs(gotS - s) < 1e-6, qPrintable(QString::number(gotS, 'g', 17)));
    }

    void splitsItsOwnCoordinates()
    {
        GeoPosition position(-0.5, 123.456);
        int d = 0;
        int m = 0;
        double s = 0.0;
        position.GetLatitudeDMS(d, m, s);
        QCOMPARE(d, -1);
        QCOMPARE(m, 30);
        // Reuses the same variables, so the longitude call has to overwrite what the latitude call
        // left in them.
        position.GetLongitudeDMS(d, m, s);
        QCOMPARE(d, 123);
        QCOMPARE(m, 27);
        QVERIFY(std::fabs(s - 21.6) < 1e-6);
    }
};

QTEST_GUILESS_MAIN(TestGeoPosition)
#include "tst_geoposition.moc"
