/*
 * Exercises cSerialPort over a pseudo-terminal: the port holds the slave end and the test plays
 * the device at the master end. Before each test function or data row, init() makes a fresh
 * terminal and opens the port on it at 115200; cleanup() takes both down again. Most tests write
 * at one end, read at the other, and compare bytes, return values and elapsed time. Where bytes
 * must arrive during a blocking read, a helper thread writes them, and it has to be joined before
 * the terminal goes away.
 */
#include <QtTest>

#include "PtyPair.h"
#include "cSerialPort.h"

#include <thread>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {
// Bytes towards the port from another thread after a pause, while the test
// thread sits in a blocking read.
std::thread writeLater(int masterFd, QByteArray bytes, int delayMs)
{
    // Captures by value, so the thread keeps its own descriptor and bytes. The caller must join
    // the returned thread before it goes out of scope, since destroying a joinable std::thread
    // ends the program.
    return std::thread([=] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const ssize_t n = ::write(masterFd, bytes.constData(), size_t(bytes.size()));
        Q_UNUSED(n);
    });
}
}

class TestSerialPort : public QObject
{
    Q_OBJECT

    PtyPair *m_pty = nullptr;
    cSerialPort *m_port = nullptr;

    QByteArray portName() const { return m_pty->slavePath().toLatin1(); }

private slots:
    void init()
    {
        m_pty = new PtyPair;
        QVERIFY(m_pty->open());
        m_port = new cSerialPort(portName().constData(), BAUD115200);
        QVERIFY(m_port->isOpen());
    }
    void cleanup()
    {
        // The port goes first, while the terminal it has open still exists.
        delete m_port;
        delete m_pty;
        m_port = nullptr;
        m_pty = nullptr;
    }

    void opensAtTheGivenRateAndWorksDespiteRefusedDtr()
    {
        // The pseudo-terminal refuses DTR; reads and writes must still work.
        QCOMPARE(m_pty->slaveSpeed(), 115200);
        // 0xff is the telling byte: passed through a signed char it would come back as -1, the
        // same as a failed read. The expected 255 pins the unsigned conversion.
        QVERIFY(m_pty->write(QByteArray("\xff", 1)));
        QCOMPARE(m_port->read(1000), 255);
        QCOMPARE(m_port->write('Z'), 1);
        QCOMPARE(m_pty->readUntil([](const QByteArray &b) { return !b.isEmpty(); }, 1000), QByteArray("Z"));
    }

    void failedOpenLeavesThePortUsable()
    {
        // Gives up the fixture's hold on the terminal, so that the local port can open the same
        // path further down.
        m_port->close();
        cSerialPort port;
        QVERIFY(!port.open("/dev/no-such-port-here", BAUD38400));
        QVERIFY(!port.open(nullptr, BAUD38400));
        QVERIFY(!port.isOpen());
        char buf[4];
        QVERIFY(port.read(buf, 4, 100) < 0);
        QCOMPARE(port.read(100), -1);
        // A write on a closed port still reports the full count, so a caller cannot take the
        // return value as proof of delivery.
        QCOMPARE(port.write("abc", 3), 3);
        QVERIFY(port.open(portName().constData(), BAUD9600));
        // 9600 differs from the 115200 set in init(), so a match shows that this open set the
        // rate.
        QCOMPARE(m_pty->slaveSpeed(), 9600);
        QVERIFY(m_pty->write("q"));
        QCOMPARE(port.read(1000), int('q'));
    }

