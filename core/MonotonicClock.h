#pragma once

#include <QtGlobal>

// The one clock for ages and time-outs (pending requests, report ages).
// It counts milliseconds from an arbitrary start and only ever runs forward,
// so midnight, a change of the computer's clock or of its time zone cannot
// make anything expire early or late. Tests can stop it and move it by hand.
class MonotonicClock
{
public:
    // Milliseconds since an arbitrary fixed point; the test time while one is set.
    static qint64 NowMs();

    // From now on NowMs() returns ms until AdvanceTestTime, SetTestTime or
    // ClearTestTime is called.
    static void SetTestTime(qint64 ms);
    // Moves a test time forward (or back, for a negative step); sets a test
    // time first when none is set.
    static void AdvanceTestTime(qint64 ms);
    // Back to the system's monotonic clock.
    static void ClearTestTime();
    static bool HasTestTime();

private:
    MonotonicClock() = delete;
};
