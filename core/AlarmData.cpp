/*
 * Keeps alarm reports in a flat list keyed by id: a report overwrites the entry that a linear
 * search finds, so indexes stay put until Clear() empties the list.
 */
#include "AlarmData.h"

AlarmData::AlarmData(QObject* parent)
    : QObject(parent)
{
}

AlarmData::~AlarmData() = default;

void AlarmData::Clear()
{
    alarms.clear();
}

void AlarmData::SetAlarm(int id, const QTime& time, bool active, bool acknowledged, const QString& text)
{
    const int index = GetIndex(id);
    // A full list still takes updates of the ids it holds; just a new id is dropped.
    if (index < 0 && alarms.size() >= MaxAlarms)
        return;
    Alarm& alarm = index >= 0 ? alarms[index] : (alarms.append(Alarm()), alarms.last());
    alarm.id = id;
    alarm.time = time;
    alarm.active = active;
    alarm.acknowledged = acknowledged;
    alarm.text = text;
}

int AlarmData::GetIndex(int id) const
{
    for (int i = 0; i < alarms.size(); ++i) {
        if (alarms.at(i).id == id)
            return i;
    }
    return -1;
}

int AlarmData::GetAlarmCount() const
{
    return alarms.size();
}

int AlarmData::GetActiveAlarmCount() const
{
    int count = 0;
    for (const Alarm& alarm : alarms) {
        if (alarm.active)
            ++count;
    }
    return count;
}

AlarmData::Alarm AlarmData::GetAlarm(int index) const
{
    // Checked first because the fallback to index 0 needs at least one alarm.
    if (alarms.isEmpty())
        return Alarm();
    if (index < 0 || index >= alarms.size())
        index = 0;
    return alarms.at(index);
}
