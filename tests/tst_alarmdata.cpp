/*
 * Checks AlarmData as a list that keeps one entry per alarm number, in order of first arrival.
 * Each test fills a list of its own with SetAlarm, then reads it by position with GetAlarm and by
 * alarm number with GetIndex, so the tests share no state and can run in any order. The edge cases
 * are an empty list, a position outside the list, a repeated number and a full list.
 */
#include <QtTest>

#include "AlarmData.h"

using Alarm = AlarmData::Alarm;

class TestAlarmData : public QObject
{
    Q_OBJECT
private slots:
    void emptyListGivesEmptyAlarm_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("0") << 0;
        QTest::newRow("-1") << -1;
        QTest::newRow("3") << 3;
    }
    void emptyListGivesEmptyAlarm()
    {
        QFETCH(int, index);
        AlarmData data;
        const Alarm alarm = data.GetAlarm(index);
        QCOMPARE(alarm.id, 0);
        QVERIFY(!alarm.time.isValid());
        QVERIFY(!alarm.active);
        QVERIFY(!alarm.acknowledged);
        QVERIFY(alarm.text.isEmpty());
        QCOMPARE(data.GetAlarmCount(), 0);
        QCOMPARE(data.GetActiveAlarmCount(), 0);
        QCOMPARE(data.GetIndex(0), -1);
    }

    void keepsOneAlarmPerId()
    {
        AlarmData data;
        data.SetAlarm(1, QTime(10, 0, 0), true, false, "Tx malfunction");
        data.SetAlarm(7, QTime(10, 0, 1), true, true, "Antenna VSWR exceeds limit");
        // The second report for alarm 1 overwrites its entry in place, so the count stays 2, alarm
        // 7 keeps position 1, and only alarm 7 is left active.
        data.SetAlarm(1, QTime(10, 5, 0), false, true, "Tx malfunction cleared");
        QCOMPARE(data.GetAlarmCount(), 2);
        QCOMPARE(data.GetIndex(1), 0);
        QCOMPARE(data.GetIndex(7), 1);
        QCOMPARE(data.GetIndex(2), -1);
        const Alarm first = data.GetAlarm(0);
        QCOMPARE(first.id, 1);
        QCOMPARE(first.time, QTime(10, 5, 0));
        QVERIFY(!first.active);
        QVERIFY(first.acknowledged);
        QCOMPARE(first.text, QString("Tx malfunction cleared"));
        QCOMPARE(data.GetActiveAlarmCount(), 1);
    }

    void outsideIndexIsTheFirst_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("id");
        QTest::newRow("0") << 0 << 4;
        QTest::newRow("1") << 1 << 9;
        QTest::newRow("2 is outside") << 2 << 4;
        QTest::newRow("-1 is outside") << -1 << 4;
    }
    void outsideIndexIsTheFirst()
    {
        QFETCH(int, index);
        QFETCH(int, id);
        AlarmData data;
        data.SetAlarm(4, QTime(1, 2, 3), true, false, "four");
        data.SetAlarm(9, QTime(1, 2, 4), false, false, "nine");
        QCOMPARE(data.GetAlarm(index).id, id);
    }

    void countsActiveAlarms()
    {
        AlarmData data;
        // The even numbers 2, 4 and 6 are active, hence the count of 3.
        for (int id = 1; id <= 6; ++id)
            data.SetAlarm(id, QTime(), id % 2 == 0, false, QString());
        QCOMPARE(data.GetAlarmCount(), 6);
        QCOMPARE(data.GetActiveAlarmCount(), 3);
        data.Clear();
        QCOMPARE(data.GetAlarmCount(), 0);
        QCOMPARE(data.GetActiveAlarmCount(), 0);
    }

    // Alarm numbers come from the line: the list must not grow without end,
    // while known alarms keep being updated.
    void boundsTheList()
    {
        AlarmData data;
        // Alarm n * 13 lands at position n, and the last 50 find the list full.
        for (int id = 0; id < AlarmData::MaxAlarms + 50; ++id)
            data.SetAlarm(id * 13, QTime(0, 0, 0), false, false, "x");
        QCOMPARE(data.GetAlarmCount(), AlarmData::MaxAlarms);
        // The first number past the limit has no entry: a full list drops newcomers instead of
        // pushing out old alarms.
        QCOMPARE(data.GetIndex(AlarmData::MaxAlarms * 13), -1);
        data.SetAlarm(13, QTime(1, 0, 0), true, false, "still updated");
        QCOMPARE(data.GetAlarm(1).text, QString("still updated"));
        QCOMPARE(data.GetActiveAlarmCount(), 1);
    }
};

QTEST_GUILESS_MAIN(TestAlarmData)
#include "tst_alarmdata.moc"
