#pragma once

#include <QtGlobal>

// Measures the time since it was (re)started on MonotonicClock. It has the
// operations of QElapsedTimer that the data records need, so readers use it
// the same way, but tests can drive it through MonotonicClock's test time.
class MonotonicTimer
{
public:
    MonotonicTimer() = default;

    void start();
    // Restarts and returns the milliseconds that had passed (0 when invalid).
    qint64 restart();
    void invalidate();
    bool isValid() const;
    // Milliseconds since the last start; 0 for a timer never started.
    qint64 elapsed() const;
    bool hasExpired(qint64 timeoutMs) const;
    // The clock reading at the last start.
    qint64 msecsSinceReference() const;

private:
    static const qint64 kInvalid;
    qint64 startMs = kInvalid;
};
