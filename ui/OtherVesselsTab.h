#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <memory>

class AisController;
class QTableWidgetItem;
class QTimer;
class VesselData;

namespace Ui {
class OtherVesselsTab;
}

// The AIS stations the unit receives, one row each, optionally led by the
// own vessel, filtered by the beginning of the MMSI. The whole table is
// drawn again once a second and soon after each report of the engine.
class OtherVesselsTab : public QWidget
{
    Q_OBJECT

public:
    // Reports closer together than this are drawn together: a busy channel
    // brings dozens a second, and one redraw of a large table takes
    // milliseconds of the window's time.
    static const int MinReportRedrawSpacingMs = 200;
    static const int RedrawIntervalMs = 1000;

    explicit OtherVesselsTab(QWidget *parent = nullptr);
    ~OtherVesselsTab() override;

    void UpdateTab();

    // The value a numeric cell holds: x to two decimals, half up.
    static double TwoDecimals(double x);

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnVesselDataReceived(VesselData *vesselData);
    void OnTimeout();
    void on_lineEdit_MMSI_filter_textEdited(const QString &text);

private:
    void Redraw();
    void FillRow(int row, const QString &mmsi, int type, double sog, double cog, const QString &name,
                 const QString &callSign, const QString &latitude, const QString &longitude,
                 double range, double bearing, qint64 ageSeconds);
    QTableWidgetItem *TextCell(const QTableWidgetItem &prototype, const QString &text) const;
    QTableWidgetItem *NumberCell(const QVariant &value) const;

    std::unique_ptr<Ui::OtherVesselsTab> ui;
    bool showOwnVessel = false;
    VesselData *vesselData = nullptr;
    QTimer *redrawTimer = nullptr;
    QTimer *reportTimer = nullptr;  // the redraw after a report
    QElapsedTimer sinceRedraw;
    QString mmsiFilter;
    std::unique_ptr<QTableWidgetItem> centredCell;
    std::unique_ptr<QTableWidgetItem> rightCell;
};
