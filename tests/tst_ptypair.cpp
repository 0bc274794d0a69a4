#include <QtTest>
#include <QSerialPort>
#include "PtyPair.h"

// The test equipment itself: a real serial port object opened on the slave
// must see what the master writes, and the master what the port writes.
class TestPtyPair : public QObject
{
    Q_OBJECT
private slots:
    void carriesBytesBothWaysAndReportsSpeed()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        QSerialPort port(pty.slavePath());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QVERIFY(port.setBaudRate(115200));
        QCOMPARE(pty.slaveSpeed(), 115200);

        static const char raw[] = "$GPTXT,01,01,02,hello*00\r\n\xff\x01";
        const QByteArray toProgram(raw, int(sizeof raw) - 1);
        QVERIFY(pty.write(toProgram));
        QByteArray got;
        QTRY_VERIFY_WITH_TIMEOUT((got += port.readAll(), got.size() >= toProgram.size()), 2000);
        QCOMPARE(got, toProgram);

        port.write("abc\r\n");
        QVERIFY(port.waitForBytesWritten(1000));
        QCOMPARE(pty.readLines(1, 2000), QByteArray("abc\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestPtyPair)
#include "tst_ptypair.moc"
