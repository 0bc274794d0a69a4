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
    time = QTime::fromString("000000", "hhmmss");
    // The toolkit reads two-digit years as 19xx: 1 January 1900.
    date = QDate::fromString("010100", "ddMMyy");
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
