#pragma once

#include <QtGlobal>

// Thins a stream of progress values to what a progress bar can show: a
// value is due when it has moved at least one hundredth of the maximum past
// the last one reported. The last value of a phase is due unless it went
// out already.
class ProgressThrottle
{
public:
    explicit ProgressThrottle(qint64 maximum);

    // True when `value` is to be reported now; it then counts as reported.
    bool due(qint64 value, bool last = false);

private:
    qint64 m_step;
    qint64 m_last = 0;
    bool m_reported = false;
};
