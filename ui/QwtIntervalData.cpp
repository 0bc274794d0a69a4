/*
 * Holds the bars of a series as two parallel arrays and works out the rectangle they cover.
 * setData replaces both arrays together, and size bounds the index that interval and value accept.
 */
#include "QwtIntervalData.h"

#include <QtGlobal>

QwtIntervalData::QwtIntervalData() = default;

QwtIntervalData::QwtIntervalData(const QVector<QwtInterval> &intervals, const QVector<double> &values)
    : m_intervals(intervals), m_values(values)
{
}

void QwtIntervalData::setData(const QVector<QwtInterval> &intervals, const QVector<double> &values)
{
    m_intervals = intervals;
    m_values = values;
}

int QwtIntervalData::size() const
{
    return qMin(m_intervals.size(), m_values.size());
}

const QwtInterval &QwtIntervalData::interval(int i) const
{
    return m_intervals[i];
}

double QwtIntervalData::value(int i) const
{
    return m_values[i];
}

// Intervals [0, 1] and [1, 3] with values 5 and 2 give x 0, y 2, width 3 and height 3.
QRectF QwtIntervalData::boundingRect() const
{
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    bool any = false;
    const int count = size();
    for (int i = 0; i < count; ++i) {
        const QwtInterval &range = m_intervals[i];
        if (!range.isValid())
            continue;
        const double y = m_values[i];
        // The first valid bar sets the four limits, so the zeros above never widen the rectangle.
        if (!any) {
            minX = range.minValue();
            maxX = range.maxValue();
            minY = maxY = y;
            any = true;
            continue;
        }
        minX = qMin(minX, range.minValue());
        maxX = qMax(maxX, range.maxValue());
        minY = qMin(minY, y);
        maxY = qMax(maxY, y);
    }
    if (!any)
        return QRectF(1.0, 1.0, -2.0, -2.0);
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}
