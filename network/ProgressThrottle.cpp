/*
 * Filters progress values against the last one let through; the first is due whatever its value.
 */
#include "ProgressThrottle.h"

// A maximum of 250 gives a step of 2, one of 50 still 1.
ProgressThrottle::ProgressThrottle(qint64 maximum)
    : m_step(qMax<qint64>(1, maximum / 100))
{
}

bool ProgressThrottle::due(qint64 value, bool last)
{
    if (m_reported && (last ? value == m_last : qAbs(value - m_last) < m_step))
        return false;
    m_last = value;
    m_reported = true;
    return true;
}
