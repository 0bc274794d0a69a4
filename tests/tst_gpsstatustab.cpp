#include <QtTest>
#include <QImage>
#include <QLabel>

#include <memory>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_scale_div.h>
#include <qwt_scale_draw.h>
#include <qwt_scale_widget.h>

#include "AisController.h"
#include "EngineRig.h"
#include "EngineWire.h"
#include "GeoPosition.h"
#include "GpsData.h"
#include "GpsStatusTab.h"
#include "HistogramItem.h"
#include "SatelliteData.h"

namespace {

QLabel *label(QWidget &tab, const char *name)
{
    QLabel *found = tab.findChild<QLabel *>(QLatin1String(name));
    if (!found)
        qFatal("no label %s", name);
    return found;
}

QwtPlot *plotOf(QWidget &tab)
{
    QwtPlot *plot = tab.findChild<QwtPlot *>();
    if (!plot)
        qFatal("no plot");
    return plot;
}

// Colour names of the key, as the tests write them.
QString colourName(const QColor &colour)
{
    // Matched on exact RGB. A colour outside the list comes back as its #rrggbb name, so a failed
    // comparison shows what was drawn.
    static const QList<QPair<QRgb, QString>> names{
        {qRgb(129, 238, 51), "gpsU"},  {qRgb(60, 182, 223), "gps"},   {qRgb(255, 165, 0), "sbas"},
        {qRgb(2, 157, 59), "gloU"},    {qRgb(0, 21, 146), "glo"},     {qRgb(255, 0, 0), "bdsU"},
        {qRgb(255, 148, 164), "bds"},  {qRgb(128, 0, 255), "galU"},   {qRgb(190, 130, 255), "gal"},
        {qRgb(255, 255, 255), "white"}};
    for (const auto &name : names) {
        if (name.first == colour.rgb())
            return name.second;
    }
    return colour.name();
}

// Satellites into table entries in order: "G12:40u" is GPS 12 at 40 dBHz,
// used; ":-" no signal level; "R65*3:30" three GLONASS satellites 65-67.
// G GPS, R GLONASS, E Galileo, B BeiDou, N combined.
void fill(SatelliteData &data, const QString &description)
{
    // For "R65*3:30" the letter gives GLONASS, 65 the first number, 3 the count and 30 the level,
    // so numbers 65, 66 and 67 are stored. Nothing is cleared first, so repeated calls on one
    // object add up.
    for (const QString &item : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The two lists run in parallel: B is at index 5, and so is GnssBeiDou. A new letter needs
        // its type at the same index.
        static const QString letters = QStringLiteral("-GRENB");
        static const SatelliteData::GnssType types[] = {
            SatelliteData::GnssNone,    SatelliteData::GnssGps,    SatelliteData::GnssGlonass,
            SatelliteData::GnssGalileo, SatelliteData::GnssCombined, SatelliteData::GnssBeiDou};
        const SatelliteData::GnssType type = types[letters.indexOf(item.at(0))];
        const QStringList parts = item.mid(1).split(QLatin1Char(':'));
        const QStringList number = parts.at(0).split(QLatin1Char('*'));
        const int first = number.at(0).toInt();
        const int count = number.size() > 1 ? number.at(1).toInt() : 1;
        QString level = parts.at(1);
        const bool used = level.endsWith(QLatin1Char('u'));
        if (used)
            level.chop(1);
        for (int prn = first; prn < first + count; ++prn) {
            // For "-" toInt() gives 0 and the last argument is false. A failed check leaves fill()
            // only, and the calling test goes on.
            QVERIFY(data.SetSatellite(type, prn, 20, 180, level.toInt(), level != QLatin1String("-")));
            if (used)
                QVERIFY(data.SetSatelliteActive(prn, type, true));
        }
    }
}

// "position:colour:value" for every bar, by position; each bar one interval
// around its position, titled after it.
QString barsOf(QWidget &tab)
{
    QMap<int, QString> byPosition;
    for (QwtPlotItem *item : plotOf(tab)->itemList(QwtPlotItem::Rtti_PlotHistogram)) {
        auto *bar = dynamic_cast<HistogramItem *>(item);
        if (!bar || bar->data().size() != 1)
            return QStringLiteral("not a bar of one interval");
        const QwtInterval range = bar->data().interval(0);
        // A bar at position 3 covers 2.5 to 3.5: the lower end plus 0.5 gives 3, and the upper end
        // must then be 3.5.
        const int position = qRound(range.minValue() + 0.5);
        if (range.maxValue() != position + 0.5 || bar->title().text() != QStringLiteral("Satellite %1").arg(position))
            return QStringLiteral("bar %1 misplaced").arg(position);
        byPosition.insert(position, QStringLiteral("%1:%2:%3").arg(position).arg(colourName(bar->color()))
                                        .arg(bar->data().value(0)));
    }
    return QStringList(byPosition.values()).join(QLatin1Char(' '));
}

int slotCount(QWidget &tab)
{
    const QwtScaleDiv &div = plotOf(tab)->axisScaleDiv(QwtPlot::xBottom);
    return qRound(div.upperBound() - div.lowerBound());
}

// Labels under the positions that are not "--", as "position:text".
QString labelsOf(QWidget &tab)
{
    const QwtScaleDraw *draw = plotOf(tab)->axisScaleDraw(QwtPlot::xBottom);
    QStringList shown;
    // Starts at -1 and includes MaxSlots, so a label just outside the positions would show up as
    // well.
    for (int position = -1; position <= GpsStatusTab::MaxSlots; ++position) {
        const QString text = draw->label(position).text();
        if (text != QLatin1String("--"))
            shown << QStringLiteral("%1:%2").arg(position).arg(text);
    }
    return shown.join(QLatin1Char(' '));
}

// "a-b:colour:value" and "a-b:first+" (numbers counting up) spelt out.
QString expand(const QString &description)
{
    QStringList out;
    for (const QString &item : description.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int colon = item.indexOf(QLatin1Char(':'));
        const QStringList range = item.left(colon).split(QLatin1Char('-'));
        if (range.size() == 1) {
            out << item;
            continue;
        }
        const QString rest = item.mid(colon + 1);
        for (int position = range.at(0).toInt(); position <= range.at(1).toInt(); ++position) {
            // "32-47:65+" gives 32:65, 33:66 and so on up to 47:80; without the plus each position
            // gets the same text.
            if (rest.endsWith(QLatin1Char('+')))
                out << QStringLiteral("%1:%2").arg(position).arg(rest.chopped(1).toInt() + position - range.at(0).toInt());
            else
                out << QStringLiteral("%1:%2").arg(position).arg(rest);
        }
    }
    return out.join(QLatin1Char(' '));
}

// Key rows shown, by constellation.
QString keyRows(QWidget &tab)
{
    QStringList shown;
    const QList<QPair<const char *, QStringList>> rows{
        {"gps", {"widgetGreen", "labelGreen", "widgetBlue", "labelBlue"}},
        {"sbas", {"widgetOrange", "labelOrange"}},
        {"glonass", {"widgetGlonassUsed", "labelGlonassUsed", "widgetGlonassUnused", "labelGlonassUnused"}},
        {"beidou", {"widgetBeiDouUsed", "labelBeiDouUsed", "widgetBeiDouUnused", "labelBeiDouUnused"}},
        {"galileo", {"widgetGalileoUsed", "labelGalileoUsed", "widgetGalileoUnused", "labelGalileoUnused"}}};
    for (const auto &row : rows) {
        int hidden = 0;
        for (const QString &name : row.second) {
            QWidget *widget = tab.findChild<QWidget *>(name);
            if (!widget)
                return QStringLiteral("no ") + name;
            // isHidden() is true only for a widget that was hidden itself; isVisible() would be
            // false for all widgets of a tab that was never shown.
            hidden += widget->isHidden() ? 1 : 0;
        }
        // A row counts only as a whole. The text returned for a partly hidden one matches no
        // expected key, so the comparison fails with the row's name.
        if (hidden != 0 && hidden != row.second.size())
            return QStringLiteral("half a row: ") + QLatin1String(row.first);
        if (hidden == 0)
            shown << QLatin1String(row.first);
    }
    return shown.join(QLatin1Char(' '));
}

// A report with data is shown on the next pass of the event loop.
bool drawn(QWidget &tab)
{
    // Pending work is recognised by an active single-shot timer of zero interval among the tab's
    // children. With none active this returns true at once; otherwise events run until it has
    // fired, for five seconds at most. If the tab scheduled its drawing in another way, this would
    // return too early.
    return QTest::qWaitFor([&tab] {
        for (const QTimer *timer : tab.findChildren<QTimer *>()) {
            if (timer->isSingleShot() && timer->interval() == 0 && timer->isActive())
                return false;
        }
        return true;
    }, 5000);
}

// The data must stay alive until drawn() returns, because the tab reads it when it draws and not
// when the report arrives.
void report(GpsStatusTab &tab, SatelliteData *data)
{
    tab.OnSatelliteDataReceived(data);
    QVERIFY(drawn(tab));
}

} // namespace

