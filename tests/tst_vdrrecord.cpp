/*
 * Tests how a binary position record is decoded, checked and written out as an RMC sentence. Each
 * case builds its bytes with vdrRecordBytes, passes them to fromBytes and looks at the result of
 * one step. The time zone is set once before the first test and holds for the whole run, so
 * sentences that used local time would fail.
 */
#include <QtTest>

#include "VdrRecord.h"
#include "VdrRecordBytes.h"

#include <climits>
#include <ctime>

namespace {
const quint32 T = 1588854919; // 2020-05-07 12:35:19 UTC
}

class TestVdrRecord : public QObject
{
    Q_OBJECT
private slots:
    // Ten hours behind UTC: a sentence in local time would show another
    // hour and, near midnight, another date.
    void initTestCase()
    {
        qputenv("TZ", "HST10");
        // The C library may have read the zone already; tzset makes it take up the changed
        // variable.
        tzset();
    }

    void decodesLittleEndian()
    {
        // The byte array is a temporary that is gone after this statement, so the record must hold
        // its own values, not point into the buffer.
        const VdrRecord r = VdrRecord::fromBytes(vdrRecordBytes(T, -28870380, 6910000, 844, 55).constData());
        QCOMPARE(r.time, T);
        // The record also carries the time in two halves: for T the low one is 135 and the high
        // one 24244, as 24244 * 65536 + 135 = 1588854919.
        QCOMPARE(r.timeLow, quint16(T & 0xFFFF));
        QCOMPARE(r.timeHigh, quint16(T >> 16));
        QCOMPARE(r.latitude, qint32(-28870380));
        QCOMPARE(r.longitude, qint32(6910000));
        QCOMPARE(r.course, quint16(844));
        QCOMPARE(r.speed, quint16(55));
    }

    void validity_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<uint>("lastValidTime");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << vdrRecordBytes(T, 1, 1, 0, 0) << 0u << true;
        // Positions are in ten-thousandths of a minute, 600000 to a degree. So 54000000 is 90
        // degrees and 108000000 is 180; the limits themselves are already refused.
        QTest::newRow("latitude limit") << vdrRecordBytes(T, 53999999, 0, 0, 0) << 0u << true;
        QTest::newRow("latitude limit south") << vdrRecordBytes(T, -53999999, 0, 0, 0) << 0u << true;
        QTest::newRow("latitude over") << vdrRecordBytes(T, 54000000, 0, 0, 0) << 0u << false;
        QTest::newRow("latitude over south") << vdrRecordBytes(T, -54000000, 0, 0, 0) << 0u << false;
        QTest::newRow("longitude limit") << vdrRecordBytes(T, 0, -107999999, 0, 0) << 0u << true;
        QTest::newRow("longitude over") << vdrRecordBytes(T, 0, 108000000, 0, 0) << 0u << false;
        // INT_MIN has no positive counterpart in 32 bits, so a limit check that takes the absolute
        // value first could miss it.
        QTest::newRow("most negative latitude") << vdrRecordBytes(T, INT_MIN, 0, 0, 0) << 0u << false;
        QTest::newRow("most negative longitude") << vdrRecordBytes(T, 0, INT_MIN, 0, 0) << 0u << false;
        // Passes 24245 where the high half of T is 24244.
        QTest::newRow("time copies disagree") << vdrRecordBytes(T, 0, 0, 0, 0, (T >> 16) + 1) << 0u << false;
        // Time must be strictly greater than the last valid one, so with 0 as the starting value a
        // record at time 0 is refused too.
        QTest::newRow("time zero first") << vdrRecordBytes(0, 0, 0, 0, 0) << 0u << false;
        QTest::newRow("equal time") << vdrRecordBytes(T, 0, 0, 0, 0) << uint(T) << false;
        QTest::newRow("falling time") << vdrRecordBytes(T, 0, 0, 0, 0) << uint(T + 1) << false;
        QTest::newRow("later time") << vdrRecordBytes(T, 0, 0, 0, 0) << uint(T - 1) << true;
    }
    void validity()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(uint, lastValidTime);
        QFETCH(bool, valid);
        QCOMPARE(VdrRecord::fromBytes(bytes.constData()).isValid(lastValidTime), valid);
    }

    void sentence_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("sentence");
        // 28870380 is 48 * 600000 + 70380, that is 48 degrees and 7.0380 minutes, written
        // 4807.0380. Speed 55 and course 844 are tenths, 5.5 and 84.4.
        QTest::newRow("north east") << vdrRecordBytes(T, 28870380, 6910000, 844, 55)
                                    << QByteArray("$GPRMC,123519,A,4807.0380,N,01131.0000,E,5.5,84.4,070520,,,A*47\n");
        // The sign must come from the whole value: degrees are 0 here, yet -1 is south. A plain
        // zero counts as east.
        QTest::newRow("just south, zero longitude")
            << vdrRecordBytes(T, -1, 0, 0, 0)
            << QByteArray("$GPRMC,123519,A,0000.0001,S,00000.0000,E,0.0,0.0,070520,,,A*61\n");
        QTest::newRow("minutes padded and at their top")
            << vdrRecordBytes(T, 7 * 600000 + 599999, -(11 * 600000 + 99999), 3599, 65535)
            << QByteArray("$GPRMC,123519,A,0759.9999,N,01109.9999,W,6553.5,359.9,070520,,,A*5B\n");
        // In the zone set above this moment is 14:00 on 31 December 2020, so local time would
        // change both the hour and the date.
        QTest::newRow("midnight of a new year in UTC")
            << vdrRecordBytes(1609459200, 600000, 600000, 10, 1)
            << QByteArray("$GPRMC,000000,A,0100.0000,N,00100.0000,E,0.1,1.0,010121,,,A*73\n");
    }
    void sentence()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, sentence);
        QCOMPARE(VdrRecord::fromBytes(bytes.constData()).rmcSentence(), sentence);
    }
};

// No window system is needed here, so a core application is enough.
QTEST_GUILESS_MAIN(TestVdrRecord)
#include "tst_vdrrecord.moc"
