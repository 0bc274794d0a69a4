// The other-vessels table and the satellite plot under load: one complete
// redraw of the table over thousands of stations (the table rebuilds every
// cell, once a second and soon after reports), one rebuild of the plot from
// a report of 48 satellites, and the engine's receive path with both views
// attached, against the same path without them.
//
// The views are shown on the offscreen platform; "paint" variants include
// the widget's repaint, as the window would do it on the next pass of the
// event loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>
#include <ctime>

#include <qwt_plot.h>
#include <qwt_plot_canvas.h>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "AisEncoder.h"
#include "AisFleet.h"
#include "GpsStatusTab.h"
#include "OtherVesselsTab.h"
#include "SatelliteData.h"
#include "SerialController.h"
#include "VesselData.h"
#include "cNmeaSentence.h"

namespace {

double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// An engine that has heard a fleet long enough for every station to have
// reported its position and most of them their names.
struct FleetEngine {
    SerialController link;
    AisController engine;
    VesselData* vessels = nullptr;

    explicit FleetEngine(int stations)
    {
        engine.OnSerialOpened(&link);
        AisControllerTestAccess::SetDeviceKind(engine, AisController::Tarvel);
        QObject::connect(&engine, &AisController::VesselDataReceived,
                         [this](VesselData* data) { vessels = data; });
        // The own position, so that ranges and bearings are measured.
        engine.OnReceived(cNmeaSentence::Framed("$GPRMC,120000.00,A,5048.0000,N,00106.0000,W,0.1,12.0,010124,,,A"));
        AisFleet fleet(stations, 7);
        for (int i = 0; i < stations * 12; ++i) {
            for (const QString& sentence : fleet.NextSentences())
                engine.OnReceived(sentence + "\r\n");
        }
        engine.OnReceived(cNmeaSentence::Framed("$GPRMC,120001.00,A,5048.0000,N,00106.0000,W,0.1,12.0,010124,,,A"));
    }
    ~FleetEngine() { engine.OnSerialClosed(&link); }
};

void StopTimers(QObject& view)
{
    for (QTimer* timer : view.findChildren<QTimer*>())
        timer->stop();
}

}  // namespace

// One redraw of the table, as its timer makes it, after a second of the
// fleet's traffic (untimed), in these cases:
//   0  the table in the list's order (as it starts, before a header is clicked)
//   1  sorted by range while the own vessel moves: every range changes, so
//      the table leaves sorting off while it writes and sorts again after
//   2  sorted by name: the order stands, sorting stays on
//   3  built anew (as after a new link or a changed filter)
//   4  as 1, and the visible part painted
//   5  the table a page of a window on which another page is shown: kept
//      out of sight, it draws nothing
static void BM_OtherVesselsRefresh(benchmark::State& state)
{
    const int stations = int(state.range(0));
    const int mode = int(state.range(1));
    FleetEngine fleet(stations);
    if (!fleet.vessels || fleet.vessels->GetOtherVesselCount() < stations) {
        state.SkipWithError("the fleet did not fill the station list");
        return;
    }
    // Made before the table, so that the table leaves it before it goes.
    QTabWidget window;
    OtherVesselsTab tab;
    StopTimers(tab);
    tab.resize(937, 803);
    if (mode == 5) {
        window.addTab(new QWidget, QStringLiteral("shown"));
        window.addTab(&tab, QStringLiteral("Other Vessels"));
        window.resize(937, 803);
        window.show();
    } else {
        tab.show();
    }
    QTableWidget* table = tab.findChild<QTableWidget*>("tableOtherVessels");
    tab.OnVesselDataReceived(fleet.vessels);
    tab.OnTimeout();
    if (mode == 1 || mode == 4)
        table->sortByColumn(8, Qt::AscendingOrder);
    if (mode == 2)
        table->sortByColumn(1, Qt::AscendingOrder);
    QApplication::processEvents();

    AisFleet traffic(stations, 7);
    int second = 0;
    double worstMs = 0;
    QElapsedTimer one;
    for (auto _ : state) {
        state.PauseTiming();
        // About forty messages a second, and the own vessel a little further on.
        for (int i = 0; i < 40; ++i) {
            for (const QString& sentence : traffic.NextSentences())
                fleet.engine.OnReceived(sentence + "\r\n");
        }
        ++second;
        fleet.engine.OnReceived(cNmeaSentence::Framed(
            QString("$GPRMC,12%1.00,A,5048.%2,N,00106.0000,W,5.1,12.0,010124,,,A")
                .arg(second % 10000, 4, 10, QChar('0'))
                .arg(second % 10000, 4, 10, QChar('0'))));
        if (mode == 3)
            tab.OnAisOpened(nullptr);
        QApplication::processEvents();
        state.ResumeTiming();

        one.start();
        tab.OnTimeout();
        if (mode == 4)
            table->viewport()->repaint();
        worstMs = qMax(worstMs, one.nsecsElapsed() / 1e6);
    }
    state.counters["rows"] = table->rowCount();
    state.counters["worst_ms"] = worstMs;
    QApplication::processEvents();
}
BENCHMARK(BM_OtherVesselsRefresh)
    ->ArgNames({"stations", "case"})
    ->Args({100, 0})
    ->Args({3000, 0})
    ->Args({3000, 1})
    ->Args({3000, 2})
    ->Args({3000, 3})
    ->Args({3000, 4})
    ->Args({3000, 5})
    ->Unit(benchmark::kMillisecond);

