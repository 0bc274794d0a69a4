#include "HistogramItem.h"

#include <QPainter>
#include <QPen>
#include <QRect>

#include <qwt_painter.h>
#include <qwt_scale_map.h>

namespace {

// Scale values to whole pixels, as the bars' edges and gaps are counted.
int pixel(const QwtScaleMap &map, double value)
{
    return qRound(map.transform(value));
}

// Both values lie on the same side of the baseline pixel, neither on it.
bool sameSide(int a, int b, int base)
{
    return (a < base && b < base) || (a > base && b > base);
}

} // namespace

HistogramItem::HistogramItem(const QString &title)
    : QwtPlotItem(QwtText(title))
{
    init();
}

HistogramItem::HistogramItem(const QwtText &title)
    : QwtPlotItem(title)
{
    init();
}

HistogramItem::~HistogramItem() = default;

void HistogramItem::init()
{
    setItemAttribute(QwtPlotItem::AutoScale, true);
    setItemAttribute(QwtPlotItem::Legend, true);
    setZ(20.0);
}

void HistogramItem::setData(const QwtIntervalData &data)
{
    m_data = data;
    itemChanged();
}

const QwtIntervalData &HistogramItem::data() const
{
    return m_data;
}

void HistogramItem::setColor(const QColor &color)
{
    if (m_color != color) {
        m_color = color;
        itemChanged();
    }
}

QColor HistogramItem::color() const
{
    return m_color;
}

void HistogramItem::setBaseline(double reference)
{
    if (m_baseline != reference) {
        m_baseline = reference;
        itemChanged();
    }
}

double HistogramItem::baseline() const
{
    return m_baseline;
}

void HistogramItem::setHistogramAttribute(HistogramAttribute attribute, bool on)
{
    if (on)
        m_attributes |= attribute;
    else
        m_attributes &= ~attribute;
}

bool HistogramItem::testHistogramAttribute(HistogramAttribute attribute) const
{
    return (m_attributes & attribute) != 0;
}

int HistogramItem::rtti() const
{
    return QwtPlotItem::Rtti_PlotHistogram;
}

QRectF HistogramItem::boundingRect() const
{
    QRectF rect = m_data.boundingRect();
    // Only the data's "no bars" rectangle is invalid: a single bar, or bars
    // of equal value, span no height and must still reach the baseline.
    if (rect.width() < 0.0 || rect.height() < 0.0)
        return rect;
    if (testHistogramAttribute(Xfy)) {
        rect = QRectF(rect.y(), rect.x(), rect.height(), rect.width());
        if (rect.left() > m_baseline)
            rect.setLeft(m_baseline);
        else if (rect.right() < m_baseline)
            rect.setRight(m_baseline);
    } else {
        // In scale values top() is the smallest value: bars reach down (or
        // up) to the baseline, so the rectangle does too.
        if (rect.top() > m_baseline)
            rect.setTop(m_baseline);
        else if (rect.bottom() < m_baseline)
            rect.setBottom(m_baseline);
    }
    return rect;
}

void HistogramItem::draw(QPainter *painter, const QwtScaleMap &xMap, const QwtScaleMap &yMap,
                         const QRectF &) const
{
    painter->setPen(QPen(m_color));
    const int x0 = pixel(xMap, m_baseline);
    const int y0 = pixel(yMap, m_baseline);
    const int count = m_data.size();
    for (int i = 0; i < count; ++i) {
        // A following bar that is not the last one of the item.
        const bool gapCandidate = i < count - 2;
        if (testHistogramAttribute(Xfy)) {
            const int x2 = pixel(xMap, m_data.value(i));
            if (x2 == x0)
                continue;
            int y1 = pixel(yMap, m_data.interval(i).minValue());
            int y2 = pixel(yMap, m_data.interval(i).maxValue());
            if (y1 > y2)
                qSwap(y1, y2);
            if (gapCandidate) {
                const int yy1 = pixel(yMap, m_data.interval(i + 1).minValue());
                const int yy2 = pixel(yMap, m_data.interval(i + 1).maxValue());
                if (y2 == qMin(yy1, yy2) && sameSide(pixel(xMap, m_data.value(i + 1)), x2, x0))
                    ++y2;
            }
            drawBar(painter, Qt::Horizontal, QRect(x0, y1, x2 - x0, y2 - y1));
        } else {
            const int y2 = pixel(yMap, m_data.value(i));
            if (y2 == y0)
                continue;
            int x1 = pixel(xMap, m_data.interval(i).minValue());
            int x2 = pixel(xMap, m_data.interval(i).maxValue());
            if (x1 > x2)
                qSwap(x1, x2);
            if (gapCandidate) {
                const int xx1 = pixel(xMap, m_data.interval(i + 1).minValue());
                const int xx2 = pixel(xMap, m_data.interval(i + 1).maxValue());
                // One pixel between neighbouring bars on the same side.
                if (x2 == qMin(xx1, xx2) && sameSide(pixel(yMap, m_data.value(i + 1)), y2, y0))
                    --x2;
            }
            drawBar(painter, Qt::Vertical, QRect(x1, y0, x2 - x1, y2 - y0));
        }
    }
}

void HistogramItem::drawBar(QPainter *painter, Qt::Orientation, const QRect &rect) const
{
    painter->save();

    const QColor color(painter->pen().color());
    const QRect r = rect.normalized();
    const int factor = 125;
    const QColor light(color.lighter(factor));
    const QColor dark(color.darker(factor));

    painter->setBrush(color);
    painter->setPen(Qt::NoPen);
    QwtPainter::drawRect(painter, r.x() + 1, r.y() + 1, r.width() - 2, r.height() - 2);

    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(light, 2, Qt::SolidLine, Qt::SquareCap));
    QwtPainter::drawLine(painter, r.left() + 1, r.top() + 2, r.right() + 1, r.top() + 2);
    painter->setPen(QPen(dark, 2, Qt::SolidLine, Qt::SquareCap));
    QwtPainter::drawLine(painter, r.left() + 1, r.bottom(), r.right() + 1, r.bottom());

    painter->setPen(QPen(light, 1, Qt::SolidLine, Qt::SquareCap));
    QwtPainter::drawLine(painter, r.left(), r.top() + 1, r.left(), r.bottom());
    QwtPainter::drawLine(painter, r.left() + 1, r.top() + 2, r.left() + 1, r.bottom() - 1);
    painter->setPen(QPen(dark, 1, Qt::SolidLine, Qt::SquareCap));
    QwtPainter::drawLine(painter, r.right() + 1, r.top() + 1, r.right() + 1, r.bottom());
    QwtPainter::drawLine(painter, r.right(), r.top() + 2, r.right(), r.bottom() - 1);

    painter->restore();
}
