#include <QtTest>

#include "PtyPair.h"
#include "PtyPeer.h"
#include "XmodemPortChannel.h"
#include "cSerialPort.h"
#include "cXmodem1K.h"

// The XMODEM-1K engine against an independent implementation of the
// protocol (lrzsz's sx and rx), which runs with its standard input and output
// on the master of a pseudo-terminal while the engine has the slave as its
// serial port.
//
// Where the two differ:
// - sx fills the last block with 0x1A; the engine cuts what it writes at the
//   announced size, so the fill never reaches the file.
// - sx may finish a file with 128-byte blocks; the engine takes both sizes.
// - The engine always sends 1024-byte blocks and fills the last one with 0x00;
//   rx, knowing no size, keeps the fill, so its file is the original followed
//   by zeros up to a multiple of 1024.
// - The engine does not wait for the ACK to its EOT.
// - On a busy machine rx can lose bytes that arrive right after its ACK (it
//   does so with sx as the sender too). A block lost so is repeated after the
//   engine's 2 s answer wait, which is why the file sent here is kept small;
//   an EOT lost so is not repeated, since the engine sends it once.

namespace {
QByteArray pattern(int length)
{
    QByteArray data(length, '\0');
    quint32 x = 12345;
    for (int i = 0; i < length; ++i) {
        x = x * 1103515245u + 12345u;
        data[i] = char(x >> 24);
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

class TestXmodem1KInterop : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable("sx").isEmpty() || QStandardPaths::findExecutable("rx").isEmpty())
            QSKIP("lrzsz (sx, rx) is not installed");
    }

    void receivesFromSx_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("tiny") << 10;
        QTest::newRow("1500 bytes") << 1500;
        QTest::newRow("multiple of 1024") << 4096;
        QTest::newRow("about 1 MB") << 1000003;
    }
    void receivesFromSx()
    {
        QFETCH(int, size);
        const QByteArray content = pattern(size);
        const QString source = m_dir.filePath("source.bin");
        const QString target = m_dir.filePath("target.bin");
        const QString messages = m_dir.filePath("sx.txt");
        QVERIFY(writeFile(source, content));
        QFile::remove(messages);

        PtyPair pty;
        QVERIFY(pty.open());
        cSerialPort port(pty.slavePath().toLatin1().constData(), BAUD115200);
        QVERIFY(port.isOpen());
        XmodemPortChannel::bind(&port);

        PtyPeer sx(pty.masterFd());
        sx.setWorkingDirectory(m_dir.path());
        sx.setStandardInputFile(QProcess::nullDevice());
        sx.setStandardErrorFile(messages);
        sx.start("sx", {"--xmodem", "--1k", "source.bin"});
        QVERIFY(sx.waitForStarted(5000));
        // sx discards what came before it is ready, so the 'C' must follow.
        QVERIFY(waitForFileText(messages, "receive command now", 5000));

        cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
        QElapsedTimer timer;
        timer.start();
        const int got = xmodem.receiveFile(target.toLocal8Bit().constData(), size, nullptr);
        const qint64 ms = timer.elapsed();
        XmodemPortChannel::bind(nullptr);
        QVERIFY(sx.waitForFinished(10000));
        QCOMPARE(sx.exitCode(), 0);
        QCOMPARE(got, size);
        QCOMPARE(readFile(target), content);
        if (size > 100000) {
            // A pty has no line rate, so this is only the engine's own speed;
            // bench_xmodem_paced measures it against a paced line.
            qInfo("received %d bytes from sx in %lld ms", size, ms);
        }
    }

    void sendsToRx_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("tiny") << 10;
        QTest::newRow("1500 bytes") << 1500;
        QTest::newRow("multiple of 1024") << 4096;
        QTest::newRow("about 20 kB") << 20003;
    }
    void sendsToRx()
    {
        QFETCH(int, size);
        const QByteArray content = pattern(size);
        const QString source = m_dir.filePath("outgoing.bin");
        const QString received = m_dir.filePath("incoming.bin");
        QVERIFY(writeFile(source, content));
        QFile::remove(received);

        // A run in which rx lost the EOT (every block acknowledged, rx still
        // waiting) is repeated.
        bool finished = false;
        for (int run = 0; run < 3 && !finished; ++run) {
            QFile::remove(received);
            PtyPair pty;
            QVERIFY(pty.open());
            cSerialPort port(pty.slavePath().toLatin1().constData(), BAUD115200);
            QVERIFY(port.isOpen());
            XmodemPortChannel::bind(&port);

            PtyPeer rx(pty.masterFd());
            rx.setWorkingDirectory(m_dir.path());
            rx.setStandardInputFile(QProcess::nullDevice());
            rx.setStandardErrorFile(m_dir.filePath("rx.txt"));
            rx.start("rx", {"-c", "incoming.bin"});
            QVERIFY(rx.waitForStarted(5000));

            cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
            const int sent = xmodem.sendFile(source.toLocal8Bit().constData(), nullptr);
            XmodemPortChannel::bind(nullptr);
            QCOMPARE(sent, size);
            finished = rx.waitForFinished(5000);
            if (finished)
                QCOMPARE(rx.exitCode(), 0);
            else
                qInfo("rx missed the end of the file; again");
        }
        QVERIFY(finished);
        const QByteArray got = readFile(received);
        const int padded = (size + 1023) / 1024 * 1024;
        QCOMPARE(got.size(), padded);
        QCOMPARE(got.left(size), content);
        QCOMPARE(got.mid(size), QByteArray(padded - size, '\0'));
    }
};

QTEST_GUILESS_MAIN(TestXmodem1KInterop)
#include "tst_xmodem1kinterop.moc"
