#pragma once

#include <QDate>
#include <QObject>
#include <QString>
#include <QTime>

#include "GeoPosition.h"

// The unit's own GNSS fix as the last RMC sentence gave it.
class GpsData : public QObject
{
    Q_OBJECT
public:
    explicit GpsData(QObject* parent = nullptr);
    ~GpsData() override;

    // 00:00:00 on 1 January 1900, position 0/0, speed and course 0.
    void Clear();

    QTime Time() const;
    QDate Date() const;
    // Both store the value even when it is invalid and return whether it is valid.
    bool SetTime(const QTime& time);
    bool SetTimeFromString(const QString& text, const QString& format);
    bool SetDate(const QDate& date);
    bool SetDateFromString(const QString& text, const QString& format);

    // The position belongs to this object and lives as long as it does.
    GeoPosition* GetGeoPosition() const;
    void SetGeoPosition(const GeoPosition& position);
    void SetGeoPosition(double latitude, double longitude);

    double Speed() const;  // knots
    bool SetSpeed(double speed);
    double Course() const;  // degrees
    // Stores only 0 <= course < 360; otherwise keeps the course and returns false.
    bool SetCourse(double course);

private:
    QTime time;
    QDate date;
    GeoPosition* position;
    double speed = 0.0;
    double course = 0.0;
};
