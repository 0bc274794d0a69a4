/*
 * Checks the two conversions between a baud-rate index and bits per second, running both
 * directions on one table so that they must undo each other, and then the answers for unknown
 * input.
 */
#include <QtTest>
#include "BaudRate.h"

class TestBaudRate : public QObject
{
    Q_OBJECT
private slots:
    void mapsIndexToSpeed_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("bps");
        QTest::newRow("50") << int(BAUD50) << 50;
        QTest::newRow("2400") << int(BAUD2400) << 2400;
        QTest::newRow("4800") << 11 << 4800;
        QTest::newRow("9600") << 12 << 9600;
        QTest::newRow("14400") << 13 << 14400;
        QTest::newRow("19200") << 14 << 19200;
        QTest::newRow("38400") << 15 << 38400;
        QTest::newRow("57600") << 17 << 57600;
        QTest::newRow("115200") << 19 << 115200;
        QTest::newRow("256000") << 21 << 256000;
    }
    void mapsIndexToSpeed()
    {
        QFETCH(int, index);
        QFETCH(int, bps);
        QCOMPARE(BaudRateToBitsPerSecond(index), bps);
        QCOMPARE(BaudRateFromBitsPerSecond(bps), index);
    }
    void rejectsUnknown()
    {
        // Both indices lie outside the table, 22 being one past the 256000 row. An unknown index
        // gives 0, an unknown speed -1.
        QCOMPARE(BaudRateToBitsPerSecond(-1), 0);
        QCOMPARE(BaudRateToBitsPerSecond(22), 0);
        QCOMPARE(BaudRateFromBitsPerSecond(12345), -1);
    }
};

QTEST_GUILESS_MAIN(TestBaudRate)
#include "tst_baudrate.moc"
