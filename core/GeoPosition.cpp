#include "GeoPosition.h"

#include <QChar>
#include <QCoreApplication>
#include <cmath>

namespace {
// Both factors come from the class's own value of PI, not the full-precision
// constant, so that ranges and bearings agree with the unit's figures.
const double kDegreesToRadians = GeoPosition::PI / 180.0;
const double kRadiansToDegrees = 180.0 / GeoPosition::PI;

// Steps shared by the texts and the signed split: whole degrees, whole
// minutes and the seconds left over, with a carry when the seconds reach 60.
void SplitDegrees(double value, int& d, int& m, double& s)
{
    const double whole = std::floor(value);
    const double minutes = (value - whole) * 60.0;
    d = int(whole);
    m = int(std::floor(minutes));
    s = (minutes - m) * 60.0;
    if (s == 60.0) {
        s = 0.0;
        ++m;
    }
    // Rounding can also bring the minutes themselves to 60.
    if (m >= 60) {
        m = 0;
        ++d;
    }
}

QString DmsText(double value, int degreeDigits, const char* positive, const char* negative)
{
    int d = 0;
    int m = 0;
    double s = 0.0;
    SplitDegrees(std::fabs(value), d, m, s);
    // The text shows tenths of a second; round first so that 59.97 seconds
    // carries into the next minute instead of showing as 60.0.
    s = std::round(s * 10.0) / 10.0;
    if (s >= 60.0) {
        s = 0.0;
        if (++m >= 60) {
            m = 0;
            ++d;
        }
    }
    const QString hemisphere = QCoreApplication::translate("QObject", value >= 0.0 ? positive : negative);
    return QString("%1%4 %2' %3\"")
               .arg(d, degreeDigits, 10, QChar('0'))
               .arg(m, 2, 10, QChar('0'))
               .arg(s, 2, 'f', 1, QChar(' '))
               .arg(QChar(0xB0))
        + hemisphere;
}
}

GeoPosition::GeoPosition(QObject* parent)
    : QObject(parent)
{
}

GeoPosition::GeoPosition(double latitude, double longitude, QObject* parent)
    : QObject(parent)
{
    SetLatitude(latitude);
    SetLongitude(longitude);
}

GeoPosition::~GeoPosition() = default;

void GeoPosition::SetLatitude(double value)
{
    latitude = (value >= -90.0 && value <= 90.0) ? value : 0.0;
}

void GeoPosition::SetLongitude(double value)
{
    longitude = (value >= -180.0 && value <= 180.0) ? value : 0.0;
}

double GeoPosition::Latitude() const
{
    return latitude;
}

double GeoPosition::Longitude() const
{
    return longitude;
}

void GeoPosition::SetPosition(const GeoPosition* other)
{
    if (!other)
        return;
    latitude = other->latitude;
    longitude = other->longitude;
}

QString GeoPosition::GetLatitudeString() const
{
    return DmsText(latitude, 2, QT_TRANSLATE_NOOP("QObject", "N"), QT_TRANSLATE_NOOP("QObject", "S"));
}

QString GeoPosition::GetLongitudeString() const
{
    return DmsText(longitude, 3, QT_TRANSLATE_NOOP("QObject", "E"), QT_TRANSLATE_NOOP("QObject", "W"));
}

void GeoPosition::DegreesToDMS(double degrees, int& d, int& m, double& s)
{
    SplitDegrees(degrees, d, m, s);
}

void GeoPosition::GetLatitudeDMS(int& d, int& m, double& s) const
{
    DegreesToDMS(latitude, d, m, s);
}

void GeoPosition::GetLongitudeDMS(int& d, int& m, double& s) const
{
    DegreesToDMS(longitude, d, m, s);
}

double GeoPosition::GetRange(const GeoPosition* other) const
{
    if (!other)
        return 0.0;
    const double lat1 = DegreesToRadians(latitude);
    const double lat2 = DegreesToRadians(other->latitude);
    const double dLon = DegreesToRadians(longitude - other->longitude);
    double cosine = std::sin(lat1) * std::sin(lat2) + std::cos(lat1) * std::cos(lat2) * std::cos(dLon);
    // Rounding can carry the cosine of two (nearly) equal positions just past
    // 1, where the arc cosine has no value.
    if (cosine > 1.0)
        cosine = 1.0;
    else if (cosine < -1.0)
        cosine = -1.0;
    return RadiusOfEarth * std::acos(cosine);
}

double GeoPosition::GetBearing(const GeoPosition* other) const
{
    if (!other)
        return 0.0;
    const double lat1 = DegreesToRadians(latitude);
    const double lat2 = DegreesToRadians(other->latitude);
    const double dLon = DegreesToRadians(other->longitude - longitude);
    const double theta = RadiansToDegrees(std::atan2(std::sin(dLon) * std::cos(lat2),
                                                     std::cos(lat1) * std::sin(lat2)
                                                         - std::sin(lat1) * std::cos(lat2) * std::cos(dLon)));
    const double bearing = theta - 360.0 * std::floor(theta / 360.0);
    // A tiny negative angle comes out as 360.0 after the wrap; that is north.
    return bearing >= 360.0 ? 0.0 : bearing;
}

double GeoPosition::DegreesToRadians(double degrees)
{
    return degrees * kDegreesToRadians;
}

double GeoPosition::RadiansToDegrees(double radians)
{
    return radians * kRadiansToDegrees;
}