// A report of 48 satellites in the mode of 48 positions: every bar item
// deleted, made again and the plot replotted (the report is drawn on the
// next pass of the event loop); optionally the plot painted.
static void BM_SatellitePlotRedraw(benchmark::State& state)
{
    const bool paint = state.range(0) != 0;
    SatelliteData satellites;
    satellites.SetFixStatus(SatelliteData::Fix3D);
    for (int i = 0; i < 16; ++i) {
        satellites.SetSatellite(SatelliteData::GnssGps, 1 + i, 30, 10 * i, 20 + i, true);
        satellites.SetSatellite(SatelliteData::GnssGlonass, 65 + i, 40, 10 * i, 25 + i, true);
        satellites.SetSatellite(SatelliteData::GnssGalileo, 1 + i, 50, 10 * i, 30 + i, true);
        if (i % 2) {
            satellites.SetSatelliteActive(1 + i, SatelliteData::GnssGps, true);
            satellites.SetSatelliteActive(65 + i, SatelliteData::GnssGlonass, true);
        }
    }
    GpsStatusTab tab;
    tab.resize(870, 480);
    // Hidden, the event loop draws nothing; the paint is asked for below.
    if (paint)
        tab.show();
    tab.OnGnssMode(10);
    QwtPlot* plot = tab.findChild<QwtPlot*>();
    tab.OnSatelliteDataReceived(&satellites);
    QApplication::processEvents();

    for (auto _ : state) {
        tab.OnSatelliteDataReceived(&satellites);
        QApplication::processEvents();
        if (paint)
            plot->repaint();
    }
    state.counters["bars"] = plot->itemList(QwtPlotItem::Rtti_PlotHistogram).size();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SatellitePlotRedraw)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A second of a busy unit's output (GNSS sentences and the messages of
// 3000 stations) handed to the engine's receive slot, without the views
// (range 0), with both attached and shown (range 1), and with both attached
// but not shown, the vessel table a page of a window on which another page
// is shown (range 2). The time measured is that of the receive path alone;
// the views draw on the event loop's next pass, which runs after each
// second untimed, and its CPU time is reported apart as view_ms_per_second.
// The table redraws at most once a second of wall time, so at the
// benchmark's pace, many traffic-seconds a wall-second, it runs less often
// than it would in real time; view_ms_per_second is a lower bound for it.
static void BM_ReceivePathWithViews(benchmark::State& state)
{
    const bool views = state.range(0) != 0;
    FleetEngine fleet(3000);
    GpsStatusTab gps;
    // Made before the table, so that the table leaves it before it goes.
    QTabWidget window;
    OtherVesselsTab others;
    if (views) {
        gps.resize(870, 480);
        others.resize(937, 803);
        if (state.range(0) == 1) {
            gps.show();
            others.show();
        } else {
            window.addTab(new QWidget, QStringLiteral("shown"));
            window.addTab(&others, QStringLiteral("Other Vessels"));
            window.resize(937, 803);
            window.show();
        }
        gps.OnAisOpened(&fleet.engine);
        others.OnAisOpened(&fleet.engine);
        gps.OnGnssMode(3);
    }

    QStringList second;
    second << cNmeaSentence::Framed("$GPRMC,120002.00,A,5048.0000,N,00106.0000,W,0.1,12.0,010124,,,A");
    second << cNmeaSentence::Framed("$GNGSA,A,3,01,03,06,09,12,17,19,23,,,,,1.6,0.9,1.3,1");
    second << cNmeaSentence::Framed("$GNGSA,A,3,65,66,72,81,,,,,,,,,1.6,0.9,1.3,2");
    second << cNmeaSentence::Framed("$GPGSV,3,1,11,01,45,123,40,03,30,045,38,06,12,300,31,09,60,200,44");
    second << cNmeaSentence::Framed("$GPGSV,3,2,11,12,05,010,22,17,70,090,45,19,25,250,36,23,40,330,41");
    second << cNmeaSentence::Framed("$GPGSV,3,3,11,25,08,150,,31,15,200,29,32,03,100,");
    second << cNmeaSentence::Framed("$GLGSV,2,1,06,65,50,100,39,66,20,160,33,72,35,280,37,81,10,020,27");
    second << cNmeaSentence::Framed("$GLGSV,2,2,06,82,65,210,42,88,02,330,");
    AisFleet traffic(3000, 7);
    for (int i = 0; i < 40; ++i) {
        for (const QString& sentence : traffic.NextSentences())
            second << sentence + "\r\n";
    }

    qint64 lines = 0;
    double loopCpu = 0;
    for (auto _ : state) {
        for (const QString& line : second)
            fleet.engine.OnReceived(line);
        lines += second.size();
        state.PauseTiming();
        const double before = ProcessCpuSeconds();
        QApplication::processEvents();
        loopCpu += ProcessCpuSeconds() - before;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(lines);
    state.counters["lines_per_second"] = second.size();
    state.counters["view_ms_per_second"] = state.iterations() ? loopCpu / double(state.iterations()) * 1e3 : 0.0;
    if (views) {
        gps.OnAisClosed(&fleet.engine);
        others.OnAisClosed(&fleet.engine);
    }
}
BENCHMARK(BM_ReceivePathWithViews)->ArgName("views")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
