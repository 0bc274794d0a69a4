#pragma once

#include <QObject>
#include <QString>

// A latitude and longitude in degrees, with the great-circle range and
// bearing to another position and the degree-minute-second texts of the views.
class GeoPosition : public QObject
{
    Q_OBJECT
public:
    static constexpr double RadiusOfEarth = 3443.9;  // nautical miles
    static constexpr double PI = 3.14159265359;

    explicit GeoPosition(QObject* parent = nullptr);
    GeoPosition(double latitude, double longitude, QObject* parent = nullptr);
    ~GeoPosition() override;

    // Values outside -90..90 (latitude) or -180..180 (longitude), and NaN, store 0.
    void SetLatitude(double latitude);
    void SetLongitude(double longitude);
    double Latitude() const;
    double Longitude() const;
    // Copies both values unchecked; a null pointer changes nothing.
    void SetPosition(const GeoPosition* other);

    QString GetLatitudeString() const;   // e.g. 51° 30' 0.0"N
    QString GetLongitudeString() const;  // e.g. 000° 15' 0.0"W

    static void DegreesToDMS(double degrees, int& d, int& m, double& s);
    void GetLatitudeDMS(int& d, int& m, double& s) const;
    void GetLongitudeDMS(int& d, int& m, double& s) const;

    // Nautical miles to other; 0 for a null pointer.
    double GetRange(const GeoPosition* other) const;
    // Initial bearing to other in degrees, 0 up to but not including 360;
    // 0 for a null pointer.
    double GetBearing(const GeoPosition* other) const;

    static double DegreesToRadians(double degrees);
    static double RadiansToDegrees(double radians);

private:
    double latitude = 0.0;
    double longitude = 0.0;
};
