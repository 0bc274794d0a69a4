// The whole receive path: lines as a unit sends them (GNSS sentences, AIS
// messages, replies of its shell) through the engine's dispatch into the
// data objects, once fed in-process to the engine's receive slot and once
// as bytes through a pseudo-terminal, the real serial link and its line
// assembly.
//
// Besides lines per second each benchmark reports what that means for a
// unit at 115200 baud: the line rate of the mix at that speed, and the CPU
// time spent per second of such traffic.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <ctime>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "AisEncoder.h"
#include "PtyPair.h"
#include "SerialController.h"
#include "cNmeaSentence.h"

namespace {
constexpr double kBytesPerSecondAt115200 = 115200.0 / 10.0;  // 8N1: ten bits a byte

// One second of a GNSS receiver's output, as a unit passes it on.
QStringList GnssSecond(int second)
{
    const QString time = QString("%1%2%3.00")
                             .arg(12, 2, 10, QChar('0'))
                             .arg((second / 60) % 60, 2, 10, QChar('0'))
                             .arg(second % 60, 2, 10, QChar('0'));
    QStringList lines;
    lines << cNmeaSentence::Framed("$GPRMC," + time + ",A,5130.5012,N,00005.1234,W,0.1,123.4,010124,,,A");
    lines << cNmeaSentence::Framed("$GPGGA," + time + ",5130.5012,N,00005.1234,W,1,09,0.9,12.3,M,47.1,M,,");
    lines << cNmeaSentence::Framed("$GNGSA,A,3,01,03,06,09,12,17,19,23,,,,,1.6,0.9,1.3,1");
    lines << cNmeaSentence::Framed("$GNGSA,A,3,65,66,72,81,,,,,,,,,1.6,0.9,1.3,2");
    lines << cNmeaSentence::Framed("$GPGSV,3,1,11,01,45,123,40,03,30,045,38,06,12,300,31,09,60,200,44");
    lines << cNmeaSentence::Framed("$GPGSV,3,2,11,12,05,010,22,17,70,090,45,19,25,250,36,23,40,330,41");
    lines << cNmeaSentence::Framed("$GPGSV,3,3,11,25,08,150,,31,15,200,29,32,03,100,");
    lines << cNmeaSentence::Framed("$GLGSV,2,1,06,65,50,100,39,66,20,160,33,72,35,280,37,81,10,020,27");
    lines << cNmeaSentence::Framed("$GLGSV,2,2,06,82,65,210,42,88,02,330,");
    lines << cNmeaSentence::Framed("$GPVTG,123.4,T,,M,0.1,N,0.2,K,A");
    return lines;
}

// Other stations in a busy harbour: position reports of class A and B,
// now and then their static data.
QStringList AisSecond(int second)
{
    QStringList lines;
    for (int i = 0; i < 8; ++i) {
        const quint32 mmsi = 235000000 + quint32((second * 8 + i) % 400) * 17;
        const int lon = -3000 + (i * 131) % 6000;
        const int lat = 3090000 + (i * 577) % 9000;
        const AisEncoder message = (i % 3 == 2) ? AisEncoder::ClassBPosition(mmsi, 52, lon, lat, 1800)
                                                : AisEncoder::ClassAPosition(1, mmsi, 123, lon, lat, 2710);
        for (const QString& s : message.Sentences("AIVDM", i % 2 ? 'B' : 'A'))
            lines << s + "\r\n";
    }
    if (second % 6 == 0) {
        const quint32 mmsi = 235000000 + quint32(second % 400) * 17;
        for (const QString& s : AisEncoder::ClassAStatic(mmsi, "MABC123", "NORTHERN STAR", 70, "PORTSMOUTH")
                                    .Sentences("AIVDM", 'A', second % 10))
            lines << s + "\r\n";
    }
    if (second % 10 == 0) {
        for (const QString& s : AisEncoder::ClassBPosition(232001234, 3, -3060, 3090300, 900).Sentences("AIVDO", 0))
            lines << s + "\r\n";
    }
    return lines;
}

// The diagnostics view's polling: a request and the unit's answer.
struct ShellPoll {
    void (AisController::*request)();
    const char* echo;
    const char* value;
};
const ShellPoll kPolls[] = {
    {&AisController::GetLEDs, "get_leds", "5"},
    {&AisController::GetVoltsOk, "vok", "1"},
    {&AisController::GetVSWR, "vswr", "13"},
    {&AisController::GetMsg24Rate, "getmsg24ti", "360"},
};

QString ShellReply(const ShellPoll& poll, quint32 sequence)
{
    return cNmeaSentence::Framed(QString("$PDXV,255,%1,%2,%3").arg(poll.echo).arg(sequence).arg(poll.value));
}

// A minute of traffic, without the shell replies (they depend on the
// requests made while it plays).
QStringList UnitMinute()
{
    QStringList lines;
    for (int second = 0; second < 60; ++second)
        lines << GnssSecond(second) << AisSecond(second);
    return lines;
}

double AverageLineBytes(const QStringList& lines, int shellRepliesPerSecond)
{
    qint64 bytes = 0;
    for (const QString& line : lines)
        bytes += line.size();
    const int replyBytes = ShellReply(kPolls[0], 12345).size();
    const int seconds = 60;
    const qint64 total = bytes + qint64(replyBytes) * shellRepliesPerSecond * seconds;
    return double(total) / double(lines.size() + shellRepliesPerSecond * seconds);
}

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

long ResidentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

void ReportLineRate(benchmark::State& state, qint64 lines, double cpuSeconds, double averageLineBytes,
                    long rssBefore)
{
    const double linesAt115200 = kBytesPerSecondAt115200 / averageLineBytes;
    const double cpuPerLine = lines > 0 ? cpuSeconds / double(lines) : 0.0;
    state.SetItemsProcessed(lines);
    state.counters["avg_line_bytes"] = averageLineBytes;
    state.counters["lines_per_s_at_115200"] = linesAt115200;
    state.counters["cpu_us_per_line"] = cpuPerLine * 1e6;
    // CPU time per second of a line kept full at 115200 baud, in milliseconds.
    state.counters["cpu_ms_per_line_second"] = cpuPerLine * linesAt115200 * 1e3;
    state.counters["times_line_rate"] = cpuPerLine > 0 ? 1.0 / (cpuPerLine * linesAt115200) : 0.0;
    state.counters["rss_growth_kib"] = double(ResidentKiB() - rssBefore);
}
}  // namespace

