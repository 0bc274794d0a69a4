/*
 * Feeds a fake unit's line from a timer. A tick that is not paused works out how many bytes the
 * line rate has allowed since the budget began and sends station sentences until they are used up.
 * The fix group goes first and is charged to the same budget, so the stations get what it leaves.
 * Lines are counted only once the unit has accepted them.
 */
#include "FakeUnitTraffic.h"

#include <QDateTime>
#include <QTimer>

#include "AisFleet.h"
#include "FakeUnit.h"
#include "FakeUnitNmea.h"

namespace {

constexpr int kTickMs = 20;

// Satellites in view: PRN, elevation, azimuth, signal level.
struct Satellite
{
    int prn;
    int elevation;
    int azimuth;
    int snr;
};

const Satellite kGps[] = {{2, 62, 51, 44},  {5, 27, 280, 38}, {7, 14, 130, 31}, {9, 71, 210, 47},
                          {13, 40, 311, 42}, {16, 8, 20, 22},  {20, 33, 95, 36}, {29, 51, 160, 45}};

QByteArray gsv(const char *talker, const Satellite *sats, int count)
{
    QByteArray out;
    // Four satellites fit into one sentence, so the count is rounded up: 8 make (8 + 3) / 4 = 2
    // sentences, 9 would make 3.
    const int sentences = (count + 3) / 4;
    for (int s = 0; s < sentences; ++s) {
        QByteArray body = QByteArray("$") + talker + "GSV," + QByteArray::number(sentences) + ','
            + QByteArray::number(s + 1) + ',' + QByteArray::number(count);
        for (int i = s * 4; i < qMin(count, s * 4 + 4); ++i) {
            body += ',' + QByteArray::number(sats[i].prn).rightJustified(2, '0') + ','
                + QByteArray::number(sats[i].elevation) + ',' + QByteArray::number(sats[i].azimuth) + ','
                + (sats[i].snr ? QByteArray::number(sats[i].snr) : QByteArray());
        }
        out += FakeUnitNmea::frame(body);
    }
    return out;
}

} // namespace

FakeUnitTraffic::FakeUnitTraffic(FakeUnit &unit, int stations, int bytesPerSecond, QObject *parent)
    : QObject(parent),
      m_unit(unit),
      m_fleet(new AisFleet(stations)),
      m_bytesPerSecond(bytesPerSecond),
      m_timer(new QTimer(this))
{
    m_timer->setInterval(kTickMs);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &FakeUnitTraffic::tick);
}

FakeUnitTraffic::~FakeUnitTraffic() = default;

void FakeUnitTraffic::start()
{
    m_clock.start();
    m_budgetStartMs = 0;
    m_budgetBytes = 0;
    // One period in the past, so that the first tick free to send begins with a fix. The byte and
    // sentence totals are not reset and run on over a restart.
    m_lastFixMs = -1000;
    m_timer->start();
}

void FakeUnitTraffic::stop()
{
    m_timer->stop();
}

bool FakeUnitTraffic::sendLine(const QByteArray &line)
{
    if (!m_unit.send(line))
        return false;
    m_bytes += line.size();
    m_budgetBytes += line.size();
    ++m_sentences;
    return true;
}

void FakeUnitTraffic::sendFix()
{
    // Sailing slowly east off the coast, in the middle of the stations.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const double minutesEast = 0.01 * m_fixes++;
    // Degrees and minutes in one number: 400.0 is 4 degrees 0 minutes, and the second fix reads
    // 00400.0100.
    const QByteArray lon = QByteArray::number(400.0 + minutesEast, 'f', 4).rightJustified(10, '0');
    const QByteArray rmc = "$GPRMC," + now.toString(QStringLiteral("hhmmss.00")).toLatin1()
        + ",A,5230.0000,N," + lon + ",E,5.2,87.5," + now.toString(QStringLiteral("ddMMyy")).toLatin1() + ",,,A";
    sendLine(FakeUnitNmea::frame(rmc));
    sendLine(FakeUnitNmea::frame("$GPGSA,A,3,02,05,09,13,20,29,,,,,,,1.8,1.0,1.5"));
    sendLine(gsv("GP", kGps, int(sizeof kGps / sizeof kGps[0])));
}

void FakeUnitTraffic::tick()
{
    const qint64 nowMs = m_clock.elapsed();
    const bool paused = (pauseWhile && pauseWhile()) || m_unit.state() == QLatin1String("module-command");
    // Nothing more while the line has not taken what was sent: nobody has
    // the port open, or the program reads slowly.
    if (paused || !m_unit.isOpen() || m_unit.pendingOutputSize() > 0) {
        // No backlog builds up while the unit is quiet.
        m_budgetStartMs = nowMs;
        m_budgetBytes = 0;
        return;
    }
    if (nowMs - m_lastFixMs >= 1000) {
        // Counted from this tick, not from when the fix was due, so a long pause is followed by
        // one fix and not a burst.
        m_lastFixMs = nowMs;
        sendFix();
    }
    // Without a line rate about ten station messages a second.
    const int rate = m_bytesPerSecond > 0 ? m_bytesPerSecond : 600;
    // At 3840 bytes a second, 20 ms allow 76 bytes. Sentences go out whole and may overshoot; the
    // excess stays in the count and delays the next ones.
    const qint64 allowed = (nowMs - m_budgetStartMs) * rate / 1000;
    while (m_budgetBytes < allowed) {
        for (const QString &s : m_fleet->NextSentences())
            sendLine(s.toLatin1() + "\r\n");
    }
}