    // How long a read with nothing arriving waits, by its timeout.
    void readWaitsWholeTenths_data()
    {
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<bool>("negative");
        QTest::newRow("non-blocking") << -1 << 0 << 50 << true;
        QTest::newRow("below a tenth") << 60 << 0 << 50 << false;
        QTest::newRow("one tenth") << 100 << 90 << 400 << false;
        // 290 ms holds two whole tenths, so the wait is about 200 ms. The upper bound of 280 fails
        // a read that waits the full 290 or rounds up to 300.
        QTest::newRow("rounded down") << 290 << 190 << 280 << false;
        QTest::newRow("right after a long one") << 100 << 90 << 400 << false;
    }
    void readWaitsWholeTenths()
    {
        QFETCH(int, timeoutMs);
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        QFETCH(bool, negative);
        // Matched by the text of the row's name: rename the row and this step is silently skipped.
        // The 300 ms read before the measured one shows that its longer timeout is not carried
        // over.
        if (QByteArray(QTest::currentDataTag()) == "right after a long one")
            QCOMPARE(m_port->read(300), -1);
        char buf[8];
        QElapsedTimer timer;
        timer.start();
        const int n = m_port->read(buf, 8, timeoutMs);
        const qint64 took = timer.elapsed();
        QVERIFY2(took >= minMs && took <= maxMs, qPrintable(QString::number(took)));
        // With nothing received, the buffer read tells two cases apart: a negative result for the
        // non-blocking timeout of -1, and 0 for a wait that ran out or rounded down to nothing.
        if (negative)
            QVERIFY(n < 0);
        else
            QCOMPARE(n, 0);
    }

    void readOfOneByteTimesOut()
    {
        QElapsedTimer timer;
        timer.start();
        // The single-byte read reports a timeout as -1, because 0 is a valid byte value.
        QCOMPARE(m_port->read(200), -1);
        QVERIFY(timer.elapsed() >= 180);
    }

    void readWaitsForTheWholeCount()
    {
        QVERIFY(m_pty->write("abc"));
        // Three bytes are there at once and two follow after 150 ms, so the read has to keep
        // waiting to reach 3 + 2 = 5.
        std::thread later = writeLater(m_pty->masterFd(), "de", 150);
        char buf[8] = {};
        const int n = m_port->read(buf, 5, 1000);
        // Joined before the checks: a failing QCOMPARE returns from the function and would destroy
        // a thread that is still joinable.
        later.join();
        QCOMPARE(n, 5);
        QCOMPARE(QByteArray(buf, 5), QByteArray("abcde"));
    }

    void readReturnsWhatCameByTheTimeout()
    {
        QVERIFY(m_pty->write("abc"));
        char buf[8] = {};
        QCOMPARE(m_port->read(buf, 5, 200), 3);
        QCOMPARE(QByteArray(buf, 3), QByteArray("abc"));
        QVERIFY(m_pty->write("xy"));
        // The read with -1 does not wait, so the bytes need time to cross the terminal first.
        QTest::qWait(50);
        QCOMPARE(m_port->read(buf, 5, -1), 2);
        QCOMPARE(QByteArray(buf, 2), QByteArray("xy"));
    }