// Lines handed to the engine's receive slot, as the link emits them. Each
// shell reply follows its request, which the engine composes and queues
// (towards a link that has no port open).
static void BM_EngineDispatch(benchmark::State& state)
{
    const QStringList minute = UnitMinute();
    const int repliesPerSecond = int(sizeof kPolls / sizeof kPolls[0]);
    SerialController link;
    AisController engine;
    engine.OnSerialOpened(&link);
    AisControllerTestAccess::SetDeviceKind(engine, AisController::Tarvel);

    quint32 sequence = 0;
    qint64 lines = 0;
    int next = 0;
    const long rssBefore = ResidentKiB();
    const double cpuBefore = ProcessCpuSeconds();
    for (auto _ : state) {
        engine.OnReceived(minute.at(next));
        ++lines;
        if (++next % 20 == 0) {
            // Four polls a second against the unit's ~20 lines of the mix.
            const ShellPoll& poll = kPolls[(next / 20) % repliesPerSecond];
            (engine.*poll.request)();
            engine.OnReceived(ShellReply(poll, sequence++));
            ++lines;
        }
        if (next == minute.size())
            next = 0;
    }
    ReportLineRate(state, lines, ProcessCpuSeconds() - cpuBefore, AverageLineBytes(minute, repliesPerSecond),
                   rssBefore);
    state.counters["pending_left"] = AisControllerTestAccess::PendingCount(engine);
    engine.OnSerialClosed(&link);
}
BENCHMARK(BM_EngineDispatch);
BENCHMARK(BM_EngineDispatch)->Iterations(10000000)->Name("BM_EngineDispatch/long_run");

// Bytes into a pseudo-terminal, read by the real serial link, assembled
// into lines and dispatched by the engine: a minute of traffic a round.
static void BM_LinkReceivePath(benchmark::State& state)
{
    PtyPair pty;
    if (!pty.open()) {
        state.SkipWithError("no pseudo-terminal");
        return;
    }
    SerialController link;
    if (!link.Open(pty.slavePath(), SerialController::BAUD115200)) {
        state.SkipWithError("cannot open the link");
        return;
    }
    AisController engine;
    engine.OnSerialOpened(&link);
    AisControllerTestAccess::SetDeviceKind(engine, AisController::Tarvel);
    qint64 received = 0;
    QObject::connect(&link, &SerialController::Received, [&received](const QString&) { ++received; });

    const QStringList minute = UnitMinute();
    const int repliesPerSecond = int(sizeof kPolls / sizeof kPolls[0]);
    quint32 sequence = 0;
    qint64 lines = 0;
    const long rssBefore = ResidentKiB();
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QByteArray bytes;
        int count = 0;
        for (int i = 0; i < minute.size(); ++i) {
            bytes += minute.at(i).toLatin1();
            ++count;
            if (i % 20 == 19) {
                const ShellPoll& poll = kPolls[(i / 20) % repliesPerSecond];
                (engine.*poll.request)();
                bytes += ShellReply(poll, sequence++).toLatin1();
                ++count;
            }
        }
        QCoreApplication::processEvents();
        pty.readAvailable();   // the requests the engine wrote
        const qint64 target = received + count;
        const double cpuBefore = ProcessCpuSeconds();
        state.ResumeTiming();

        pty.write(bytes);
        while (received < target)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);

        state.PauseTiming();
        cpuSeconds += ProcessCpuSeconds() - cpuBefore;
        lines += count;
        state.ResumeTiming();
    }
    ReportLineRate(state, lines, cpuSeconds, AverageLineBytes(minute, repliesPerSecond), rssBefore);
    state.counters["pending_left"] = AisControllerTestAccess::PendingCount(engine);
    engine.OnSerialClosed(&link);
    link.Close();
}
BENCHMARK(BM_LinkReceivePath)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
