// Lines per second through RedactSecrets, which the serial link runs on every
// received line before it is shown or logged, over a mix of lines as a unit
// sends them; and the cost when secrets are registered.

#include <benchmark/benchmark.h>

#include <QString>
#include <QStringList>

#include "Redaction.h"

namespace {

const char *const kLines[] = {
    "$GPRMC,094512.00,A,5321.6802,N,00630.3372,W,0.02,31.66,280511,,,A*71\r\n",
    "$GPGGA,094512.00,5321.6802,N,00630.3372,W,1,08,1.03,61.7,M,55.2,M,,*74\r\n",
    "$GPGSV,3,1,11,10,63,137,17,07,61,098,15,05,59,290,20,08,54,157,30*70\r\n",
    "!AIVDM,1,1,,A,13u?etPv2;0n:dDPwUM1U1Cb069D,0*24\r\n",
    "!AIVDM,2,1,3,B,55P5TL01VIaAL@7WKO@mBplU@<PDhh000000001S;AJ::4A80?4i@E53,0*3E\r\n",
    "$PDXV,255,vin,5,12345*5E\r\n",
    "$PDXV,0,2,0x12345678,1,deepsleep,7*1C\r\n",
    "CMD\r\n",
};

QStringList Lines()
{
    QStringList lines;
    for (const char *text : kLines)
        lines << QString::fromLatin1(text);
    return lines;
}

void RunMix(benchmark::State &state)
{
    const QStringList lines = Lines();
    qint64 count = 0;
    int sum = 0;
    for (auto _ : state) {
        for (const QString &line : lines)
            sum += RedactSecrets(line).size();
        count += lines.size();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(count);
}

void BM_RedactMix(benchmark::State &state)
{
    ForgetAllSecrets();
    RunMix(state);
}
BENCHMARK(BM_RedactMix);

void BM_RedactMixWithRegisteredSecrets(benchmark::State &state)
{
    ForgetAllSecrets();
    RegisterSecret(QStringLiteral("harbour-light-42"));
    RegisterSecret(QStringLiteral("Sea,Gull*pass"));
    RunMix(state);
    ForgetAllSecrets();
}
BENCHMARK(BM_RedactMixWithRegisteredSecrets);

} // namespace

BENCHMARK_MAIN();
