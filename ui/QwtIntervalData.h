#pragma once

#include <QRectF>
#include <QVector>

#include <qwt_interval.h>

// The intervals and values of a bar series: bar i spans interval(i) along
// the axis it stands on and reaches value(i).
class QwtIntervalData
{
public:
    QwtIntervalData();
    QwtIntervalData(const QVector<QwtInterval> &intervals, const QVector<double> &values);

    void setData(const QVector<QwtInterval> &intervals, const QVector<double> &values);

    // The smaller of the two lengths: a value without an interval, or an
    // interval without a value, is no bar.
    int size() const;
    const QwtInterval &interval(int i) const;
    double value(int i) const;

    // Over the bars with a valid interval: the intervals' extent as x and
    // the values' as y. Without one, the invalid rectangle (1, 1, -2, -2).
    QRectF boundingRect() const;

private:
    QVector<QwtInterval> m_intervals;
    QVector<double> m_values;
};