class TestGpsStatusTab : public QObject
{
    Q_OBJECT

private slots:
    void startsEmpty()
    {
        GpsStatusTab tab;
        QCOMPARE(tab.objectName(), QString("GpsStatusTab"));
        QCOMPARE(tab.minimumSize(), QSize(775, 475));
        QCOMPARE(label(tab, "labelStatus")->text(), QString("No Fix"));
        QCOMPARE(label(tab, "labelUTC")->text(), QString("No Fix"));
        QCOMPARE(label(tab, "labelGnssMode")->text(), QString("GPS only"));
        QCOMPARE(label(tab, "labelStatusLabel")->text(), QString("Fix Status:"));
        QVERIFY(label(tab, "labelStatusLabel")->font().bold());
        QCOMPARE(label(tab, "labelStatusLabel")->font().pixelSize(), 11);
        QVERIFY(!label(tab, "labelStatus")->font().bold());
        QCOMPARE(label(tab, "labelGalileoUnused")->font().pixelSize(), 11);
        QCOMPARE(keyRows(tab), QString("gps sbas"));
        QCOMPARE(slotCount(tab), 16);
        QCOMPARE(barsOf(tab), QString());
        QCOMPARE(labelsOf(tab), QString());
        QwtPlot *plot = plotOf(tab);
        QCOMPARE(plot->title().text(), QString("GNSS Satellite Signal Levels"));
        QCOMPARE(plot->axisTitle(QwtPlot::yLeft).text(), QString("C/No [dBHz]"));
        QCOMPARE(plot->axisTitle(QwtPlot::xBottom).text(), QString("Satellite ID"));
        QCOMPARE(plot->axisScaleDiv(QwtPlot::yLeft).lowerBound(), 0.0);
        QCOMPARE(plot->axisScaleDiv(QwtPlot::yLeft).upperBound(), 60.0);
        QCOMPARE(plot->geometry(), QRect(320, 0, 550, 480));
        QVERIFY(!tab.IsSelected());
    }

