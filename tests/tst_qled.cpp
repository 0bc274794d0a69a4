/*
 * Judges the lamp by the pixels it draws. draw() renders it into an image, centre() picks the
 * middle pixel and mismatch() compares that with a table of hues, returning an empty string on a
 * match so that a failed QCOMPARE prints the reason. The lamp is shown in a real window just for
 * the repaint test, as paint events need one.
 */
#include <QtTest>
#include <QImage>
#include <QMetaEnum>

#include "QLed.h"

Q_DECLARE_METATYPE(QLed::ledShape)
Q_DECLARE_METATYPE(QLed::ledColor)

namespace {

// The pixel positions in the tests, such as (25, 25) and (25, 45), are chosen for this size and
// have to change with it.
const QSize kLampSize(50, 50);

// The lamp drawn on a transparent image without any background, so that a
// pixel the lamp leaves alone stays transparent.
QImage draw(QLed &led)
{
    led.resize(kLampSize);
    QImage image(kLampSize, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without the fill an untouched pixel could look
    // drawn.
    image.fill(Qt::transparent);
    led.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor centre(QLed &led)
{
    const QImage image = draw(led);
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Hues lie on a circle: 350 and 10 differ by 340 as numbers, but min(340, 20) gives 20. Red, at 0,
// needs this, since a hue of 355 is just 5 away.
int hueDistance(int a, int b)
{
    const int d = qAbs(a - b) % 360;
    return qMin(d, 360 - d);
}

// The body colour of each lamp image, as hue; grey has none.
struct Family {
    QLed::ledColor color;
    int hue;
};
// The -1 is no hue; it sends mismatch() to the check for grey.
const Family kFamilies[] = {
    {QLed::Red, 0},      {QLed::Green, 126}, {QLed::Yellow, 53}, {QLed::Grey, -1},
    {QLed::Orange, 33},  {QLed::Purple, 278}, {QLed::Blue, 220},
};

// Empty when the colour is right, else what is wrong.
QString mismatch(const QColor &pixel, QLed::ledColor color)
{
    const QString seen = pixel.name(QColor::HexArgb);
    // Tested first, so that a lamp that drew nothing is reported as such and not as a wrong
    // colour.
    if (pixel.alpha() != 255)
        return QStringLiteral("not opaque: ") + seen;
    for (const Family &family : kFamilies) {
        if (family.color != color)
            continue;
        if (family.hue < 0) {
            // Grey means hardly any saturation and a brightness from 90 to 235, which keeps out
            // near black and near white.
            if (pixel.hsvSaturation() > 20 || pixel.value() < 90 || pixel.value() > 235)
                return QStringLiteral("not grey: ") + seen;
        } else if (pixel.hsvSaturation() < 100 || hueDistance(pixel.hsvHue(), family.hue) > 12) {
            // Reached when the pixel is too pale for its hue to count, or more than 12 degrees
            // off. For Green, at 126, hues from 114 to 138 pass.
            return QStringLiteral("wrong colour: ") + seen;
        }
        return QString();
    }
    // A colour added to QLed without a row in the table fails here instead of passing unchecked.
    return QStringLiteral("no such colour");
}

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        // Returning false lets the event go on to the widget, which still has to paint.
        return false;
    }
};

} // namespace

class TestQLed : public QObject
{
    Q_OBJECT

private slots:
    void newLampIsDarkGreyCircle()
    {
        QLed led(nullptr);
        QCOMPARE(led.value(), false);
        QCOMPARE(led.onColor(), QLed::Red);
        QCOMPARE(led.offColor(), QLed::Grey);
        QCOMPARE(led.shape(), QLed::Circle);
        // The lamp starts switched off, so the off colour is the one to be seen.
        QCOMPARE(mismatch(centre(led), QLed::Grey), QString());
        // Round, not square: the corners are left empty.
        QCOMPARE(draw(led).pixelColor(1, 1).alpha(), 0);
    }

    void drawsEveryShapeAndColour_data()
    {
        QTest::addColumn<QLed::ledShape>("shape");
        QTest::addColumn<QLed::ledColor>("color");
        // The rows come from the enums' meta data, so a newly added shape or colour gets its tests
        // without a change here.
        const QMetaEnum shapes = QMetaEnum::fromType<QLed::ledShape>();
        const QMetaEnum colors = QMetaEnum::fromType<QLed::ledColor>();
        for (int s = 0; s < shapes.keyCount(); ++s) {
            for (int c = 0; c < colors.keyCount(); ++c) {
                const auto shape = QLed::ledShape(shapes.value(s));
                const auto color = QLed::ledColor(colors.value(c));
                if (shape == QLed::Rounded && color == QLed::Blue)
                    continue; // there is no such image; see below
                QTest::addRow("%s %s", shapes.key(s), colors.key(c)) << shape << color;
            }
        }
    }
    void drawsEveryShapeAndColour()
    {
        QFETCH(QLed::ledShape, shape);
        QFETCH(QLed::ledColor, color);
        // The colour for the lit state, and a different one for the dark.
        const QLed::ledColor other = color == QLed::Green ? QLed::Red : QLed::Green;

        // Had the lamp used its off colour by mistake, the centre would show the other colour and
        // fail.
        QLed lit(nullptr);
        lit.setShape(shape);
        lit.setOnColor(color);
        lit.setOffColor(other);
        lit.setValue(true);
        QCOMPARE(mismatch(centre(lit), color), QString());

        QLed dark(nullptr);
        dark.setShape(shape);
        dark.setOnColor(other);
        dark.setOffColor(color);
        // setValue() is not called here, as a new lamp is already dark.
        QCOMPARE(mismatch(centre(dark), color), QString());
    }

