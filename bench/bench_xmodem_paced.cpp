// XMODEM-1K receive on a line paced like a real one: the sender side of a
// pseudo-terminal writes no faster than a 115200-baud line (11,520 bytes a
// second at ten bits a byte), so the figure is the share of the line rate
// that reaches the file. The framing alone allows 1024 / 1029 = 99.5 %.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include "PtyPair.h"
#include "XmodemPortChannel.h"
#include "cSerialPort.h"
#include "cXmodem1K.h"

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {
const double kLineBytesPerSecond = 11520.0;
using Clock = std::chrono::steady_clock;

// Reads one byte from the master, waiting at most `ms`; -1 when none came.
int readByte(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) <= 0)
        return -1;
    unsigned char b = 0;
    return ::read(fd, &b, 1) == 1 ? b : -1;
}

// A sender that keeps to the line rate: every byte leaves no earlier than
// its place in a stream of 11,520 bytes a second since the first.
class PacedSender
{
public:
    explicit PacedSender(int fd) : m_fd(fd) {}

    void write(const QByteArray &bytes)
    {
        const int chunk = 16;
        for (int i = 0; i < bytes.size(); i += chunk) {
            const int n = qMin(chunk, bytes.size() - i);
            if (m_sent == 0)
                m_start = Clock::now();
            std::this_thread::sleep_until(m_start + std::chrono::microseconds(qint64(m_sent * 1e6 / kLineBytesPerSecond)));
            if (::write(m_fd, bytes.constData() + i, size_t(n)) != n)
                return;
            m_sent += n;
        }
    }
    // The line keeps its pace while the sender waits for an answer.
    void idle() { m_sent = qint64((Clock::now() - m_start).count() * 1e-9 * kLineBytesPerSecond); }

private:
    int m_fd;
    qint64 m_sent = 0;
    Clock::time_point m_start;
};

QByteArray block(int number, const QByteArray &data)
{
    const unsigned char n = static_cast<unsigned char>(number);
    QByteArray out;
    out += char(0x02);
    out += char(n);
    out += char(static_cast<unsigned char>(~n));
    out += data;
    const unsigned short crc = cXmodem1K::calculateCrc(reinterpret_cast<const unsigned char *>(data.constData()), data.size(), 0);
    out += char(crc >> 8);
    out += char(crc & 0xFF);
    return out;
}

bool sendFile(int fd, const QByteArray &content)
{
    if (readByte(fd, 5000) != 'C')
        return false;
    PacedSender line(fd);
    int number = 1;
    for (int offset = 0; offset < content.size(); offset += 1024, ++number) {
        QByteArray data = content.mid(offset, 1024);
        data += QByteArray(1024 - data.size(), '\x1a');
        for (int tries = 0;; ++tries) {
            line.write(block(number, data));
            const int answer = readByte(fd, 5000);
            line.idle();
            if (answer == 0x06)
                break;
            if (tries >= 10)
                return false;
        }
    }
    line.write(QByteArray(1, '\x04'));
    return readByte(fd, 5000) == 0x06;
}
}

static void BM_XmodemReceiveOnPacedLine(benchmark::State& state)
{
    const int size = int(state.range(0));
    QByteArray content(size, '\0');
    for (int i = 0; i < size; ++i)
        content[i] = char((i * 7 + 3) & 0xFF);
    QTemporaryDir dir;
    const QByteArray target = dir.filePath("received.bin").toLocal8Bit();
    double fraction = 0;
    for (auto _ : state) {
        PtyPair pty;
        if (!pty.open()) {
            state.SkipWithError("no pseudo-terminal");
            return;
        }
        cSerialPort port(pty.slavePath().toLatin1().constData(), BAUD115200);
        XmodemPortChannel::bind(&port);
        std::atomic<bool> sent{false};
        std::thread sender([&] { sent = sendFile(pty.masterFd(), content); });
        cXmodem1K xmodem(XmodemPortChannel::read, XmodemPortChannel::write);
        const auto start = Clock::now();
        const int got = xmodem.receiveFile(target.constData(), size, nullptr);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        sender.join();
        XmodemPortChannel::bind(nullptr);
        state.SetIterationTime(seconds);
        if (got != size || !sent) {
            state.SkipWithError("transfer failed");
            return;
        }
        fraction = size / seconds / kLineBytesPerSecond;
    }
    state.counters["line_fraction"] = fraction;
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_XmodemReceiveOnPacedLine)->Arg(64 * 1024)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
