/*
 * Stores one clock reading at the start and subtracts it from later ones.
 */
#include "MonotonicTimer.h"

#include <limits>

#include "MonotonicClock.h"

// The lowest value marks a stopped timer because 0 and negative numbers can be real readings under
// a test time.
const qint64 MonotonicTimer::kInvalid = std::numeric_limits<qint64>::min();

void MonotonicTimer::start()
{
    startMs = MonotonicClock::NowMs();
}

qint64 MonotonicTimer::restart()
{
    const qint64 now = MonotonicClock::NowMs();
    const qint64 passed = isValid() ? now - startMs : 0;
    startMs = now;
    return passed;
}

void MonotonicTimer::invalidate()
{
    startMs = kInvalid;
}

bool MonotonicTimer::isValid() const
{
    return startMs != kInvalid;
}

qint64 MonotonicTimer::elapsed() const
{
    return isValid() ? MonotonicClock::NowMs() - startMs : 0;
}

bool MonotonicTimer::hasExpired(qint64 timeoutMs) const
{
    // At exactly timeoutMs the timer has not expired yet, and a negative timeout never expires.
    return timeoutMs >= 0 && elapsed() > timeoutMs;
}

qint64 MonotonicTimer::msecsSinceReference() const
{
    return startMs;
}
