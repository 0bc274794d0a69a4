#include <QtTest>

#include "PtyPair.h"
#include "XmodemPortChannel.h"
#include "cSerialPort.h"
#include "cXmodem1K.h"

#include <atomic>
#include <functional>

// The XMODEM-1K engine against a peer played by the test on a pseudo-terminal:
// a script of "wait for these bytes from the engine, then send those".
// Every case compares the engine's whole output with the expected transcript.

namespace {
const QByteArray C("C");
const QByteArray ACK("\x06");
const QByteArray NAK("\x15");
const QByteArray EOT("\x04");
const QByteArray CAN("\x18");

enum Fault { Sound, BadCrc, BadComplement, Short };

QByteArray pattern(int length, int seed)
{
    QByteArray data(length, '\0');
    for (int i = 0; i < length; ++i)
        data[i] = char((i * 7 + seed * 31) & 0xFF);
    return data;
}

QByteArray block(int number, const QByteArray &data, Fault fault = Sound)
{
    const unsigned char n = static_cast<unsigned char>(number);
    QByteArray out;
    out += char(data.size() == 128 ? 0x01 : 0x02);
    out += char(n);
    out += char(fault == BadComplement ? n : static_cast<unsigned char>(~n));
    out += data;
    unsigned short crc = cXmodem1K::calculateCrc(reinterpret_cast<const unsigned char *>(data.constData()), data.size(), 0);
    if (fault == BadCrc)
        crc ^= 0x0100;
    out += char(crc >> 8);
    out += char(crc & 0xFF);
    if (fault == Short)
        out.truncate(500);
    return out;
}

// Blocks as the engine sends them: 1024 bytes, the last padded with zeros.
QByteArray sentBlock(int number, const QByteArray &data)
{
    return block(number, data + QByteArray(1024 - data.size(), '\0'));
}

QByteArray times(const QByteArray &bytes, int count)
{
    return bytes.repeated(count);
}

std::vector<int> g_progress;
void recordProgress(int percent)
{
    g_progress.push_back(percent);
}

cXmodem1K::Timing quickTiming()
{
    cXmodem1K::Timing timing;
    timing.firstBlockMs = 500;
    timing.nextBlockMs = 600;
    timing.blockBodyMs = 200;
    timing.startMs = 300;
    timing.answerMs = 100;
    return timing;
}
}

