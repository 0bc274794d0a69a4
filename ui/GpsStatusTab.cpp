#include "GpsStatusTab.h"

#include "ui_GpsStatusTab.h"

#include <QFont>
#include <QLabel>
#include <QPen>
#include <QShowEvent>
#include <QTimer>
#include <QVector>

#include <qwt_interval.h>
#include <qwt_plot.h>
#include <qwt_plot_canvas.h>
#include <qwt_plot_grid.h>
#include <qwt_scale_widget.h>
#include <qwt_text.h>

#include "GeoPosition.h"
#include "GpsData.h"
#include "GpsScaleDraw.h"
#include "HistogramItem.h"
#include "QwtIntervalData.h"

namespace {

// One bit each, so a mode can hold several constellations in one value and be tested with a
// bitwise and.
enum Constellation : unsigned int {
    Gps = 0x1,
    Glonass = 0x2,
    BeiDou = 0x4,
    Galileo = 0x8
};

// The receiver's modes: which constellations it tracks, and so how many
// bar positions the chart has. A mode of more than one constellation also
// shows the satellites reported under the combined talker.
struct GnssModeInfo {
    // The number OnGnssMode receives; the codes have gaps, so look them up with FindMode rather
    // than using them as an index.
    int code;
    // Untranslated source text; it goes through tr() only when the label is set.
    const char *name;
    // Must lie between 1 and MaxSlots, or SetNumSatellites ignores it and the chart keeps its
    // former width.
    int slotCount;
    unsigned int constellations;
};

// Each constellation adds 16 positions: one gives 16, two give 32, three give 48.
const GnssModeInfo kModes[] = {
    {0, QT_TRANSLATE_NOOP("GpsStatusTab", "GPS only"), 16, Gps},
    {1, QT_TRANSLATE_NOOP("GpsStatusTab", "GLONASS only"), 16, Glonass},
    {3, QT_TRANSLATE_NOOP("GpsStatusTab", "GLONASS and GPS"), 32, Gps | Glonass},
    {4, QT_TRANSLATE_NOOP("GpsStatusTab", "BeiDou only"), 16, BeiDou},
    {6, QT_TRANSLATE_NOOP("GpsStatusTab", "GPS and BeiDou"), 32, Gps | BeiDou},
    {8, QT_TRANSLATE_NOOP("GpsStatusTab", "GLONASS and BeiDou"), 32, Glonass | BeiDou},
    {10, QT_TRANSLATE_NOOP("GpsStatusTab", "GPS, GLONASS and Galileo"), 48, Gps | Glonass | Galileo},
    {11, QT_TRANSLATE_NOOP("GpsStatusTab", "GPS, Galileo and BeiDou"), 48, Gps | Galileo | BeiDou},
};

// Returns null for a code not in the table, such as 2 or 5, so callers must check. The pointer
// refers to the static table and stays valid.
const GnssModeInfo *FindMode(int code)
{
    for (const GnssModeInfo &mode : kModes) {
        if (mode.code == code)
            return &mode;
    }
    return nullptr;
}

// Subtracting one and masking clears the lowest set bit, so something remains only if a second bit
// was set: 0x3 & 0x2 is 0x2, but 0x4 & 0x3 is 0. Zero also gives false.
bool Several(unsigned int constellations)
{
    return (constellations & (constellations - 1)) != 0;
}

// The pairs are chosen by the satellite's used flag. SBAS has a single colour, which
// SetHistogramData puts in place of the pair's.
const QColor kGpsUsed(129, 238, 51);
const QColor kGpsUnused(60, 182, 223);
const QColor kSbas(255, 165, 0);
const QColor kGlonassUsed(2, 157, 59);
const QColor kGlonassUnused(0, 21, 146);
const QColor kBeiDouUsed(255, 0, 0);
const QColor kBeiDouUnused(255, 148, 164);
const QColor kGalileoUsed(128, 0, 255);
const QColor kGalileoUnused(190, 130, 255);

// Combined-talker satellites numbered 65 to 99 are GLONASS ones; any other
// combined number tells no constellation.
QColor BarColour(const SatelliteData::Satellite &satellite)
{
    // There is no default case, so a compiler that warns about unhandled enumerators can point
    // here when a satellite type is added.
    switch (satellite.type) {
    case SatelliteData::GnssGps:
        return satellite.used ? kGpsUsed : kGpsUnused;
    case SatelliteData::GnssGlonass:
        return satellite.used ? kGlonassUsed : kGlonassUnused;
    case SatelliteData::GnssCombined:
        if (satellite.prn >= 65 && satellite.prn <= 99)
            return satellite.used ? kGlonassUsed : kGlonassUnused;
        return QColor(Qt::white);
    case SatelliteData::GnssGalileo:
        return satellite.used ? kGalileoUsed : kGalileoUnused;
    case SatelliteData::GnssBeiDou:
        return satellite.used ? kBeiDouUsed : kBeiDouUnused;
    case SatelliteData::GnssNone:
        break;
    }
    return QColor(Qt::white);
}

// Works on a copy, so the family and other attributes of the base font carry over and the base
// itself stays unchanged.
QFont PixelFont(const QFont &base, int pixels, bool bold)
{
    QFont font(base);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

GpsStatusTab::GpsStatusTab(QWidget *parent)
    : QWidget(parent), ui(new Ui::GpsStatusTab)
{
    ui->setupUi(this);

    const QFont caption = PixelFont(font(), 11, true);
    const QFont text = PixelFont(font(), 11, false);
    for (QLabel *label : {ui->labelStatusLabel, ui->labelLatitudeLabel, ui->labelLongitudeLabel,
                          ui->labelCOGLabel, ui->labelSOGLabel, ui->labelUTCLabel,
                          ui->labelSatellitesInViewLabel, ui->labelSatellitesInUseLabel,
                          ui->labelGnssModeLabel})
        label->setFont(caption);
    for (QLabel *label : {ui->labelStatus, ui->labelLatitude, ui->labelLongitude, ui->labelCOG,
                          ui->labelSOG, ui->labelUTC, ui->labelSatellitesInView,
                          ui->labelSatellitesInUse, ui->labelGnssMode, ui->labelGreen,
                          ui->labelBlue, ui->labelOrange, ui->labelGlonassUsed,
                          ui->labelGlonassUnused, ui->labelBeiDouUsed, ui->labelBeiDouUnused,
                          ui->labelGalileoUsed, ui->labelGalileoUnused})
        label->setFont(text);

    // A child of the tab, so it is deleted with it; the canvas, grid and scale draw made below
    // pass to the plot.
    plot = new QwtPlot(this);
    plot->setObjectName(QStringLiteral("plotSatellites"));
    plot->setGeometry(320, 0, 550, 480);
    plot->setContentsMargins(10, 10, 10, 10);
    plot->setTitle(tr("GNSS Satellite Signal Levels"));
    auto *canvas = new QwtPlotCanvas();
    canvas->setFrameStyle(QFrame::NoFrame);
    plot->setCanvas(canvas);
    // After the canvas: the background belongs to it.
    plot->setCanvasBackground(QBrush(Qt::white));

    // A fixed range turns off autoscaling, so bar heights stay comparable from one report to the
    // next.
    plot->setAxisScale(QwtPlot::yLeft, 0.0, 60.0);
    plot->setAxisTitle(QwtPlot::yLeft, tr("C/No [dBHz]"));
    plot->setAxisTitle(QwtPlot::xBottom, tr("Satellite ID"));
    plot->setAxisMaxMinor(QwtPlot::xBottom, 1);

    auto *grid = new QwtPlotGrid();
    grid->enableX(false);
    grid->enableXMin(true);
    grid->enableY(true);
    grid->enableYMin(true);
    grid->setMajorPen(QPen(Qt::black, 0, Qt::DotLine));
    grid->setMinorPen(QPen(Qt::gray, 0, Qt::DotLine));
    grid->attach(plot);

    // Single shot with interval 0: it fires once the event loop has dealt with what is already
    // waiting. The lambda reads the pending pointer at that moment, so it draws the newest report,
    // not the one that started the timer.
    satelliteTimer = new QTimer(this);
    satelliteTimer->setSingleShot(true);
    satelliteTimer->setInterval(0);
    connect(satelliteTimer, &QTimer::timeout, this, [this] { ShowSatellites(pendingSatellites); });
    fixTimer = new QTimer(this);
    fixTimer->setSingleShot(true);
    fixTimer->setInterval(0);
    connect(fixTimer, &QTimer::timeout, this, [this] { ShowFix(pendingFix); });

    // Without a list every position reads "--" until satellites come.
    scaleDraw = new GpsScaleDraw();
    plot->setAxisScaleDraw(QwtPlot::xBottom, scaleDraw);

    // Has to come after the plot, the timers and the scale draw exist, because it flushes, sets
    // the axis and redraws.
    OnGnssMode(0);
    receiverKind = AisController::GnssTypeNone;
    ShowSbasKey(true);

    plot->replot();
    plot->show();
}

GpsStatusTab::~GpsStatusTab()
{
    // The plot deletes its items; the table of them must not outlive it.
    DeleteBars();
}

bool GpsStatusTab::IsSelected() const
{
    return selected;
}

// Clears what the previous link left and returns to mode 0 until the new engine reports its own.
// Unique connections keep a repeated open of the same engine from delivering each report twice.
void GpsStatusTab::OnAisOpened(AisController *aisController)
{
    OnGpsDataReceived(nullptr);
    OnSatelliteDataReceived(nullptr);
    OnGnssMode(0);
    engine = aisController;
    if (!engine)
        return;
    connect(engine, &AisController::GpsDataReceived, this, &GpsStatusTab::OnGpsDataReceived,
            Qt::UniqueConnection);
    connect(engine, &AisController::SatelliteDataReceived, this, &GpsStatusTab::OnSatelliteDataReceived,
            Qt::UniqueConnection);
    connect(engine, &AisController::GnssType, this, &GpsStatusTab::OnGnssType, Qt::UniqueConnection);
    connect(engine, &AisController::GnssMode, this, &GpsStatusTab::OnGnssMode, Qt::UniqueConnection);
    // The tab may have been selected before there was an engine to filter, so the request
    // TabSelected could not send is made here.
    if (selected)
        engine->SetGPSTempFilter(kAllGnssSentences);
}

// Draws a waiting satellite report before letting go of the engine. The argument and the
// remembered engine are both disconnected; when they are the same object, the second round finds
// nothing to undo.
void GpsStatusTab::OnAisClosed(AisController *aisController)
{
    FlushSatellites();
    for (AisController *source : {aisController, engine}) {
        if (!source)
            continue;
        disconnect(source, &AisController::GpsDataReceived, this, &GpsStatusTab::OnGpsDataReceived);
        disconnect(source, &AisController::SatelliteDataReceived, this,
                   &GpsStatusTab::OnSatelliteDataReceived);
        disconnect(source, &AisController::GnssType, this, &GpsStatusTab::OnGnssType);
        disconnect(source, &AisController::GnssMode, this, &GpsStatusTab::OnGnssMode);
    }
    engine = nullptr;
}

// The flag is set even without an engine, so that OnAisOpened knows to ask for the wider filter
// later.
void GpsStatusTab::TabSelected()
{
    if (engine)
        engine->SetGPSTempFilter(kAllGnssSentences);
    selected = true;
}

void GpsStatusTab::TabDeselected()
{
    // Without this check, a deselect with no select before it would send the default filter to the
    // engine needlessly.
    if (!selected)
        return;
    if (engine)
        engine->SetGPSTempFilter(kDefaultGnssSentences);
    selected = false;
}

// A report is stored and shown later by ShowFix; null means the fix is lost and is acted on at
// once.
void GpsStatusTab::OnGpsDataReceived(GpsData *gpsData)
{
    if (gpsData) {
        pendingFix = gpsData;
        if (!fixTimer->isActive())
            fixTimer->start();
        return;
    }
    // The fix is gone: a report still waiting is over too.
    fixTimer->stop();
    // Flushed before the bars are deleted; a report left waiting would otherwise fire afterwards
    // and put bars back on the cleared chart.
    FlushSatellites();
    const QString noFix = tr("No Fix");
    for (QLabel *label : {ui->labelUTC, ui->labelLatitude, ui->labelLongitude, ui->labelSOG, ui->labelCOG})
        label->setText(noFix);
    DeleteBars();
    scaleDraw->SetLabels(nullptr);
    Refresh();
}

// Speed and course are written with three decimals, so 7.5 reads "7.500". A report without a
// position leaves latitude and longitude blank instead of keeping old ones.
void GpsStatusTab::ShowFix(GpsData *gpsData)
{
    if (!gpsData)
        return;
    ui->labelUTC->setText(gpsData->Time().toString(QStringLiteral("hh:mm:ss")));
    const GeoPosition *position = gpsData->GetGeoPosition();
    ui->labelLatitude->setText(position ? position->GetLatitudeString() : QString());
    ui->labelLongitude->setText(position ? position->GetLongitudeString() : QString());
    ui->labelSOG->setText(QString::number(gpsData->Speed(), 'f', 3));
    ui->labelCOG->setText(QString::number(gpsData->Course(), 'f', 3));
}

// Decides whether a stored satellite belongs on the chart: it must exist, have a positive number
// and fit the current mode. The satellite is filled in as a side effect, so use its contents only
// when this returns true.
bool GpsStatusTab::Counts(const SatelliteData *satelliteData, int index, SatelliteData::Satellite &satellite) const
{
    return satelliteData->GetSatellite(index, satellite) && satellite.prn > 0
           && isCompatibleWithGnssMode(satellite.type);
}

// A report waits for the timer, replacing one not yet drawn. Null flushes that report first, so
// the fix status still comes from it, and then empties the bars and counts.
void GpsStatusTab::OnSatelliteDataReceived(SatelliteData *satelliteData)
{
    if (satelliteData) {
        pendingSatellites = satelliteData;
        if (!satelliteTimer->isActive())
            satelliteTimer->start();
        return;
    }
    FlushSatellites();
    ShowNoSatellites();
}

// Draws a waiting report now, and does nothing if none waits. The timer is stopped before drawing,
// so the same report is not drawn a second time.
void GpsStatusTab::FlushSatellites()
{
    if (!satelliteTimer->isActive())
        return;
    satelliteTimer->stop();
    ShowSatellites(pendingSatellites);
}

// Gives every position a white bar of height zero, rather than removing the bars as DeleteBars
// does.
void GpsStatusTab::ShowNoSatellites()
{
    for (int position = 0; position < numSlots; ++position)
        SetSatelliteHistogram(position, 0.0, QColor(Qt::white));
    const QString noFix = tr("No Fix");
    ui->labelSatellitesInView->setText(noFix);
    ui->labelSatellitesInUse->setText(noFix);
    scaleDraw->SetLabels(&xLabels);
    Refresh();
}

// Rebuilds the chart in two passes: satellites stored at an index below numSlots keep that index
// as their position, then those stored further on fill the gaps.
void GpsStatusTab::ShowSatellites(SatelliteData *satelliteData)
{
    // The data went with their engine before the chart got to them.
    if (!satelliteData)
        return;

    switch (satelliteData->GetFixStatus()) {
    case SatelliteData::Fix2D:
        ui->labelStatus->setText(tr("2D Fix"));
        break;
    case SatelliteData::Fix3D:
        ui->labelStatus->setText(tr("3D Fix"));
        break;
    default:
        ui->labelStatus->setText(tr("No Fix"));
        break;
    }

    // The second pass takes a null bar to mean a free position, so the old bars must go before the
    // first pass starts.
    DeleteBars();
    xLabels.clear();

    SatelliteData::Satellite satellite;
    const QString none = QStringLiteral("--");
    for (int position = 0; position < numSlots; ++position) {
        // A satellite without a signal level still gets a bar, of height zero, and so holds its
        // position against the second pass.
        if (Counts(satelliteData, position, satellite)) {
            double value = 0.0;
            QColor colour(Qt::white);
            SetHistogramData(satellite, value, colour);
            SetSatelliteHistogram(position, value, colour);
            xLabels.append(QString::number(satellite.prn));
        } else {
            // Adds a label for empty positions too, so the list has exactly numSlots entries and
            // the second pass can replace them by index.
            xLabels.append(none);
        }
    }

    // Satellites stored beyond the chart's positions take the free ones.
    if (numSlots < MaxSlots) {
        int free = 0;
        for (int index = numSlots; index < MaxSlots; ++index) {
            if (!Counts(satelliteData, index, satellite))
                continue;
            // The search resumes where the last one stopped, since a position just filled is no
            // longer null. With 16 positions and only 6 and 8 free, satellites stored at 16 and 20
            // go to 6 and 8.
            while (free < numSlots && bars[free])
                ++free;
            // The chart is full; the remaining satellites get no bar.
            if (free >= numSlots)
                break;
            double value = 0.0;
            QColor colour(Qt::white);
            SetHistogramData(satellite, value, colour);
            SetSatelliteHistogram(free, value, colour);
            xLabels[free] = QString::number(satellite.prn);
        }
    }

    // Adds up only the constellations of the current mode. For a mode not in the table, the label
    // keeps its last text.
    if (const GnssModeInfo *mode = FindMode(gnssMode)) {
        int inView = 0;
        if (mode->constellations & Gps)
            inView += satelliteData->GpsSatellitesInView();
        if (mode->constellations & Glonass)
            inView += satelliteData->GlonassSatellitesInView();
        if (mode->constellations & BeiDou)
            inView += satelliteData->BeiDouSatellitesInView();
        if (mode->constellations & Galileo)
            inView += satelliteData->GalileoSatellitesInView();
        ui->labelSatellitesInView->setText(QString::number(inView));
    }
    ui->labelSatellitesInUse->setText(QString::number(satelliteData->GetSatellitesActive()));

    // Set again although the list is the same object: the call also drops the axis's cached texts,
    // which would otherwise show the old numbers.
    scaleDraw->SetLabels(&xLabels);
    Refresh();
}

// The waiting report is drawn first, because drawing an SBAS satellite can show the key again and
// would undo the hiding done here for GnssType4.
void GpsStatusTab::OnGnssType(AisController::GNSSType type)
{
    FlushSatellites();
    receiverKind = type;
    ShowSbasKey(receiverKind != AisController::GnssType4);
}

// A mode missing from the table is still stored: the axis, key and mode label stay as they were,
// but isCompatibleWithGnssMode then rejects every satellite.
void GpsStatusTab::OnGnssMode(int mode)
{
    FlushSatellites();
    gnssMode = mode;
    DeleteBars();
    if (const GnssModeInfo *info = FindMode(mode)) {
        SetNumSatellites(info->slotCount);
        ShowKeyRows(info->constellations);
        ui->labelGnssMode->setText(tr(info->name));
    }
    ShowSbasKey(receiverKind != AisController::GnssType4);
    // The bars went and the axis may have changed: show it now, not with
    // the next satellite report.
    Refresh();
}

// Counts outside 1 to MaxSlots are ignored. The flush comes before numSlots changes, so a waiting
// report is laid out with the old count.
void GpsStatusTab::SetNumSatellites(int n)
{
    if (n > MaxSlots || n < 1)
        return;
    FlushSatellites();
    numSlots = n;
    DeleteBars();
    // Bars are centred on whole numbers and one unit wide, so 16 positions run from -0.5 to 15.5,
    // with half a unit outside the first and last centres.
    plot->setAxisScale(QwtPlot::xBottom, -0.5, n - 0.5, 1.0);
    // Many positions need a smaller font to keep their labels apart.
    plot->setAxisFont(QwtPlot::xBottom, PixelFont(plot->axisFont(QwtPlot::xBottom), n <= 16 ? 11 : 8, false));
}

// Combined-talker satellites pass only in a mode of several constellations: accepted in mode 3
// (GLONASS and GPS), refused in mode 4 (BeiDou only).
bool GpsStatusTab::isCompatibleWithGnssMode(SatelliteData::GnssType type) const
{
    const GnssModeInfo *mode = FindMode(gnssMode);
    if (!mode)
        return false;
    switch (type) {
    case SatelliteData::GnssGps:
        return mode->constellations & Gps;
    case SatelliteData::GnssGlonass:
        return mode->constellations & Glonass;
    case SatelliteData::GnssBeiDou:
        return mode->constellations & BeiDou;
    case SatelliteData::GnssGalileo:
        return mode->constellations & Galileo;
    case SatelliteData::GnssCombined:
        return Several(mode->constellations);
    case SatelliteData::GnssNone:
        break;
    }
    return false;
}

// Without a signal level, value and colour are left untouched, so callers must set them
// beforehand; ShowSatellites passes 0.0 and white.
void GpsStatusTab::SetHistogramData(const SatelliteData::Satellite &satellite, double &value, QColor &colour)
{
    if (!satellite.hasSnr)
        return;
    value = satellite.snr;
    colour = BarColour(satellite);
    if (satellite.sbas) {
        // isHidden() looks at the widget's own state; isVisible() would also be false whenever the
        // whole tab is out of sight.
        colour = kSbas;
        // An SBAS satellite in view needs its key, whatever the receiver.
        if (ui->widgetOrange->isHidden())
            ShowSbasKey(true);
    }
}

// Creates the bar on first use and updates it after that. Positions outside the current chart are
// ignored.
void GpsStatusTab::SetSatelliteHistogram(int position, double value, const QColor &colour)
{
    if (position < 0 || position >= numSlots)
        return;
    // A reference into the table, so a newly made bar is stored there for DeleteBars to find.
    HistogramItem *&bar = bars[position];
    if (!bar)
        bar = new HistogramItem(tr("Satellite ") + QString::number(position));
    bar->setColor(colour);
    // One interval around the position: position 3 covers 2.5 to 3.5, which makes neighbouring
    // bars touch.
    bar->setData(QwtIntervalData(QVector<QwtInterval>{QwtInterval(position - 0.5, position + 0.5)},
                                 QVector<double>{value}));
    bar->attach(plot);
}

// Goes through the whole table, not just numSlots entries, so no bar is left over when the chart
// shrinks. Deleting an item also detaches it from the plot, and the null marks the position as
// free.
void GpsStatusTab::DeleteBars()
{
    for (HistogramItem *&bar : bars) {
        delete bar;
        bar = nullptr;
    }
}

// Shows or hides the used and unused key rows per constellation. The SBAS key is handled apart, by
// ShowSbasKey, as it depends on the receiver type and not on the mode.
void GpsStatusTab::ShowKeyRows(unsigned int constellations)
{
    const bool gps = constellations & Gps;
    const bool glonass = constellations & Glonass;
    const bool beiDou = constellations & BeiDou;
    const bool galileo = constellations & Galileo;
    ui->widgetGreen->setVisible(gps);
    ui->labelGreen->setVisible(gps);
    ui->widgetBlue->setVisible(gps);
    ui->labelBlue->setVisible(gps);
    ui->widgetGlonassUsed->setVisible(glonass);
    ui->labelGlonassUsed->setVisible(glonass);
    ui->widgetGlonassUnused->setVisible(glonass);
    ui->labelGlonassUnused->setVisible(glonass);
    ui->widgetBeiDouUsed->setVisible(beiDou);
    ui->labelBeiDouUsed->setVisible(beiDou);
    ui->widgetBeiDouUnused->setVisible(beiDou);
    ui->labelBeiDouUnused->setVisible(beiDou);
    ui->widgetGalileoUsed->setVisible(galileo);
    ui->labelGalileoUsed->setVisible(galileo);
    ui->widgetGalileoUnused->setVisible(galileo);
    ui->labelGalileoUnused->setVisible(galileo);
}

void GpsStatusTab::ShowSbasKey(bool show)
{
    ui->widgetOrange->setVisible(show);
    ui->labelOrange->setVisible(show);
}

void GpsStatusTab::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (refreshWanted)
        Refresh();
}

void GpsStatusTab::Refresh()
{
    // The bars, labels and scales are kept current; laying out and drawing
    // them can wait for someone to look.
    if (!isVisible()) {
        plot->updateAxes();
        refreshWanted = true;
        return;
    }
    refreshWanted = false;
    plot->replot();
    // The axis does not redraw by itself when only its labels changed.
    plot->axisWidget(QwtPlot::xBottom)->update();
}
