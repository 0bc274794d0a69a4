#include "GpsData.h"

GpsData::GpsData(QObject* parent)
    : QObject(parent)
    , position(new GeoPosition(this))
{
    Clear();
}

GpsData::~GpsData() = default;  // the position is a child and goes with us

void GpsData::Clear()
{
    // What the toolkit's parser makes of "000000" as "hhmmss" and of
    // "010100" as "ddMMyy" (two-digit years in the 1900s), built directly:
    // the parser consults the local time zone on every call, and every RMC
    // sentence clears the fix.
    time = QTime(0, 0, 0);
    date = QDate(1900, 1, 1);
    position->SetLatitude(0.0);
    position->SetLongitude(0.0);
    course = 0.0;
    speed = 0.0;
}

QTime GpsData::Time() const
{
    return time;
}

QDate GpsData::Date() const
{
    return date;
}

bool GpsData::SetTime(const QTime& value)
{
    time = value;
    return time.isValid();
}

bool GpsData::SetTimeFromString(const QString& text, const QString& format)
{
    return SetTime(QTime::fromString(text, format));
}

bool GpsData::SetDate(const QDate& value)
{
    date = value;
    return date.isValid();
}

bool GpsData::SetDateFromString(const QString& text, const QString& format)
{
    return SetDate(QDate::fromString(text, format));
}

GeoPosition* GpsData::GetGeoPosition() const
{
    return position;
}

void GpsData::SetGeoPosition(const GeoPosition& value)
{
    position->SetPosition(&value);
}

void GpsData::SetGeoPosition(double latitude, double longitude)
{
    position->SetLatitude(latitude);
    position->SetLongitude(longitude);
}

double GpsData::Speed() const
{
    return speed;
}

bool GpsData::SetSpeed(double value)
{
    speed = value;
    return true;
}

double GpsData::Course() const
{
    return course;
}

bool GpsData::SetCourse(double value)
{
    if (!(value >= 0.0 && value < 360.0))
        return false;
    course = value;
    return true;
}
