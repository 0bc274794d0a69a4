// The serial-data view taking received lines at its trimming limit: the
// display already holds as much text as it keeps, so every line appended
// also costs its share of trimming. The argument is how many lines the
// session has already shown beyond the limit; the time per line must not
// depend on it.
//
// The event loop runs after every burst of lines, as it does between reads
// of the port. The second argument: 1 when the view is on show (offscreen),
// so that painting is part of the cost; 0 for a tab in the background.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QStringList>
#include <QTextDocument>
#include <QPlainTextEdit>

#include "SerialTab.h"
#include "cNmeaSentence.h"

namespace {

constexpr int kBurst = 16;

// A unit's typical mix: GNSS sentences and AIS messages, CR LF ended.
QStringList TrafficLines()
{
    QStringList lines;
    lines << cNmeaSentence::Framed("$GPRMC,120304.00,A,5130.5012,N,00005.1234,W,0.1,123.4,010124,,,A");
    lines << cNmeaSentence::Framed("$GPGGA,120304.00,5130.5012,N,00005.1234,W,1,09,0.9,12.3,M,47.1,M,,");
    lines << cNmeaSentence::Framed("$GNGSA,A,3,01,03,06,09,12,17,19,23,,,,,1.6,0.9,1.3,1");
    lines << cNmeaSentence::Framed("$GPGSV,3,1,11,01,45,123,40,03,30,045,38,06,12,300,31,09,60,200,44");
    lines << QStringLiteral("!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n");
    lines << QStringLiteral("!AIVDM,1,1,,B,B3u?etP00>BcJ@5cWNCQ3wP5oP06,0*6B\r\n");
    lines << cNmeaSentence::Framed("$GPVTG,123.4,T,,M,0.1,N,0.2,K,A");
    return lines;
}

int DisplayedCharacters(SerialTab &tab)
{
    return tab.findChild<QPlainTextEdit *>(QStringLiteral("textEditReceived"))->document()->characterCount() - 1;
}

// Appends `count` lines in bursts, letting the event loop run after each.
void Feed(SerialTab &tab, const QStringList &lines, qint64 count, int &next)
{
    for (qint64 i = 0; i < count; ++i) {
        tab.OnDataReceived(lines.at(next));
        next = (next + 1) % lines.size();
        if (i % kBurst == kBurst - 1)
            QCoreApplication::processEvents();
    }
}

} // namespace

static void BM_SerialTabAppendAtLimit(benchmark::State &state)
{
    const QStringList lines = TrafficLines();
    SerialTab tab;
    tab.show();
    QCoreApplication::processEvents();
    if (state.range(1) == 0)
        tab.hide();
    int next = 0;
    // Up to the first trim, then the session's lines beyond it.
    for (int shown = 0; DisplayedCharacters(tab) >= shown;) {
        shown = DisplayedCharacters(tab);
        Feed(tab, lines, kBurst, next);
    }
    Feed(tab, lines, state.range(0), next);

    qint64 appended = 0;
    for (auto _ : state) {
        Feed(tab, lines, kBurst, next);
        appended += kBurst;
    }
    state.SetItemsProcessed(appended);
    state.counters["us_per_line"] = benchmark::Counter(
        double(appended), benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
    state.counters["displayed_chars"] = DisplayedCharacters(tab);
}
BENCHMARK(BM_SerialTabAppendAtLimit)
    ->ArgNames({"beyond", "shown"})
    ->ArgsProduct({{0, 20000, 100000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