    // Expected positions follow the table: entry n is drawn at position n if that position exists
    // and the mode shows its satellite, and entries of other systems leave a gap. In the labels
    // the number after the colon is the satellite's.
    void bars_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("satellites");
        QTest::addColumn<QString>("expectedBars");
        QTest::addColumn<QString>("expectedLabels");

        QTest::newRow("GPS used, unused, SBAS")
            << 0 << "G5:40u G7:33 G40:38u" << "0:gpsU:40 1:gps:33 2:sbas:38" << "0:5 1:7 2:40";
        QTest::newRow("no signal level: a zero bar with its number")
            << 0 << "G9:-u G10:25" << "0:white:0 1:gps:25" << "0:9 1:10";
        QTest::newRow("a free entry between") << 0 << "R65:30 G3:41" << "1:gps:41" << "1:3";
        // GPS 2 lands in entry 20, after 3 + 1 + 16 others, and a GPS-only chart has 16 positions.
        // It takes position 0, which the undrawn GLONASS 65 left free.
        QTest::newRow("stored past the positions: first free one")
            << 0 << "R65*3:30 G1:20 R68*16:30 G2:22u" << "0:gpsU:22 3:gps:20" << "0:2 3:1";
        QTest::newRow("no free position left")
            << 0 << "G1*17:30" << "0-15:gps:30" << "0-15:1+";
        QTest::newRow("GLONASS only") << 1 << "G3:40 R70:30u" << "1:gloU:30" << "1:70";
        // A combined entry is coloured by its number here: 70 as GLONASS, 10 white. BeiDou 4 is
        // left out in this mode.
        QTest::newRow("combined in GLONASS and GPS")
            << 3 << "N70:35u N10:30 R66:28 G3:44 B4:40" << "0:gloU:35 1:white:30 2:glo:28 3:gps:44"
            << "0:70 1:10 2:66 3:3";
        QTest::newRow("BeiDou only: no combined") << 4 << "B5:40u B6:20 N70:30" << "0:bdsU:40 1:bds:20" << "0:5 1:6";
        QTest::newRow("GPS and BeiDou") << 6 << "B5:40 G6:20u R70:30" << "0:bds:40 1:gpsU:20" << "0:5 1:6";
        QTest::newRow("GLONASS and BeiDou") << 8 << "G2:40 R70:31 B7:22u" << "1:glo:31 2:bdsU:22" << "1:70 2:7";
        QTest::newRow("GPS, GLONASS and Galileo")
            << 10 << "G1:40u R65:30 E7:35u E8:20 B3:33 N1:12" << "0:gpsU:40 1:glo:30 2:galU:35 3:gal:20 5:white:12"
            << "0:1 1:65 2:7 3:8 5:1";
        // SBAS begins at a different number in each system: Galileo 36 and BeiDou 37 are still
        // ordinary satellites, Galileo 37 and BeiDou 38 are SBAS.
        QTest::newRow("SBAS of Galileo and BeiDou numbering")
            << 11 << "E36:30 E37:31 B37:32 B38:33" << "0:gal:30 1:sbas:31 2:bds:32 3:sbas:33"
            << "0:36 1:37 2:37 3:38";
        QTest::newRow("all 48 positions") << 10 << "G1*32:30u R65*16:20" << "0-31:gpsU:30 32-47:glo:20"
                                          << "0-31:1+ 32-47:65+";
        // The mode counts for choosing satellites even though it has no set-up of its own: not
        // even the GPS satellite, which the starting mode would draw, appears.
        QTest::newRow("mode outside the table shows nothing") << 2 << "G5:40u R70:30" << "" << "";
    }

    void bars()
    {
        QFETCH(int, mode);
        QFETCH(QString, satellites);
        QFETCH(QString, expectedBars);
        QFETCH(QString, expectedLabels);
        GpsStatusTab tab;
        tab.OnGnssMode(mode);
        SatelliteData data;
        fill(data, satellites);
        report(tab, &data);
        QCOMPARE(barsOf(tab), expand(expectedBars));
        QCOMPARE(labelsOf(tab), expand(expectedLabels));

        // The next report rebuilds the chart: nothing of the last one stays.
        SatelliteData next;
        fill(next, "G31:11 R99:12 E30:13 B30:14");
        report(tab, &next);
        QVERIFY(!barsOf(tab).contains(QLatin1String(":40")));
    }

    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("slotTotal");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("inView");

        // In view: GPS 1, GLONASS 2, BeiDou 4, Galileo 8.
        QTest::newRow("0") << 0 << "GPS only" << 16 << "gps sbas" << "1";
        QTest::newRow("1") << 1 << "GLONASS only" << 16 << "sbas glonass" << "2";
        QTest::newRow("3") << 3 << "GLONASS and GPS" << 32 << "gps sbas glonass" << "3";
        QTest::newRow("4") << 4 << "BeiDou only" << 16 << "sbas beidou" << "4";
        QTest::newRow("6") << 6 << "GPS and BeiDou" << 32 << "gps sbas beidou" << "5";
        QTest::newRow("8") << 8 << "GLONASS and BeiDou" << 32 << "sbas glonass beidou" << "6";
        // The in-view counts are powers of two, so each sum shows which systems were added: 1 + 2
        // + 8 = 11 for GPS, GLONASS and Galileo. Each system in a mode brings 16 positions, here
        // 48.
        QTest::newRow("10") << 10 << "GPS, GLONASS and Galileo" << 48 << "gps sbas glonass galileo" << "11";
        QTest::newRow("11") << 11 << "GPS, Galileo and BeiDou" << 48 << "gps sbas beidou galileo" << "13";
        // Outside the table: the last mode's set-up stays.
        QTest::newRow("2") << 2 << "GLONASS and BeiDou" << 32 << "sbas glonass beidou" << "earlier";
        QTest::newRow("-1") << -1 << "GLONASS and BeiDou" << 32 << "sbas glonass beidou" << "earlier";
    }

    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(int, slotTotal);
        QFETCH(QString, key);
        QFETCH(QString, inView);
        GpsStatusTab tab;
        // Mode 8 differs from the starting mode, so a mode outside the table can be seen to keep
        // the earlier set-up. The text "earlier" likewise shows whether the in-view label was
        // written at all.
        tab.OnGnssMode(8);
        label(tab, "labelSatellitesInView")->setText("earlier");
        tab.OnGnssMode(mode);
        QCOMPARE(label(tab, "labelGnssMode")->text(), name);
        QCOMPARE(slotCount(tab), slotTotal);
        QCOMPARE(plotOf(tab)->axisScaleDiv(QwtPlot::xBottom).lowerBound(), -0.5);
        QCOMPARE(plotOf(tab)->axisFont(QwtPlot::xBottom).pixelSize(), slotTotal > 16 ? 8 : 11);
        QCOMPARE(keyRows(tab), key);

        SatelliteData data;
        data.setGpsSatellitesInView(1);
        data.setGlonassSatellitesInView(2);
        data.setBeiDouSatellitesInView(4);
        data.setGalileoSatellitesInView(8);
        fill(data, "G1:30u G2:30u G3:30 R65:30u");
        report(tab, &data);
        QCOMPARE(label(tab, "labelSatellitesInView")->text(), inView);
        // Used satellites are counted in every mode, drawn or not: BeiDou only draws none of these
        // four, and the count is still 3.
        QCOMPARE(label(tab, "labelSatellitesInUse")->text(), QString("3"));
    }

    void changingTheModeDeletesTheBars()
    {
        GpsStatusTab tab;
        SatelliteData data;
        fill(data, "G1:30u");
        report(tab, &data);
        QCOMPARE(barsOf(tab), QString("0:gpsU:30"));
        tab.OnGnssMode(0);
        QCOMPARE(barsOf(tab), QString());
    }

    void setNumSatellites()
    {
        GpsStatusTab tab;
        // The axis takes its new scale on the next replot.
        const auto slotsShown = [&tab] {
            plotOf(tab)->updateAxes();
            return slotCount(tab);
        };
        tab.SetNumSatellites(17);
        QCOMPARE(slotsShown(), 17);
        QCOMPARE(plotOf(tab)->axisFont(QwtPlot::xBottom).pixelSize(), 8);
        // 49 is more than the 48 positions there can be, so the call changes nothing and 17 stays.
        tab.SetNumSatellites(49);
        QCOMPARE(slotsShown(), 17);
        tab.SetNumSatellites(16);
        QCOMPARE(plotOf(tab)->axisFont(QwtPlot::xBottom).pixelSize(), 11);
        QCOMPARE(plotOf(tab)->axisMaxMinor(QwtPlot::xBottom), 1);
    }

    void sbasKey()
    {
        GpsStatusTab tab;
        // This receiver type hides the SBAS row, and the mode change after it must not bring the
        // row back.
        tab.OnGnssType(AisController::GnssType4);
        QCOMPARE(keyRows(tab), QString("gps"));
        tab.OnGnssMode(3);
        QCOMPARE(keyRows(tab), QString("gps glonass"));

        // Without a signal level an SBAS satellite is not drawn as one.
        SatelliteData quiet;
        fill(quiet, "G40:-");
        report(tab, &quiet);
        QCOMPARE(barsOf(tab), QString("0:white:0"));
        QCOMPARE(keyRows(tab), QString("gps glonass"));

        SatelliteData data;
        // A drawn SBAS satellite brings the hidden row back, even with this receiver type.
        fill(data, "G40:36u");
        report(tab, &data);
        QCOMPARE(barsOf(tab), QString("0:sbas:36"));
        QCOMPARE(keyRows(tab), QString("gps sbas glonass"));

        // Another type comes in between so that type 4 arrives as a change and hides the row
        // again.
        tab.OnGnssType(AisController::GNSSType(2));
        tab.OnGnssType(AisController::GnssType4);
        QCOMPARE(keyRows(tab), QString("gps glonass"));
        tab.OnGnssType(AisController::GnssTypeNone);
        QCOMPARE(keyRows(tab), QString("gps sbas glonass"));
    }

    void fixValues_data()
    {
        QTest::addColumn<int>("fix");
        QTest::addColumn<QString>("status");
        QTest::newRow("none") << int(SatelliteData::NoFix) << "No Fix";
        QTest::newRow("2D") << int(SatelliteData::Fix2D) << "2D Fix";
        QTest::newRow("3D") << int(SatelliteData::Fix3D) << "3D Fix";
    }

    void fixValues()
    {
        QFETCH(int, fix);
        QFETCH(QString, status);
        GpsStatusTab tab;
        GpsData gps;
        gps.SetTime(QTime(7, 8, 9));
        gps.SetGeoPosition(50.5, -1.25);
        gps.SetSpeed(12.3456);
        gps.SetCourse(359.9);
        tab.OnGpsDataReceived(&gps);
        QCOMPARE(label(tab, "labelUTC")->text(), QString("No Fix"));
        QVERIFY(drawn(tab));
        QCOMPARE(label(tab, "labelUTC")->text(), QString("07:08:09"));
        // The expected texts come from GeoPosition itself, so this checks that the position
        // arrives and not how it is formatted.
        QCOMPARE(label(tab, "labelLatitude")->text(), GeoPosition(50.5, -1.25).GetLatitudeString());
        QCOMPARE(label(tab, "labelLongitude")->text(), GeoPosition(50.5, -1.25).GetLongitudeString());
        // Three decimals, rounded: 12.3456 gives 12.346, and 359.9 is padded to 359.900.
        QCOMPARE(label(tab, "labelSOG")->text(), QString("12.346"));
        QCOMPARE(label(tab, "labelCOG")->text(), QString("359.900"));

        SatelliteData data;
        data.SetFixStatus(SatelliteData::SatelliteFix(fix));
        report(tab, &data);
        QCOMPARE(label(tab, "labelStatus")->text(), status);
    }

    void reportsWithoutData()
    {
        GpsStatusTab tab;
        GpsData gps;
        gps.SetTime(QTime(7, 8, 9));
        tab.OnGpsDataReceived(&gps);
        QVERIFY(drawn(tab));
        SatelliteData data;
        data.setGpsSatellitesInView(3);
        fill(data, "G1:30u G2:20");
        report(tab, &data);

        // The satellites gone: a white zero bar at each position, the labels kept.
        tab.OnSatelliteDataReceived(nullptr);
        // Read without a wait: a null report takes effect inside the call.
        QCOMPARE(barsOf(tab), expand("0-15:white:0"));
        QCOMPARE(labelsOf(tab), QString("0:1 1:2"));
        QCOMPARE(label(tab, "labelSatellitesInView")->text(), QString("No Fix"));
        QCOMPARE(label(tab, "labelSatellitesInUse")->text(), QString("No Fix"));
        QCOMPARE(label(tab, "labelUTC")->text(), QString("07:08:09"));

        // The fix gone: its values, the bars and the labels.
        report(tab, &data);
        // Losing the fix clears more than losing the satellites: the position labels go and no
        // zero bars are left.
        tab.OnGpsDataReceived(nullptr);
        for (const char *name : {"labelUTC", "labelLatitude", "labelLongitude", "labelSOG", "labelCOG"})
            QCOMPARE(label(tab, name)->text(), QString("No Fix"));
        QCOMPARE(barsOf(tab), QString());
        QCOMPARE(labelsOf(tab), QString());

        // A fix that went before it was shown stays gone.
        tab.OnGpsDataReceived(&gps);
        // The null report must also cancel the drawing still pending for gps, or the old time
        // would appear after the wait.
        tab.OnGpsDataReceived(nullptr);
        QVERIFY(drawn(tab));
        QCOMPARE(label(tab, "labelUTC")->text(), QString("No Fix"));
    }

    // The reports of one burst build the chart once, from the last state;
    // what changes the chart after them applies on top of it.
    void burstsDrawnOnce()
    {
        GpsStatusTab tab;
        // QwtPlot emits itemAttached for attaching and for detaching. A count of 3 therefore means
        // three bars attached once and none taken off; a chart built per report would give more.
        QSignalSpy attached(plotOf(tab), &QwtPlot::itemAttached);
        SatelliteData data;
        fill(data, "G1:30u G2:20");
        tab.OnSatelliteDataReceived(&data);
        tab.OnSatelliteDataReceived(&data);
        // The table changes after two reports of it have come in. The tab reads it when drawing,
        // so satellite 3 appears with the others.
        fill(data, "G3:25");
        tab.OnSatelliteDataReceived(&data);
        QCOMPARE(barsOf(tab), QString());
        QVERIFY(drawn(tab));
        QCOMPARE(barsOf(tab), QString("0:gpsU:30 1:gps:20 2:gps:25"));
        QCOMPARE(attached.count(), 3);

        tab.OnSatelliteDataReceived(&data);
        tab.OnGnssMode(1);
        QVERIFY(drawn(tab));
        QCOMPARE(barsOf(tab), QString());

        // The SBAS satellite shows its key, the receiver kind then hides it.
        SatelliteData sbas;
        fill(sbas, "R70:30 R40:36");
        tab.OnSatelliteDataReceived(&sbas);
        // The drawing shows the SBAS row and this type hides it, so the two must apply in the
        // order they came in. Were the type handled first, the row would be back at the end.
        tab.OnGnssType(AisController::GnssType4);
        QVERIFY(drawn(tab));
        QCOMPARE(barsOf(tab), QString("0:glo:30 1:sbas:36"));
        QCOMPARE(keyRows(tab), QString("glonass"));

        // Gone before it was drawn: nothing is read from it.
        auto gone = std::make_unique<SatelliteData>();
        fill(*gone, "R71:30");
        tab.OnSatelliteDataReceived(gone.get());
        // The object is destroyed while its report is pending. The tab has to notice that, or it
        // would read freed memory; the earlier bars stay.
        gone.reset();
        QVERIFY(drawn(tab));
        QCOMPARE(barsOf(tab), QString("0:glo:30 1:sbas:36"));
    }

    // What the window shows: the bar in its colour, the grid beside it.
    void renderedBar()
    {
        GpsStatusTab tab;
        tab.resize(870, 480);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        SatelliteData data;
        fill(data, "G3:20 G5:45u");
        report(tab, &data);
        QwtPlot *plot = plotOf(tab);
        QCoreApplication::sendPostedEvents();
        const QImage image = tab.grab().toImage();
        const QWidget *canvas = plot->canvas();
        // Goes from plot units to canvas pixels and then to pixels of the tab, because the picture
        // is of the whole tab.
        const auto pixel = [&](double position, double value) {
            const QPoint onCanvas(qRound(plot->canvasMap(QwtPlot::xBottom).transform(position)),
                                  qRound(plot->canvasMap(QwtPlot::yLeft).transform(value)));
            return image.pixelColor(canvas->mapTo(&tab, onCanvas)).rgb();
        };
        // Level 10 lies inside the bar of 20 at position 0, and 40 inside the bar of 45 at
        // position 1. The white spots are at 33, above the first bar, and at 2.2, past the second
        // bar's end at 1.5, both away from round values where grid lines could run.
        QCOMPARE(pixel(0, 10), qRgb(60, 182, 223));
        QCOMPARE(pixel(1, 40), qRgb(129, 238, 51));
        QCOMPARE(pixel(0, 33), qRgb(255, 255, 255));
        QCOMPARE(pixel(2.2, 10), qRgb(255, 255, 255));
    }

    // Hidden, the chart keeps its bars current but is not drawn; shown
    // again, it shows the newest report as a chart drawn afresh does.
    void chartDrawnOnlyWhileShown()
    {
        GpsStatusTab tab;
        tab.resize(870, 480);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        SatelliteData first;
        fill(first, "G3:20 G5:45u");
        report(tab, &first);
        auto *canvas = qobject_cast<QwtPlotCanvas *>(plotOf(tab)->canvas());
        QVERIFY(canvas);
        QTRY_VERIFY(canvas->backingStore() && !canvas->backingStore()->isNull());
        const QImage firstPicture = canvas->backingStore()->toImage();

        tab.hide();
        SatelliteData second;
        fill(second, "G7:30u G9:50 G11:25");
        report(tab, &second);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(barsOf(tab), QString("0:gpsU:30 1:gps:50 2:gps:25"));
        QCOMPARE(labelsOf(tab), QString("0:7 1:9 2:11"));
        // The canvas still holds the picture of the first report: nothing was drawn.
        QVERIFY(!canvas->backingStore()->isNull());
        QVERIFY(canvas->backingStore()->toImage() == firstPicture);

        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        GpsStatusTab afresh;
        afresh.resize(870, 480);
        afresh.show();
        QVERIFY(QTest::qWaitForWindowExposed(&afresh));
        report(afresh, &second);
        QCoreApplication::sendPostedEvents();
        QVERIFY(tab.grab().toImage() == afresh.grab().toImage());
    }

    // The engine's reports reach the tab while the link is open, and the
    // unit is asked for all of its GNSS sentences while the tab is current.
    void onTheFakeUnit()
    {
        EngineRig rig(FakeUnit::tarvel());
        QVERIFY(rig.open(AisController::Tarvel));
        EngineWire wire(rig);
        GpsStatusTab tab;

        tab.OnAisOpened(&rig.engine());
        // GSV announces satellites 4 and 9 with levels 38 and 44. GSA gives fix type 3, which is
        // 3D, and lists only 9 as used, so only its bar has the used colour.
        QVERIFY(wire.sendSentences({"$GPGSV,1,1,02,04,40,100,38,09,30,200,44", "$GPGSA,A,3,09,,,,,,,,,,,,1.6,0.9,1.3"}));
        QVERIFY(drawn(tab));
        QCOMPARE(barsOf(tab), QString("0:gps:38 1:gpsU:44"));
        QCOMPARE(labelsOf(tab), QString("0:4 1:9"));
        QCOMPARE(label(tab, "labelStatus")->text(), QString("3D Fix"));
        QCOMPARE(label(tab, "labelSatellitesInView")->text(), QString("2"));
        QCOMPARE(label(tab, "labelSatellitesInUse")->text(), QString("1"));

        // Only commands after this index count, so an earlier one of the same text cannot satisfy
        // the wait.
        int from = rig.unit().commands().size();
        tab.TabSelected();
        QVERIFY(rig.waitForCommand("gpsfilt 49", 3000, from));
        QVERIFY(tab.IsSelected());
        from = rig.unit().commands().size();
        tab.TabDeselected();
        QVERIFY(rig.waitForCommand("gpsfilt 1", 3000, from));
        QVERIFY(!tab.IsSelected());

        // Deselected again, or selected without a link: nothing goes out.
        from = rig.unit().commands().size();
        tab.TabDeselected();
        tab.OnAisClosed(&rig.engine());
        // Selected with the link closed: the tab only remembers it and asks when the link opens
        // below.
        tab.TabSelected();
        QVERIFY(wire.sync());
        // The tab has been told of the closing, so satellite 7 must not reach the chart although
        // the sentence is sent.
        QVERIFY(wire.sendSentences({"$GPGSV,1,1,01,07,40,100,30"}));
        QVERIFY(drawn(tab));
        QCOMPARE(barsOf(tab), QString("0:gps:38 1:gpsU:44"));

        // A link opening while the tab is current asks at once, and starts
        // from a clean chart.
        tab.OnAisOpened(&rig.engine());
        QVERIFY(rig.waitForCommand("gpsfilt 49", 3000, from));
        // The index was taken before the second deselection, so exactly one new command also
        // proves that the calls in between sent none.
        QCOMPARE(rig.unit().commands().size(), from + 1);
        QCOMPARE(barsOf(tab), QString());
        QCOMPARE(label(tab, "labelSatellitesInView")->text(), QString("No Fix"));
    }
};

QTEST_MAIN(TestGpsStatusTab)

#include "tst_gpsstatustab.moc"
