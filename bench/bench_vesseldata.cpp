// The receive path: one sweep and one report per AIS sentence, over a fleet
// of a few thousand stations.
#include <benchmark/benchmark.h>
#include <QStringList>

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

BENCHMARK_MAIN();