    void shapesDiffer()
    {
        // The top corners tell the shapes apart: only the square fills them,
        // and the triangle leaves even the top row beside its tip empty.
        QLed led(nullptr);
        led.setShape(QLed::Square);
        QCOMPARE(draw(led).pixelColor(5, 5).alpha(), 255);
        led.setShape(QLed::Rounded);
        QCOMPARE(draw(led).pixelColor(4, 4).alpha(), 0);
        // In the same row as the empty corner the middle of the edge is filled, so the corner is
        // cut and the image not merely smaller.
        QCOMPARE(draw(led).pixelColor(25, 4).alpha(), 255);
        led.setShape(QLed::Triangle);
        QCOMPARE(draw(led).pixelColor(10, 10).alpha(), 0);
        QCOMPARE(draw(led).pixelColor(25, 45).alpha(), 255);
    }

    void toggleSwitchesBetweenColours()
    {
        QLed led(nullptr);
        led.setOnColor(QLed::Blue);
        led.setValue(true);
        QCOMPARE(mismatch(centre(led), QLed::Blue), QString());
        led.toggleValue();
        QCOMPARE(led.value(), false);
        QCOMPARE(mismatch(centre(led), QLed::Grey), QString());
        led.toggleValue();
        QCOMPARE(led.value(), true);
        QCOMPARE(mismatch(centre(led), QLed::Blue), QString());
    }

    void missingImageLeavesLampEmpty()
    {
        QLed led(nullptr);
        led.setShape(QLed::Rounded);
        led.setOnColor(QLed::Blue);
        led.setValue(true);
        // Has to come before the drawing that logs the warning. Qt Test also fails the test if the
        // expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("round_blue\\.svg"));
        const QImage image = draw(led);
        QCOMPARE(image.pixelColor(25, 25).alpha(), 0);
        // The next image loads again: nothing of the failed one is kept.
        led.setOnColor(QLed::Green);
        QCOMPARE(mismatch(centre(led), QLed::Green), QString());
    }

    void valueOutsideEnumerationDrawsNothing()
    {
        // Through the property system any number gets in; it must not be
        // taken as an index into the image lists.
        QLed led(nullptr);
        // The lamp is off, so it is this colour that the drawing looks up.
        QVERIFY(led.setProperty("offColor", 42));
        QCOMPARE(draw(led).pixelColor(25, 25).alpha(), 0);
        // Makes the colour valid again, so that the empty image below is due to the shape alone.
        led.setOffColor(QLed::Grey);
        QVERIFY(led.setProperty("shape", -1));
        QCOMPARE(draw(led).pixelColor(25, 25).alpha(), 0);
    }

    void propertiesGoThroughTheSlots()
    {
        QLed led(nullptr);
        QVERIFY(led.setProperty("value", true));
        QVERIFY(led.setProperty("onColor", QVariant::fromValue(QLed::Purple)));
        QVERIFY(led.setProperty("offColor", QVariant::fromValue(QLed::Orange)));
        QVERIFY(led.setProperty("shape", QVariant::fromValue(QLed::Square)));
        QCOMPARE(led.property("value").toBool(), true);
        QCOMPARE(led.property("onColor").value<QLed::ledColor>(), QLed::Purple);
        QCOMPARE(led.property("offColor").value<QLed::ledColor>(), QLed::Orange);
        QCOMPARE(led.property("shape").value<QLed::ledShape>(), QLed::Square);
        QCOMPARE(mismatch(centre(led), QLed::Purple), QString());

        const QMetaEnum colors = QMetaEnum::fromType<QLed::ledColor>();
        // Pins the numbers as well as the names, so reordering the enums or adding a colour fails
        // here.
        QCOMPARE(colors.keyCount(), 7);
        QCOMPARE(colors.keyToValue("Blue"), 6);
        QCOMPARE(QMetaEnum::fromType<QLed::ledShape>().keyToValue("Rounded"), 3);
    }

    void everyChangeRepaints()
    {
        QLed led(nullptr);
        led.resize(kLampSize);
        PaintCounter counter;
        led.installEventFilter(&counter);
        led.show();
        // A window not yet exposed gets no paint events. The first paint is awaited too, so that
        // it is not credited to the first change.
        QVERIFY(QTest::qWaitForWindowExposed(&led));
        QTRY_VERIFY(counter.count > 0);

        // Every step sets a value that differs from the current one, so a setter that skips equal
        // values would still pass. The off colour changes while the lamp is lit, and a repaint is
        // expected all the same.
        const std::function<void()> changes[] = {
            [&] { led.setValue(true); },
            [&] { led.setOnColor(QLed::Green); },
            [&] { led.setOffColor(QLed::Yellow); },
            [&] { led.setShape(QLed::Triangle); },
            [&] { led.toggleValue(); },
        };
        for (const auto &change : changes) {
            // Delivers paints still pending from the step before, so that they are not counted for
            // this one.
            QCoreApplication::processEvents();
            const int before = counter.count;
            change();
            // A widget's update() merely schedules the paint, so the count is polled until it
            // rises.
            QTRY_VERIFY(counter.count > before);
        }
    }
};

// Creates the QApplication that widgets need. The moc file is included below because the class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestQLed)
#include "tst_qled.moc"
