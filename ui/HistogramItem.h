#pragma once

#include <QColor>
#include <QString>

#include <qwt_plot_item.h>
#include <qwt_text.h>

#include "QwtIntervalData.h"

class QPainter;
class QRect;

// Bars over intervals, filled in one colour with bevelled edges, standing
// on a baseline. Neighbouring bars of one item keep a pixel apart.
class HistogramItem : public QwtPlotItem
{
public:
    enum HistogramAttribute {
        Auto = 0,
        // Bars lie along x, growing from the baseline to the right.
        Xfy = 1
    };

    explicit HistogramItem(const QString &title = QString());
    explicit HistogramItem(const QwtText &title);
    ~HistogramItem() override;

    void setData(const QwtIntervalData &data);
    const QwtIntervalData &data() const;

    void setColor(const QColor &color);
    QColor color() const;

    void setBaseline(double reference);
    double baseline() const;

    void setHistogramAttribute(HistogramAttribute attribute, bool on = true);
    bool testHistogramAttribute(HistogramAttribute attribute) const;

    int rtti() const override;
    void draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
              const QRectF &canvasRect) const override;
    QRectF boundingRect() const override;

protected:
    virtual void drawBar(QPainter *painter, Qt::Orientation orientation, const QRect &rect) const;

private:
    void init();

    int m_attributes = 0;
    QwtIntervalData m_data;
    QColor m_color;
    double m_baseline = 0.0;
};
