// AIS messages per second through the decoder into the vessel data, with the
// traffic of a busy channel: a few thousand distinct stations sending
// position reports 1, 3 and 18 and static data 5 and 24.

#include <benchmark/benchmark.h>

#include <QBitArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include "AisDecode.h"
#include "AisFleet.h"
#include "VesselData.h"
#include "cNmeaSentence.h"

namespace {

const int trafficLength = 20000;

struct Traffic {
    QVector<QList<int>> values;  // six-bit values of each message
    QVector<QString> payloads;   // the same messages as payload text
};

const Traffic& FleetTraffic(int stations)
{
    static QHash<int, Traffic> cache;
    auto it = cache.find(stations);
    if (it != cache.end())
        return *it;
    AisFleet fleet(stations);
    Traffic traffic;
    for (int i = 0; i < trafficLength; ++i) {
        const AisEncoder message = fleet.NextMessage();
        traffic.values.append(message.SixBitValues());
        traffic.payloads.append(message.Payload());
    }
    return *cache.insert(stations, traffic);
}

// Decoding only: the six-bit values are ready.
void BM_DecodeFleet(benchmark::State& state)
{
    const Traffic& traffic = FleetTraffic(int(state.range(0)));
    AisDecode decoder;
    VesselData vessels;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(decoder.Decode(traffic.values[i], &vessels, 'A', false));
        if (++i == traffic.values.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["stations"] = vessels.GetOtherVesselCount();
}
BENCHMARK(BM_DecodeFleet)->Arg(300)->Arg(3000)->Arg(10000);

// From the assembled payload text, as the sentence handlers call it: each
// character converted, then decoded.
void BM_DecodeFleetFromPayload(benchmark::State& state)
{
    const Traffic& traffic = FleetTraffic(int(state.range(0)));
    const cNmeaSentence codec;
    AisDecode decoder;
    VesselData vessels;
    QList<int> values;
    int i = 0;
    for (auto _ : state) {
        const QString& payload = traffic.payloads[i];
        values.clear();
        values.reserve(payload.size());
        for (QChar c : payload)
            values.append(codec.nmeaSixBitCharacterToBinary(c.toLatin1()));
        benchmark::DoNotOptimize(decoder.Decode(values, &vessels, 'B', false));
        if (++i == traffic.payloads.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DecodeFleetFromPayload)->Arg(3000);

// The bit string alone, for a 168-bit position report.
void BM_ConvertToBitArray(benchmark::State& state)
{
    const QList<int> values = AisEncoder::ClassAPosition(1, 235012345, 123, 600000, 30000000, 900).SixBitValues();
    AisDecode decoder;
    for (auto _ : state)
        delete decoder.ConvertToBitArray(values);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertToBitArray);

}  // namespace

BENCHMARK_MAIN();
