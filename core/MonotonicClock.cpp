/*
 * Reads the steady clock unless a test time is set, in which case a flag and a value shared by all
 * threads take its place.
 */
#include "MonotonicClock.h"

#include <atomic>
#include <chrono>

namespace {
// Read from any thread (the voyage-data worker included), so atomics.
std::atomic<bool> testTimeSet{false};
std::atomic<qint64> testTimeMs{0};
}

qint64 MonotonicClock::NowMs()
{
    if (testTimeSet.load(std::memory_order_acquire))
        return testTimeMs.load(std::memory_order_relaxed);
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void MonotonicClock::SetTestTime(qint64 ms)
{
    // The value goes in before the flag: the release store pairs with the acquire load in NowMs(),
    // so a thread that sees the flag set here also sees this time.
    testTimeMs.store(ms, std::memory_order_relaxed);
    testTimeSet.store(true, std::memory_order_release);
}

void MonotonicClock::AdvanceTestTime(qint64 ms)
{
    if (!testTimeSet.load(std::memory_order_acquire))
        SetTestTime(NowMs());
    testTimeMs.fetch_add(ms, std::memory_order_relaxed);
}

void MonotonicClock::ClearTestTime()
{
    testTimeSet.store(false, std::memory_order_release);
}

bool MonotonicClock::HasTestTime()
{
    return testTimeSet.load(std::memory_order_acquire);
}
