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

// The bytes step by 7 and the seed shifts the start by 31, both modulo 256, so seed 1 begins 31,
// 38, 45. Seeds 1 to 256 all start differently, which lets a lost, doubled or swapped block show
// up in the file comparison.
QByteArray pattern(int length, int seed)
{
    QByteArray data(length, '\0');
    for (int i = 0; i < length; ++i)
        data[i] = char((i * 7 + seed * 31) & 0xFF);
    return data;
}

// A full block is 3 header bytes, the data and 2 CRC bytes: 1029 bytes for 1024 of data. The CRC
// covers the data alone and goes out high byte first.
QByteArray block(int number, const QByteArray &data, Fault fault = Sound)
{
    // The cast wraps the number, so block 256 is sent as 0.
    const unsigned char n = static_cast<unsigned char>(number);
    QByteArray out;
    out += char(data.size() == 128 ? 0x01 : 0x02);
    out += char(n);
    // Sending n itself is a certain fault, because a byte never equals its own complement.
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

// The callback is a plain function with no object to write to, so the reports collect here. The
// worker thread fills it; tests clear it before play() and read it after the join, so it needs no
// lock.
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
    timing.silenceNakMs = 150;
    timing.brokenBlockSilenceMs = 100;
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
            // Set after the bind and before the transfer, so the script cannot start without a
            // bound port.
            portReady = true;
            transfer();
            XmodemPortChannel::bind(nullptr);
            done = true;
        }));
        worker->start();
        // Declared after the worker, so it is destroyed first: every return, early ones included,
        // waits for the thread before the QThread is deleted and before the locals captured by
        // reference go away. After a failed step that wait lasts until the engine ends by itself.
        struct Joiner {
            QThread *t;
            ~Joiner() { t->wait(); }
        } joiner{worker.data()};

        // The engine may already have written its first bytes when this wait ends, so they are
        // kept in the transcript.
        QByteArray out = pty.readUntil([&](const QByteArray &) { return bool(portReady); }, 5000);
        QByteArray expected;
        // Entries are taken in pairs and `expected` grows with each step, so the whole transcript
        // so far is compared again, not just the newest piece. An empty expected entry is met at
        // once, which lets the peer speak first.
        for (int i = 0; i + 1 < script.size(); i += 2) {
            expected += script[i];
            // The predicate sees only the bytes of this call, hence the sum with what `out`
            // already holds.
            out += pty.readUntil([&](const QByteArray &b) { return out.size() + b.size() >= expected.size(); }, 5000);
            if (!out.startsWith(expected)) {
                qWarning("step %d: got %s", i / 2, out.toHex().left(200).constData());
                return out;
            }
            if (!pty.write(script[i + 1]))
                return out;
        }
        // What follows the last reply is gathered until the transfer ends; the extra read picks up
        // bytes that were still in the pty when `done` was set.
        out += pty.readUntil([&](const QByteArray &) { return bool(done); }, 30000);
        out += pty.readAvailable();
        // Tells that the worker finished in time, not that the transfer succeeded; the tests judge
        // that by the engine's return value.
        ok = done;
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
    }

    // 0x31C3 is the well-known check value of this CRC for "123456789". Feeding the result for the
    // first 4 bytes in as the start value for the other 5 must give the same, and a zero or
    // negative length must hand the start value back unchanged.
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
        QTest::addColumn<bool>("naksAfter");  // the tail may be followed by NAKs for a silent sender
        QTest::addColumn<int>("result");
        QTest::addColumn<QByteArray>("content");  // the file kept; none at all after a failure

        const QByteArray d1 = pattern(1024, 1), d2 = pattern(1024, 2), d3 = pattern(1024, 3);
        const QByteArray fill1500 = d2.left(476) + QByteArray(548, '\x1a');
        const QByteArray none;
        QTest::newRow("1500 bytes in two blocks")
            << QByteArrayList{C, block(1, d1), ACK, block(2, fill1500), ACK, EOT} << 1500 << ACK << false << 1500
            << d1 + d2.left(476);
        QTest::newRow("bad CRC is refused and repeated")
            << QByteArrayList{C, block(1, d1, BadCrc), NAK, block(1, d1), ACK, EOT} << 1024 << ACK << false << 1024
            << d1;
        QTest::newRow("short block is refused and repeated")
            << QByteArrayList{C, block(1, d1, Short), NAK, block(1, d1), ACK, EOT} << 1024 << ACK << false << 1024
            << d1;
        // A line that stalls inside a block delivers its rest after the NAK;
        // an EOT at the start of that rest is not the end of the file.
        QByteArray eotInside = d2;
        eotInside[497] = '\x04';
        const QByteArray broken = block(2, eotInside);
        QTest::newRow("rest of a block broken by a stall is thrown away")
            << QByteArrayList{C, block(1, d1), ACK, broken.left(500), NAK, broken.mid(500), NAK, broken, ACK, EOT}
            << 2048 << ACK << false << 2048 << d1 + eotInside;
        QTest::newRow("bytes behind a spoilt block are thrown away before the NAK")
            << QByteArrayList{C, block(1, d1), ACK, block(2, d2, BadCrc) + EOT + QByteArray("\x02\x01junk"), NAK,
                              block(2, d2), ACK, EOT}
            << 2048 << ACK << false << 2048 << d1 + d2;
        QTest::newRow("a lone EOT after a refused block ends the file")
            << QByteArrayList{C, block(1, d1), ACK, block(2, d2, Short), NAK, EOT} << 1024 << ACK << false << 1024
            << d1;
        QTest::newRow("bad complement cancels")
            << QByteArrayList{C, block(1, d1, BadComplement)} << 1024 << times(CAN, 5) << false << -1 << none;
        QTest::newRow("repeated block is acknowledged, written once")
            << QByteArrayList{C, block(1, d1), ACK, block(1, d1), ACK, block(2, d2), ACK, EOT} << 2048 << ACK
            << false << 2048 << d1 + d2;
        QByteArrayList wrap{C};
        QByteArray wrapped;
        for (int n = 1; n <= 256; ++n) {
            const QByteArray data = pattern(128, n);
            wrap << block(n, data) << ACK;
            wrapped += data;
            if (n == 255)
                wrap << block(255, data) << ACK;  // our ACK was lost
        }
        wrap << EOT;
        QTest::newRow("numbers wrap from 255 to 0, a repeated 255 written once")
            << wrap << 256 * 128 << ACK << false << 256 * 128 << wrapped;
        QTest::newRow("128-byte blocks")
            << QByteArrayList{C, block(1, d1.left(128)), ACK, block(2, d2.left(128)), ACK, EOT} << 256 << ACK
            << false << 256 << d1.left(128) + d2.left(128);
        // An attempt that starts in the middle of the sender's file must not
        // write the file's tail at its start.
        QTest::newRow("a first block other than 1 cancels")
            << QByteArrayList{C, block(5, d1)} << 2048 << times(CAN, 5) << false << -1 << none;
        QTest::newRow("block 0 first cancels")
            << QByteArrayList{C, block(0, d1)} << 2048 << times(CAN, 5) << false << -1 << none;
        QTest::newRow("out-of-sequence block cancels")
            << QByteArrayList{C, block(1, d1), ACK, block(3, d3)} << 3072 << times(CAN, 5) << false << -1 << none;
        QTest::newRow("CAN from the sender fails after the wait")
            << QByteArrayList{C, block(1, d1), ACK, CAN + CAN} << 2048 << QByteArray() << true << -1 << none;
        QTest::newRow("stray byte then EOT fails")
            << QByteArrayList{C, QByteArray("\x55") + EOT} << 1024 << ACK << false << -1 << none;
        QTest::newRow("data beyond the announced size is cut and cancelled")
            << QByteArrayList{C, block(1, d1), ACK, block(2, d2), ACK, block(3, d3)} << 1500 << times(CAN, 5)
            << false << 1500 << d1 + d2.left(476);
        QTest::newRow("silent sender") << QByteArrayList{C, QByteArray()} << 1024 << QByteArray() << false << 0
                                       << none;
        // A file that stops short is a failure, not a short success.
        QTest::newRow("sender falls silent after a block")
            << QByteArrayList{C, block(1, d1)} << 2048 << ACK << true << -1 << none;
        QTest::newRow("EOT before the announced size")
            << QByteArrayList{C, block(1, d1), ACK, EOT} << 2048 << ACK << false << -1 << none;
    }
    void receive()
    {
        QFETCH(QByteArrayList, script);
        QFETCH(int, announced);
        QFETCH(QByteArray, tail);
        QFETCH(bool, naksAfter);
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
        QByteArray rest = out.mid(expected.size() + tail.size());
        if (naksAfter)
            rest.replace(NAK, QByteArray());
        QCOMPARE(out.left(expected.size() + tail.size()).toHex(), (expected + tail).toHex());
        QCOMPARE(rest.toHex(), QByteArray());
        QCOMPARE(got, result);
        QFile f(QString::fromLocal8Bit(file));
        QCOMPARE(f.exists(), result > 0);
        if (result > 0) {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), content);
        }
    }

    // A block lost on the line: the receiver's NAK after a silence makes the
    // sender send it again, and the file arrives whole.
    void silenceIsAnsweredWithNak()
    {
        PtyPair pty;
        QVERIFY(pty.open());
        const QByteArray file = m_dir.filePath("nak.bin").toLocal8Bit();
        const QByteArray d1 = pattern(1024, 5), d2 = pattern(1024, 6);
        int got = -2;
        bool ok = false;
        const QByteArray out = play({C, block(1, d1), ACK + NAK, block(2, d2), ACK, EOT}, [&] {
            cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
            // Only the silence wait is shortened; the others keep their defaults, so the engine
            // does not give up while the script waits for the NAK.
            cXmodem1K::Timing timing;
            timing.silenceNakMs = 100;
            xmodem.setTiming(timing);
            got = xmodem.receiveFile(file.constData(), 2048, nullptr);
        }, pty, ok);
        QVERIFY(ok);
        QCOMPARE(got, 2048);
        QFile f(QString::fromLocal8Bit(file));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), d1 + d2);
        // One ACK for block 2 and one for the EOT.
        QVERIFY(out.endsWith(ACK + ACK));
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
        // 1024 * 100 / 1500 is 68; the second block counts only up to the announced size, so it
        // gives 100 rather than 136, and a third report repeats 100.
        QCOMPARE(g_progress, (std::vector<int>{68, 100, 100}));
    }

    // The parent folder does not exist, so the file can be neither created nor read. No pty is
    // opened; both directions must return 0.
    void receiveRefusesAFileItCannotCreate()
    {
        cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
        const QByteArray file = m_dir.filePath("no/such/folder/x.bin").toLocal8Bit();
        QCOMPARE(xmodem.receiveFile(file.constData(), 100, nullptr), 0);
        QCOMPARE(xmodem.sendFile(file.constData(), nullptr), 0);
    }

    void send_data()
    {
        // In these scripts the first expected entry is empty, because the receiver opens the
        // transfer with C.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArrayList>("script");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("result");

        const QByteArray d1 = pattern(1024, 5), d2 = pattern(1024, 6);
        QTest::newRow("multiple of 1024: one block each, then EOT")
            << d1 + d2 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK, sentBlock(2, d2), ACK} << EOT << 2048;
        // The result counts the 1500 bytes of the file, not the 548 zeros that fill its last
        // block.
        QTest::newRow("last block padded with zeros")
            << d1 + d2.left(476)
            << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK, sentBlock(2, d2.left(476)), ACK} << EOT << 1500;
        // Both answers go out in one write: the ACK is for the block, the NAK for the EOT that
        // follows.
        QTest::newRow("NAK to EOT gets a second EOT")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK + NAK} << EOT + EOT << 1024;
        QTest::newRow("any other answer to EOT gets nothing more")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK + ACK} << EOT << 1024;
        QTest::newRow("bytes before C are ignored")
            << d1 << QByteArrayList{QByteArray(), QByteArray("xyz") + NAK + C, sentBlock(1, d1), ACK} << EOT << 1024;
        QTest::newRow("NAK repeats the block")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), NAK, sentBlock(1, d1), ACK} << EOT << 1024;
        // Only the acknowledged first block counts, hence 1024.
        QTest::newRow("CAN from the receiver ends with ten CAN")
            << d1 + d2 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), ACK, sentBlock(2, d2), CAN}
            << times(CAN, 10) << 1024;
        QByteArrayList refused{QByteArray(), C};
        for (int i = 0; i < 10; ++i)
            refused << sentBlock(1, d1) << NAK;
        QTest::newRow("ten refused tries") << d1 << refused << times(CAN, 10) << 0;
        // The script matches the first try and then sends nothing; the tail holds the other nine.
        QTest::newRow("ten unanswered tries")
            << d1 << QByteArrayList{QByteArray(), C, sentBlock(1, d1), QByteArray()}
            << times(sentBlock(1, d1), 9) + times(CAN, 10) << 0;
        QTest::newRow("no C from the receiver") << d1 << QByteArrayList{} << times(CAN, 5) << 0;
        // The script is empty, so the EOT must come without a C. The result 0 is the same as for a
        // failure; only the progress of 100 tells them apart.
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
        // Rows reuse the name, so truncating keeps a longer earlier content from trailing behind.
        // The close below flushes the data before the engine opens the file by name.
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
        // The last report must match the acknowledged share, even after a failure: 1024 of 2048
        // gives 50. The empty file is handled apart, which also avoids a division by zero.
        QCOMPARE(g_progress.back(), content.isEmpty() ? 100 : int(qint64(result) * 100 / content.size()));
    }
};

QTEST_GUILESS_MAIN(TestXmodem1K)
#include "tst_xmodem1k.moc"
