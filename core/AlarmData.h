#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTime>

// The unit's alarms, one per alarm id, in the order of first report.
class AlarmData : public QObject
{
    Q_OBJECT
public:
    struct Alarm
    {
        int id = 0;
        QTime time;
        bool active = false;
        bool acknowledged = false;
        QString text;
    };

    // Alarm ids travel as three digits, so a unit has no more than this many;
    // reports of further ids are dropped rather than let the list grow.
    static const int MaxAlarms = 1000;

    explicit AlarmData(QObject* parent = nullptr);
    ~AlarmData() override;

    void Clear();
    // Replaces the alarm with this id in place, or appends a new one.
    void SetAlarm(int id, const QTime& time, bool active, bool acknowledged, const QString& text);
    int GetIndex(int id) const;
    int GetAlarmCount() const;
    int GetActiveAlarmCount() const;
    // An index outside the list is taken as 0; an empty list gives an empty alarm.
    Alarm GetAlarm(int index) const;

private:
    QList<Alarm> alarms;
};
