// The receive path: one sweep and one report per AIS sentence, over a fleet
// of a few thousand stations.
#include <benchmark/benchmark.h>
#include <QStringList>

#include "MonotonicClock.h"
#include "VesselData.h"

namespace {
QStringList Fleet(int count)
{
    QStringList mmsis;
    for (int i = 0; i < count; ++i)
        mmsis << QString("%1").arg(200000000 + i * 37, 9, 10, QChar('0'));
    return mmsis;
}
}

static void BM_PositionReport(benchmark::State& state)
{
    const QStringList mmsis = Fleet(int(state.range(0)));
    VesselData data;
    for (const QString& mmsi : mmsis)
        data.SetOtherVessel(mmsi, VesselData::VesselClassA, 10.0, 90.0, 50.0, -1.0, 'A');
    int next = 0;
    for (auto _ : state) {
        data.ClearOutdatedVessels();
        data.SetOtherVessel(mmsis.at(next), VesselData::VesselClassA, 10.0, 90.0, 50.0, -1.0, 'A');
        next = (next + 1) % mmsis.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionReport)->Arg(100)->Arg(3000)->Arg(20000);

static void BM_StaticReport(benchmark::State& state)
{
    const QStringList mmsis = Fleet(int(state.range(0)));
    VesselData data;
    for (const QString& mmsi : mmsis)
        data.SetOtherVessel(mmsi, VesselData::VesselClassB, 10.0, 90.0, 50.0, -1.0, 'B');
    int next = 0;
    const QString name("NORTHERN STAR");
    for (auto _ : state) {
        data.ClearOutdatedVessels();
        data.SetOtherVesselName(mmsis.at(next), name);
        next = (next + 1) % mmsis.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StaticReport)->Arg(3000);

// A feed of distinct MMSIs: the list fills to its bound and then drops its
// stalest stations; the time per sentence must not grow with the list.
static void BM_DistinctStations(benchmark::State& state)
{
    VesselData data;
    const int prefill = int(state.range(0));
    for (int i = 0; i < prefill; ++i)
        data.SetOtherVessel(QString::number(100000000 + i), VesselData::VesselClassA, 1, 2, 50, -1, 'A');
    int next = prefill;
    for (auto _ : state) {
        data.ClearOutdatedVessels();
        data.SetOtherVessel(QString::number(100000000 + next++), VesselData::VesselClassA, 1, 2, 50, -1, 'A');
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["stations"] = data.GetOtherVesselCount();
}
BENCHMARK(BM_DistinctStations)->Arg(0)->Arg(2500)->Arg(VesselData::MaxStations);

// Stations going out of date one after another while the list is full:
// each sentence pays for what expires, not for what is kept.
static void BM_TrickleExpiry(benchmark::State& state)
{
    const int count = int(state.range(0));
    MonotonicClock::SetTestTime(1000000);
    VesselData data;
    for (int i = 0; i < count; ++i) {
        MonotonicClock::AdvanceTestTime(1);
        data.SetOtherVessel(QString::number(100000000 + i), VesselData::VesselClassA, 1, 2, 50, -1, 'A');
    }
    MonotonicClock::AdvanceTestTime(qint64(VesselData::OutdatedSeconds) * 1000 - count);
    int next = count;
    for (auto _ : state) {
        MonotonicClock::AdvanceTestTime(1);
        data.ClearOutdatedVessels();
        data.SetOtherVessel(QString::number(100000000 + next++), VesselData::VesselClassA, 1, 2, 50, -1, 'A');
    }
    MonotonicClock::ClearTestTime();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TrickleExpiry)->Arg(100)->Arg(1000)->Arg(VesselData::MaxStations);

BENCHMARK_MAIN();