    void readline_data()
    {
        QTest::addColumn<QByteArray>("sent");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("rest");
        QTest::newRow("keeps the line feed") << QByteArray("ok\r\nnext") << QByteArray("ok\r\n") << QByteArray("next");
        QTest::newRow("ends at silence") << QByteArray("> ") << QByteArray("> ") << QByteArray();
        // The size is given because the literal holds a NUL. The line stops at "ab", yet "cd" and
        // the line feed are consumed too, which is why the rest is empty.
        QTest::newRow("cut at NUL") << QByteArray("ab\0cd\n", 6) << QByteArray("ab") << QByteArray();
        QTest::newRow("nothing") << QByteArray() << QByteArray() << QByteArray();
    }
    void readline()
    {
        QFETCH(QByteArray, sent);
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, rest);
        QVERIFY(m_pty->write(sent));
        // Old content shows that readline replaces the buffer, even when nothing arrives.
        QByteArray got("old");
        QCOMPARE(m_port->readline(got, 200), line.size());
        QCOMPARE(got, line);
        char buf[16] = {};
        const int n = m_port->read(buf, 16, 100);
        QCOMPARE(QByteArray(buf, qMax(n, 0)), rest);
    }

    void readlineOfAnEndlessStreamEnds()
    {
        std::atomic<bool> stop{false};
        const int fd = m_pty->masterFd();
        std::thread flood([&] {
            const QByteArray chunk(64, 'x');
            // Sends no line feed, so readline cannot end at one, nor at silence while the flood
            // lasts. The thread uses stop and fd by reference and must be joined while they are in
            // scope.
            while (!stop) {
                if (::write(fd, chunk.constData(), size_t(chunk.size())) < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        QByteArray line;
        const int n = m_port->readline(line, 1000);
        stop = true;
        flood.join();
        QVERIFY(n > 0);
        QVERIFY(!line.contains('\n'));
    }

    void writes()
    {
        QCOMPARE(m_port->writeline(QByteArray()), 0);
        QCOMPARE(m_port->writeline("exit\r\n"), 6);
        QCOMPARE(m_port->write("\x01\x02\x00\x03", 4), 4);
        const QByteArray want("exit\r\n\x01\x02\x00\x03", 10);
        // Bytes can arrive in pieces, so reading goes on until all 6 + 4 = 10 are there; the
        // comparison then also catches any surplus.
        QCOMPARE(m_pty->readUntil([&](const QByteArray &b) { return b.size() >= want.size(); }, 2000), want);
    }

    // A unit that stops taking bytes holds a line write for about a second
    // in all, not for a second on every byte.
    void stalledLineWriteEndsWithinOneBound()
    {
        QVERIFY(::tcflow(m_pty->slaveFd(), TCOOFF) == 0);
        const QByteArray line(100, 'x');
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(m_port->writeline(line), line.size());
        const qint64 elapsed = timer.elapsed();
        // Output is resumed before the time is judged, so a failed time check does not leave the
        // terminal stopped.
        QVERIFY(::tcflow(m_pty->slaveFd(), TCOON) == 0);
        // One second for each of the 100 bytes would take 100 s; the limit of 4 s leaves room only
        // for a single bound on the whole line.
        QVERIFY2(elapsed >= 900 && elapsed < 4000, qPrintable(QString::number(elapsed)));
    }

    void flushInputDropsWhatCameBefore()
    {
        QVERIFY(m_pty->write("stale bytes"));
        // Lets the stale bytes reach the port's input queue; any that arrived after the flush
        // would be read in place of 'N'.
        QTest::qWait(50);
        m_port->flushInput();
        QVERIFY(m_pty->write("N"));
        QCOMPARE(m_port->read(1000), int('N'));
    }

    void reopenWhileOpen()
    {
        QVERIFY(m_port->open(portName().constData(), BAUD38400));
        QCOMPARE(m_pty->slaveSpeed(), 38400);
        QVERIFY(m_pty->write("r"));
        QCOMPARE(m_port->read(1000), int('r'));
        m_port->close();
        QVERIFY(!m_port->isOpen());
        QCOMPARE(m_port->read(100), -1);
    }

    void unpluggedPortIsClosed()
    {
        // Holds the terminal's number until the port has let go of its lock
        // file, so a test running beside this one cannot be given the number
        // while the lock still stands.
        const int keeper = ::open(portName().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(keeper >= 0);
        struct Keeper {
            int fd;
            cSerialPort *port;
            // Runs on each way out of the test, including a failed check. The port is closed
            // before the descriptor that keeps the terminal's number taken.
            ~Keeper() { port->close(); ::close(fd); }
        } keep{keeper, m_port};
        m_pty->hangUp();
        char buf[4];
        QElapsedTimer timer;
        timer.start();
        QVERIFY(m_port->read(buf, 4, 1000) < 0);
        QVERIFY(!m_port->isOpen());
        QCOMPARE(m_port->read(1000), -1);
        // Each read was allowed 1000 ms, so a total under 900 shows that neither waited for its
        // timeout.
        QVERIFY(timer.elapsed() < 900);
    }
};

QTEST_GUILESS_MAIN(TestSerialPort)
#include "tst_serialport.moc"
