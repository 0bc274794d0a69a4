#include <QtTest>
#include <QImage>
#include <QPainter>

#include <qwt_scale_map.h>

#include "GpsScaleDraw.h"
#include "HistogramItem.h"
#include "QwtIntervalData.h"

namespace {

// "min..max" per interval, '(' or ')' marking an excluded border; values apart.
QVector<QwtInterval> intervals(const QString &description)
{
    QVector<QwtInterval> out;
    for (const QString &part : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        QString text = part;
        int flags = QwtInterval::IncludeBorders;
        if (text.startsWith(QLatin1Char('('))) {
            flags |= QwtInterval::ExcludeMinimum;
            text.remove(0, 1);
        }
        if (text.endsWith(QLatin1Char(')'))) {
            flags |= QwtInterval::ExcludeMaximum;
            text.chop(1);
        }
        const QStringList ends = text.split(QStringLiteral(".."));
        out << QwtInterval(ends.at(0).toDouble(), ends.at(1).toDouble(), QwtInterval::BorderFlags(flags));
    }
    return out;
}

QVector<double> values(const QString &description)
{
    QVector<double> out;
    for (const QString &part : description.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << part.toDouble();
    return out;
}

// Ten pixels a scale unit along x from pixel 0; y from 0 at pixel 100 up to
// 10 at pixel 0.
const int kPixelsPerUnit = 10;
const QSize kImageSize(60, 110);

QImage drawn(const HistogramItem &item)
{
    QImage image(kImageSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QwtScaleMap xMap;
    xMap.setScaleInterval(0.0, 6.0);
    xMap.setPaintInterval(0.0, 6.0 * kPixelsPerUnit);
    QwtScaleMap yMap;
    yMap.setScaleInterval(0.0, 10.0);
    yMap.setPaintInterval(100.0, 0.0);
    QPainter painter(&image);
    item.draw(&painter, xMap, yMap, QRectF(QPointF(0, 0), QSizeF(kImageSize)));
    return image;
}

} // namespace

// The plot's own pieces: the bar data, the bars as they are drawn, and the
// labels under them.
class TestSatellitePlot : public QObject
{
    Q_OBJECT

private slots:
    void dataBounds_data()
    {
        QTest::addColumn<QString>("intervals");
        QTest::addColumn<QString>("values");
        QTest::addColumn<QRectF>("expected");

        QTest::newRow("one bar") << "2.5..3.5" << "40" << QRectF(2.5, 40, 1, 0);
        QTest::newRow("several") << "0..1 4..5 2..3" << "10 30 -5" << QRectF(0, -5, 5, 35);
        // The shorter vector decides how many bars there are.
        QTest::newRow("value without interval") << "0..1" << "10 90" << QRectF(0, 10, 1, 0);
        QTest::newRow("reversed interval skipped") << "5..4 1..2" << "99 7" << QRectF(1, 7, 1, 0);
        QTest::newRow("empty interval with borders") << "3..3" << "8" << QRectF(3, 8, 0, 0);
        QTest::newRow("empty interval without a border") << "(3..3 1..2" << "8 6" << QRectF(1, 6, 1, 0);
        QTest::newRow("nothing valid") << "2..1" << "4" << QRectF(1, 1, -2, -2);
        QTest::newRow("no data") << "" << "" << QRectF(1, 1, -2, -2);
    }

    void dataBounds()
    {
        QFETCH(QString, intervals);
        QFETCH(QString, values);
        QFETCH(QRectF, expected);
        const QwtIntervalData data(::intervals(intervals), ::values(values));
        QCOMPARE(data.boundingRect(), expected);
    }

    void itemBounds_data()
    {
        QTest::addColumn<QString>("intervals");
        QTest::addColumn<QString>("values");
        QTest::addColumn<double>("baseline");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<QRectF>("expected");

        // Scale values: a rectangle's top() is its smallest value.
        QTest::newRow("above the baseline reaches down to it") << "1..2" << "30" << 0.0 << false << QRectF(1, 0, 1, 30);
        QTest::newRow("below the baseline reaches up to it") << "1..2" << "-30" << 0.0 << false << QRectF(1, -30, 1, 30);
        QTest::newRow("across the baseline unchanged") << "1..2 2..3" << "-5 5" << 0.0 << false << QRectF(1, -5, 2, 10);
        QTest::newRow("raised baseline") << "1..2" << "30" << 40.0 << false << QRectF(1, 30, 1, 10);
        QTest::newRow("horizontal") << "1..2" << "30" << 0.0 << true << QRectF(0, 1, 30, 1);
        QTest::newRow("horizontal, left of the baseline") << "1..2" << "-30" << 0.0 << true << QRectF(-30, 1, 30, 1);
        QTest::newRow("invalid stays") << "2..1" << "30" << 0.0 << false << QRectF(1, 1, -2, -2);
    }

    void itemBounds()
    {
        QFETCH(QString, intervals);
        QFETCH(QString, values);
        QFETCH(double, baseline);
        QFETCH(bool, horizontal);
        QFETCH(QRectF, expected);
        HistogramItem item(QStringLiteral("bars"));
        item.setData(QwtIntervalData(::intervals(intervals), ::values(values)));
        item.setBaseline(baseline);
        item.setHistogramAttribute(HistogramItem::Xfy, horizontal);
        QCOMPARE(item.testHistogramAttribute(HistogramItem::Xfy), horizontal);
        QCOMPARE(item.boundingRect(), expected);
    }

    void item()
    {
        HistogramItem item(QwtText(QStringLiteral("Satellite 3")));
        QCOMPARE(item.title().text(), QString("Satellite 3"));
        QCOMPARE(item.rtti(), int(QwtPlotItem::Rtti_PlotHistogram));
        QCOMPARE(item.rtti(), 8);
        QCOMPARE(item.z(), 20.0);
        QVERIFY(item.testItemAttribute(QwtPlotItem::AutoScale));
        QVERIFY(item.testItemAttribute(QwtPlotItem::Legend));
        QVERIFY(!item.color().isValid());
        QCOMPARE(item.baseline(), 0.0);
        QVERIFY(!item.testHistogramAttribute(HistogramItem::Xfy));
        item.setColor(QColor(1, 2, 3));
        QCOMPARE(item.color(), QColor(1, 2, 3));
    }

    // Three bars of one item side by side, ten pixels each: the first ends
    // a pixel short of the second; the second, followed only by the last
    // bar, keeps its full width.
    void neighbouringBars()
    {
        const QColor colour(60, 182, 223);
        const QRgb fill = colour.rgb();
        const QRgb light = colour.lighter(125).rgb();
        const QRgb dark = colour.darker(125).rgb();
        HistogramItem item;
        item.setColor(colour);
        item.setData(QwtIntervalData(intervals("0..1 1..2 2..3"), values("5 6 7")));
        const QImage image = drawn(item);
        const int row = 80;  // inside every bar, clear of the bevels at top and bottom
        const auto at = [&](int x) { return image.pixelColor(x, row).rgb(); };

        QCOMPARE(at(0), light);
        QCOMPARE(at(1), light);
        QCOMPARE(at(5), fill);
        // The first bar: one pixel narrower, its dark edge two columns wide.
        QCOMPARE(at(7), fill);
        QCOMPARE(at(8), dark);
        QCOMPARE(at(9), dark);
        QCOMPARE(at(10), light);
        QCOMPARE(at(11), light);
        // The second bar runs on to where the third begins.
        QCOMPARE(at(18), fill);
        QCOMPARE(at(19), dark);
        QCOMPARE(at(20), light);
        QCOMPARE(at(29), dark);
        QCOMPARE(at(30), dark);
        QCOMPARE(at(31), QColor(Qt::white).rgb());
        // A bar's height follows its value: 5 reaches pixel 50, 7 pixel 30.
        QCOMPARE(image.pixelColor(5, 45).rgb(), QColor(Qt::white).rgb());
        QCOMPARE(image.pixelColor(5, 55).rgb(), fill);
        QCOMPARE(image.pixelColor(25, 35).rgb(), fill);
    }

    // No gap where the next bar stands on the other side of the baseline,
    // and no bar at all for a value on the baseline.
    void barsAcrossTheBaseline()
    {
        const QColor colour(255, 0, 0);
        HistogramItem item;
        item.setColor(colour);
        item.setBaseline(5.0);
        item.setData(QwtIntervalData(intervals("0..1 1..2 2..3 3..4"), values("8 2 5 9")));
        const QImage image = drawn(item);
        QCOMPARE(image.pixelColor(8, 40), colour);   // above the baseline, full width
        QCOMPARE(image.pixelColor(15, 60), colour);  // the second hangs below it
        QCOMPARE(image.pixelColor(25, 52), QColor(Qt::white));
        QCOMPARE(image.pixelColor(25, 48), QColor(Qt::white));
        QCOMPARE(image.pixelColor(35, 30), colour);
    }

    void axisLabels_data()
    {
        QTest::addColumn<QStringList>("list");
        QTest::addColumn<bool>("withList");
        QTest::addColumn<double>("tick");
        QTest::addColumn<QString>("expected");

        const QStringList numbers{"5", "--", "70"};
        QTest::newRow("first") << numbers << true << 0.0 << "5";
        QTest::newRow("rounded down") << numbers << true << 2.4 << "70";
        QTest::newRow("rounded up") << numbers << true << 0.6 << "--";
        QTest::newRow("before the list") << numbers << true << -1.0 << "--";
        QTest::newRow("just before the list") << numbers << true << -0.4 << "5";
        QTest::newRow("past the list") << numbers << true << 3.0 << "--";
        QTest::newRow("no list") << QStringList() << false << 0.0 << "--";
    }

    void axisLabels()
    {
        QFETCH(QStringList, list);
        QFETCH(bool, withList);
        QFETCH(double, tick);
        QFETCH(QString, expected);
        GpsScaleDraw draw;
        QCOMPARE(draw.label(0.0).text(), QString("--"));
        draw.SetLabels(withList ? &list : nullptr);
        QCOMPARE(draw.label(tick).text(), expected);
    }
};

QTEST_MAIN(TestSatellitePlot)

#include "tst_satelliteplot.moc"
