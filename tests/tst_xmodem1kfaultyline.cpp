#include <QtTest>

#include "PtyPair.h"
#include "PtyPeer.h"
#include "XmodemLineRelay.h"
#include "XmodemPortChannel.h"
#include "cSerialPort.h"
#include "cXmodem1K.h"

// The XMODEM-1K receiver against lrzsz's sx over a line that fails once in
// the middle of a file: sx runs on the master of one pseudo-terminal, the
// engine has the slave of another as its serial port, and a relay between
// them drops, spoils, repeats or holds up block 6. The engine runs with the
// waits it has in the program, so the stalls are as long as a real line's.
//
// The file is full of the protocol's own control bytes (EOT above all), so
// that the rest of a block that a stall broke in two looks like a header, an
// end of file or a cancel to a receiver that reads it as such.

Q_DECLARE_METATYPE(XmodemLineRelay::Fault)

namespace {
const int kFaultyBlock = 6;

QByteArray controlHeavy(int length)
{
    static const char kControl[] = {0x04, 0x01, 0x04, 0x02, 0x18, 0x04, 0x15, 0x06, 0x00, 0x43, 0x1a, 0x04};
    QByteArray data(length, '\0');
    quint32 x = 4711;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        const quint32 r = x >> 16;
        data[i] = (r & 3) == 0 ? char(r >> 8) : kControl[(r >> 2) % sizeof kControl];
    }
    return data;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
}

class TestXmodem1KFaultyLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable("sx").isEmpty())
            QSKIP("lrzsz (sx) is not installed");
    }

    void receivesWholeFileOverAFaultyLine_data()
    {
        QTest::addColumn<XmodemLineRelay::Fault>("fault");
        QTest::addColumn<int>("blockSize");
        QTest::addColumn<int>("dataOffset");  // where in block 6's data the fault strikes

        QTest::newRow("a byte dropped") << XmodemLineRelay::DropByte << 1024 << 300;
        QTest::newRow("a byte flipped") << XmodemLineRelay::FlipByte << 1024 << 300;
        QTest::newRow("a block repeated") << XmodemLineRelay::RepeatBlock << 1024 << 0;
        QTest::newRow("a stall between blocks") << XmodemLineRelay::StallBefore << 1024 << 0;
        QTest::newRow("a stall inside a block") << XmodemLineRelay::StallInside << 1024 << 400;
        QTest::newRow("a stall inside a 128-byte block") << XmodemLineRelay::StallInside << 128 << 60;
    }
    void receivesWholeFileOverAFaultyLine()
    {
        QFETCH(XmodemLineRelay::Fault, fault);
        QFETCH(int, blockSize);
        QFETCH(int, dataOffset);

        const int size = 10 * blockSize;
        const QByteArray content = controlHeavy(size);
        // A stall that splits the block just before an EOT byte, so that
        // what comes after it starts with one.
        const QByteArray faulty = content.mid((kFaultyBlock - 1) * blockSize, blockSize);
        if (fault == XmodemLineRelay::StallInside) {
            dataOffset = faulty.indexOf('\x04', dataOffset);
            QVERIFY(dataOffset > 0);
        }

        const QString source = m_dir.filePath("source.bin");
        const QString target = m_dir.filePath("target.bin");
        const QString messages = m_dir.filePath("sx.txt");
        QVERIFY(writeFile(source, content));
        QFile::remove(messages);

        PtyPair senderSide;
        PtyPair receiverSide;
        QVERIFY(senderSide.open());
        QVERIFY(receiverSide.open());
        cSerialPort port(receiverSide.slavePath().toLatin1().constData(), BAUD115200);
        QVERIFY(port.isOpen());
        XmodemPortChannel::bind(&port);

        PtyPeer sx(senderSide.masterFd());
        sx.setWorkingDirectory(m_dir.path());
        sx.setStandardInputFile(QProcess::nullDevice());
        sx.setStandardErrorFile(messages);
        QStringList arguments{"--xmodem"};
        if (blockSize == 1024)
            arguments << "--1k";
        sx.start("sx", arguments << "source.bin");
        QVERIFY(sx.waitForStarted(5000));
        QVERIFY(waitForFileText(messages, "receive command now", 5000));

        XmodemLineRelay line(senderSide.slaveFd(), receiverSide.masterFd());
        line.setFault(fault, kFaultyBlock, 3 + dataOffset);
        line.start();

        cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
        const int got = xmodem.receiveFile(target.toLocal8Bit().constData(), size, nullptr);
        XmodemPortChannel::bind(nullptr);
        const bool sxDone = sx.waitForFinished(10000);
        line.stop();

        QVERIFY(line.faultDone());
        QCOMPARE(got, size);
        QCOMPARE(readFile(target), content);
        QVERIFY(sxDone);
        QCOMPARE(sx.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestXmodem1KFaultyLine)
#include "tst_xmodem1kfaultyline.moc"