class TestXmodem1K : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Runs `transfer` on its own thread with a port on the slave and plays
    // `script` (pairs of expected output, bytes to send) on the master.
    // Returns everything the engine wrote.
    QByteArray play(const QByteArrayList &script, const std::function<void()> &transfer, PtyPair &pty, bool &ok)
    {
        ok = false;
        std::atomic<bool> portReady{false};
        std::atomic<bool> done{false};
        const QByteArray path = pty.slavePath().toLatin1();
        QScopedPointer<QThread> worker(QThread::create([&] {
            cSerialPort port(path.constData(), BAUD115200);
            XmodemPortChannel::bind(&port);
            portReady = true;
            transfer();
            XmodemPortChannel::bind(nullptr);
            done = true;
        }));
        worker->start();
        struct Joiner {
            QThread *t;
            ~Joiner() { t->wait(); }
        } joiner{worker.data()};

        QByteArray out = pty.readUntil([&](const QByteArray &) { return bool(portReady); }, 5000);
        QByteArray expected;
        for (int i = 0; i + 1 < script.size(); i += 2) {
            expected += script[i];
            out += pty.readUntil([&](const QByteArray &b) { return out.size() + b.size() >= expected.size(); }, 5000);
            if (!out.startsWith(expected)) {
                qWarning("step %d: got %s", i / 2, out.toHex().left(200).constData());
                return out;
            }
            if (!pty.write(script[i + 1]))
                return out;
        }
        out += pty.readUntil([&](const QByteArray &) { return bool(done); }, 30000);
        out += pty.readAvailable();
        ok = done;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    void crcOfTheCheckString()
    {
        const QByteArray digits("123456789");
        const auto *bytes = reinterpret_cast<const unsigned char *>(digits.constData());
        QCOMPARE(cXmodem1K::calculateCrc(bytes, 9, 0), static_cast<unsigned short>(0x31C3));
        QCOMPARE(cXmodem1K::calculateCrc(bytes + 4, 5, cXmodem1K::calculateCrc(bytes, 4, 0)),
                 static_cast<unsigned short>(0x31C3));
        QCOMPARE(cXmodem1K::calculateCrc(bytes, 0, 0x1234), static_cast<unsigned short>(0x1234));
        QCOMPARE(cXmodem1K::calculateCrc(bytes, -3, 0x1234), static_cast<unsigned short>(0x1234));
    }

    void receive_data()
    {
        QTest::addColumn<QByteArrayList>("script");
        QTest::addColumn<int>("announced");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("content");

        const QByteArray d1 = pattern(1024, 1), d2 = pattern(1024, 2), d3 = pattern(1024, 3);
        const QByteArray fill1500 = d2.left(476) + QByteArray(548, '\x1a');
        QTest::newRow("1500 bytes in two blocks")
            << QByteArrayList{C, block(1, d1), ACK, block(2, fill1500), ACK, EOT} << 1500 << ACK << 1500
            << d1 + d2.left(476);
        QTest::newRow("bad CRC is refused and repeated")
            << QByteArrayList{C, block(1, d1, BadCrc), NAK, block(1, d1), ACK, EOT} << 1024 << ACK << 1024 << d1;
        QTest::newRow("short block is refused and repeated")
            << QByteArrayList{C, block(1, d1, Short), NAK, block(1, d1), ACK, EOT} << 1024 << ACK << 1024 << d1;
        QTest::newRow("bad complement cancels")
            << QByteArrayList{C, block(1, d1, BadComplement)} << 1024 << times(CAN, 5) << -1 << QByteArray();
        QTest::newRow("repeated block is acknowledged, written once")
            << QByteArrayList{C, block(1, d1), ACK, block(1, d1), ACK, block(2, d2), ACK, EOT} << 2048 << ACK
            << 2048 << d1 + d2;
        QTest::newRow("numbers wrap from 255 to 0")
            << QByteArrayList{C, block(254, d1), ACK, block(255, d2), ACK, block(255, d2), ACK, block(0, d3), ACK, EOT}
            << 3072 << ACK << 3072 << d1 + d2 + d3;
        QTest::newRow("128-byte blocks from any first number")
            << QByteArrayList{C, block(5, d1.left(128)), ACK, block(6, d2.left(128)), ACK, EOT} << 256 << ACK << 256
            << d1.left(128) + d2.left(128);
        QTest::newRow("out-of-sequence block cancels")
            << QByteArrayList{C, block(1, d1), ACK, block(3, d3)} << 3072 << times(CAN, 5) << -1 << d1;
        QTest::newRow("CAN from the sender fails after the wait")
            << QByteArrayList{C, block(1, d1), ACK, CAN + CAN} << 2048 << QByteArray() << -1 << d1;
        QTest::newRow("stray byte then EOT fails") << QByteArrayList{C, QByteArray("\x55") + EOT} << 1024 << ACK << -1
                                                  << QByteArray();
        QTest::newRow("data beyond the announced size is cut and cancelled")
            << QByteArrayList{C, block(1, d1), ACK, block(2, d2), ACK, block(3, d3)} << 1500 << times(CAN, 5) << 1500
            << d1 + d2.left(476);
        QTest::newRow("silent sender") << QByteArrayList{C, QByteArray()} << 1024 << QByteArray() << 0 << QByteArray();
        QTest::newRow("sender falls silent after a block")
            << QByteArrayList{C, block(1, d1)} << 2048 << ACK << 1024 << d1;
    }
    void receive()
    {
        QFETCH(QByteArrayList, script);
        QFETCH(int, announced);
        QFETCH(QByteArray, tail);
        QFETCH(int, result);
        QFETCH(QByteArray, content);

        PtyPair pty;
        QVERIFY(pty.open());
        const QByteArray file = m_dir.filePath("received.bin").toLocal8Bit();
        int got = -2;
        bool ok = false;
        QByteArray expected;
        for (int i = 0; i < script.size(); i += 2)
            expected += script[i];
        const QByteArray out = play(script, [&] {
            cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
            xmodem.setTiming(quickTiming());
            got = xmodem.receiveFile(file.constData(), announced, nullptr);
        }, pty, ok);
        QVERIFY(ok);
        QCOMPARE(out.toHex(), (expected + tail).toHex());
        QCOMPARE(got, result);
        QFile f(QString::fromLocal8Bit(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }

    void receiveReportsProgress()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        const QByteArray file = m_dir.filePath("progress.bin").toLocal8Bit();
        const QByteArray d1 = pattern(1024, 4);
        g_progress.clear();
        bool ok = false;
        play({C, block(1, d1), ACK, block(2, d1), ACK, EOT}, [&] {
            cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
            xmodem.receiveFile(file.constData(), 1500, recordProgress);
        }, pty, ok);
        QVERIFY(ok);
        QCOMPARE(g_progress, (std::vector<int>{68, 100, 100}));
    }

    void receiveRefusesAFileItCannotCreate()
    {
        cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
        const QByteArray file = m_dir.filePath("no/such/folder/x.bin").toLocal8Bit();
        QCOMPARE(xmodem.receiveFile(file.constData(), 100, nullptr), 0);
        QCOMPARE(xmodem.sendFile(file.constData(), nullptr), 0);
    }

    void send_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArrayList>("script");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("result");

        const QByteArray d1 = pattern(1024, 5), d2 = pattern(1024, 6);
        QTest::newRow("multiple of 1024: one block each, then EOT")
            << d1 + d2 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK, sentBlock(2, d2), ACK} << EOT << 2048;
        QTest::newRow("last block padded with zeros")
            << d1 + d2.left(476)
            << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK, sentBlock(2, d2.left(476)), ACK} << EOT << 1500;
        QTest::newRow("NAK to EOT gets a second EOT")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK + NAK} << EOT + EOT << 1024;
        QTest::newRow("any other answer to EOT gets nothing more")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK + ACK} << EOT << 1024;
        QTest::newRow("bytes before C are ignored")
            << d1 << QByteArrayList{QByteArray(), QByteArray("xyz") + NAK + C, sentBlock(1, d1), ACK} << EOT << 1024;
        QTest::newRow("NAK repeats the block")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), NAK, sentBlock(1, d1), ACK} << EOT << 1024;
        QTest::newRow("CAN from the receiver ends with ten CAN")
            << d1 + d2 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK, sentBlock(2, d2), CAN}
            << times(CAN, 10) << 1024;
        QByteArrayList refused{QByteArray(), C};
        for (int i = 0; i < 10; ++i)
            refused << sentBlock(1, d1) << NAK;
        QTest::newRow("ten refused tries") << d1 << refused << times(CAN, 10) << 0;
        QTest::newRow("ten unanswered tries")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), QByteArray()}
            << times(sentBlock(1, d1), 9) + times(CAN, 10) << 0;
        QTest::newRow("no C from the receiver") << d1 << QByteArrayList{} << times(CAN, 5) << 0;
        QTest::newRow("empty file sends only EOT") << QByteArray() << QByteArrayList{} << EOT << 0;
    }
    void send()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArrayList, script);
        QFETCH(QByteArray, tail);
        QFETCH(int, result);

        const QString name = m_dir.filePath("send.bin");
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        f.close();

        PtyPair pty;
        QVERIFY(pty.open());
        const QByteArray file = name.toLocal8Bit();
        int got = -2;
        bool ok = false;
        QByteArray expected;
        for (int i = 0; i < script.size(); i += 2)
            expected += script[i];
        g_progress.clear();
        const QByteArray out = play(script, [&] {
            cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
            xmodem.setTiming(quickTiming());
            got = xmodem.sendFile(file.constData(), recordProgress);
        }, pty, ok);
        QVERIFY(ok);
        QCOMPARE(out.toHex(), (expected + tail).toHex());
        QCOMPARE(got, result);
        QVERIFY(!g_progress.empty());
        QCOMPARE(g_progress.back(), content.isEmpty() ? 100 : int(qint64(result) * 100 / content.size()));
    }
};

QTEST_GUILESS_MAIN(TestXmodem1K)
#include "tst_xmodem1k.moc"
