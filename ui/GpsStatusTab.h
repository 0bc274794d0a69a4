#pragma once

#include <QColor>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

#include "AisController.h"
#include "SatelliteData.h"

class GpsData;
class GpsScaleDraw;
class HistogramItem;
class QShowEvent;
class QTimer;
class QwtPlot;

namespace Ui {
class GpsStatusTab;
}

// The unit's own GNSS fix and a bar chart of the signal level of every
// satellite it reports, coloured by constellation and by whether the
// satellite is used in the fix. While it is the current tab it has the
// unit pass on all of its GNSS sentences.
class GpsStatusTab : public QWidget
{
    Q_OBJECT

public:
    static const int MaxSlots = SatelliteData::TableSize;

    explicit GpsStatusTab(QWidget *parent = nullptr);
    ~GpsStatusTab() override;

    bool IsSelected() const;

    // n bar positions (no more than 48); every bar goes.
    void SetNumSatellites(int n);
    // Whether the current mode shows satellites of this type.
    bool isCompatibleWithGnssMode(SatelliteData::GnssType type) const;

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnGpsDataReceived(GpsData *gpsData);
    void OnSatelliteDataReceived(SatelliteData *satelliteData);
    void OnGnssType(AisController::GNSSType type);
    void OnGnssMode(int mode);

    void TabSelected();
    void TabDeselected();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The sentence bits of the temporary GNSS output while the tab is
    // current, and the output the unit goes back to.
    static const unsigned int kAllGnssSentences = 49;
    static const unsigned int kDefaultGnssSentences = 1;

    // A report with data waits for the next pass of the event loop, so that
    // the sentences of one burst build the chart once; anything else that
    // changes the chart first lets a waiting report through.
    // The fix likewise, its texts from the last report of the pass.
    void FlushSatellites();
    void ShowFix(GpsData *gpsData);
    void ShowSatellites(SatelliteData *satelliteData);
    void ShowNoSatellites();
    void SetHistogramData(const SatelliteData::Satellite &satellite, double &value, QColor &colour);
    void SetSatelliteHistogram(int position, double value, const QColor &colour);
    void DeleteBars();
    void ShowKeyRows(unsigned int constellations);
    void ShowSbasKey(bool show);
    bool Counts(const SatelliteData *satelliteData, int index, SatelliteData::Satellite &satellite) const;
    // Draws the chart anew; while the tab is hidden, only once it is shown.
    void Refresh();

    std::unique_ptr<Ui::GpsStatusTab> ui;
    AisController *engine = nullptr;
    bool selected = false;
    QwtPlot *plot = nullptr;
    GpsScaleDraw *scaleDraw = nullptr;  // the plot's
    int numSlots = 16;
    int gnssMode = 0;
    AisController::GNSSType receiverKind = AisController::GnssTypeNone;
    QStringList xLabels;
    HistogramItem *bars[MaxSlots] = {};
    QTimer *satelliteTimer = nullptr;
    QPointer<SatelliteData> pendingSatellites;
    QTimer *fixTimer = nullptr;
    QPointer<GpsData> pendingFix;
    bool refreshWanted = false;
};
