// Sentences per second through cNmeaSentence::set and the field reads that
// the receive handlers do, over a mix of lines as a unit sends them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cNmeaSentence.h"

namespace {

// CheckLines counts on exactly one entry here being refused by set, the CMD line. Another refused
// line makes the run abort, so an edited sentence needs a checksum that still matches its text.
const char* const kLines[] = {
    "$GPRMC,094512.00,A,5321.6802,N,00630.3372,W,0.02,31.66,280511,,,A*71\r\n",
    "$GPGGA,094512.00,5321.6802,N,00630.3372,W,1,08,1.03,61.7,M,55.2,M,,*74\r\n",
    "$GNGSA,A,3,21,05,29,25,12,10,26,02,,,,,1.72,1.03,1.38*1E\r\n",
    "$GPGSV,3,1,11,10,63,137,17,07,61,098,15,05,59,290,20,08,54,157,30*70\r\n",
    "$GPGSV,3,2,11,02,39,223,19,13,28,070,17,26,23,252,,04,14,186,14*79\r\n",
    "$GLGSV,2,1,06,65,32,308,24,71,45,065,31,72,68,168,29,87,14,024,*6A\r\n",
    "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n",
    "!AIVDM,1,1,,B,15M67FC000G?ufbE`FepT@3n00Sa,0*5C\r\n",
    "!AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0*3E\r\n",
    "!AIVDM,2,2,3,B,1@0000000000000,2*55\r\n",
    "!AIVDO,1,1,,,B5NJ;PP005l4ot5Isbl03wsUkP06,0*35\r\n",
    "$PDXV,1,vin,5,12345*5E\r\n",
    "$PDXV,1,appver,6,1.20.3^2C build 7*73\r\n",
    "CMD\r\n", // a network-module reply: no sentence
};

// Holds a pointer into the string literals of kLines, which live as long as the program, so copies
// are cheap and nothing is freed.
struct Line
{
    const char* text;
    int length;
};

// Measures the lengths once, ahead of the timed loops, so that strlen is not part of the result.
// The length includes the closing CR and LF.
std::vector<Line> Lines()
{
    std::vector<Line> lines;
    for (const char* text : kLines)
        lines.push_back({ text, int(std::strlen(text)) });
    return lines;
}

// These are compile-time constants because ReadFields uses them as case labels, which must also
// differ from one another.
constexpr quint32 kRmc = cNmeaSentence::FormatterCode('R', 'M', 'C');
constexpr quint32 kGga = cNmeaSentence::FormatterCode('G', 'G', 'A');
constexpr quint32 kGsa = cNmeaSentence::FormatterCode('G', 'S', 'A');
constexpr quint32 kGsv = cNmeaSentence::FormatterCode('G', 'S', 'V');
constexpr quint32 kVdm = cNmeaSentence::FormatterCode('V', 'D', 'M');
constexpr quint32 kVdo = cNmeaSentence::FormatterCode('V', 'D', 'O');

// Reads the fields a handler of each kind reads; returns something that
// depends on all of them so that nothing is optimised away.
int ReadFields(const cNmeaSentence& s)
{
    char text[81];
    char c = 0;
    int value = 0;
    int sum = 0;
    // Proprietary sentences are taken out before the switch, which sorts the others by their
    // three-letter formatter.
    if (s.GetTalker() == cNmeaSentence::ProprietaryTalker) {
        for (int field = 1; field <= 5; ++field) {
            char part[25];
            if (s.GetField(part, field, int(sizeof part)))
                sum += part[0];
        }
        if (s.GetFieldAsInt(2, value))
            sum += value;
        if (s.GetFieldAsInt(4, value))
            sum += value;
        return sum;
    }
    switch (s.GetFormatter()) {
    case kRmc:
        // Field 1 is the address, so the data starts at 2: in the RMC line field 2 is the time
        // 094512.00, field 3 the status A and field 4 the latitude.
        for (int field : { 2, 4, 6, 8, 9, 10 }) {
            if (s.GetField(text, field, 16))
                sum += text[0];
        }
        for (int field : { 3, 5, 7 }) {
            if (s.GetFieldAsChar(field, c))
                sum += c;
        }
        return sum;
    case kGga:
        for (int field : { 2, 3, 5, 9, 10 }) {
            if (s.GetField(text, field, 16))
                sum += text[0];
        }
        for (int field : { 7, 8 }) {
            if (s.GetFieldAsInt(field, value))
                sum += value;
        }
        return sum;
    case kGsa:
        if (s.GetFieldAsChar(2, c))
            sum += c;
        if (s.GetFieldAsDigit(3, value))
            sum += value;
        // Twelve satellite slots, fields 4 to 15. The sample line fills eight of them, 4 to 11,
        // and leaves the rest empty; the three dilution values follow at 16 to 18.
        for (int field = 4; field <= 15; ++field) {
            if (s.GetFieldAsInt(field, value))
                sum += value;
        }
        for (int field = 16; field <= 18; ++field) {
            if (s.GetField(text, field, 16))
                sum += text[0];
        }
        return sum;
    case kGsv:
        // Three counters at fields 2 to 4, then up to four satellites of four fields each, which
        // ends at 4 + 16 = 20.
        for (int field = 2; field <= 20; ++field) {
            if (s.GetFieldAsInt(field, value))
                sum += value;
        }
        return sum;
    case kVdm:
    case kVdo:
        for (int field = 2; field <= 4; ++field) {
            if (s.GetFieldAsInt(field, value))
                sum += value;
        }
        if (s.GetFieldAsChar(5, c))
            sum += c;
        // The payload is also converted character by character, so for AIS lines the time covers
        // this step as well as the field reads.
        if (s.GetField(text, 6, int(sizeof text))) {
            for (const char* p = text; *p; ++p)
                sum += s.nmeaSixBitCharacterToBinary(*p);
        }
        if (s.GetFieldAsDigit(7, value))
            sum += value;
        return sum;
    // A sentence kind added to kLines without a case here would be timed with no field read at
    // all.
    default:
        return sum;
    }
}

void CheckLines(const std::vector<Line>& lines)
{
    int valid = 0;
    cNmeaSentence s;
    for (const Line& line : lines)
        valid += s.set(line.text, line.length) ? 1 : 0;
    // With 14 lines, 13 must be accepted. Stopping here keeps a parser that rejects sentences
    // early from showing up as a faster one.
    if (valid != int(lines.size()) - 1) {
        std::fprintf(stderr, "bench_nmeasentence: only %d of the sentences are valid\n", valid);
        std::abort();
    }
}

void BM_SetAndReadFields(benchmark::State& state)
{
    const std::vector<Line> lines = Lines();
    CheckLines(lines);
    for (auto _ : state) {
        for (const Line& line : lines) {
            // A new object for each line, so its construction is timed too. The CMD line costs
            // only the refused set, as its fields are not read.
            cNmeaSentence s;
            if (s.set(line.text, line.length))
                benchmark::DoNotOptimize(ReadFields(s));
            benchmark::DoNotOptimize(s);
        }
    }
    // Counts all lines of a round, the refused one included: 14 items per iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_SetAndReadFields);

void BM_SetOnly(benchmark::State& state)
{
    const std::vector<Line> lines = Lines();
    CheckLines(lines);
    // One object serves all lines, unlike in BM_SetAndReadFields, so the gap between the two
    // results is construction plus field reads, not the reads alone.
    cNmeaSentence s;
    for (auto _ : state) {
        for (const Line& line : lines)
            benchmark::DoNotOptimize(s.set(line.text, line.length));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lines.size()));
}
BENCHMARK(BM_SetOnly);

} // namespace

// Expands to main, so it has to stand outside the unnamed namespace. The BENCHMARK lines have
// registered their functions by the time it runs.
BENCHMARK_MAIN();
