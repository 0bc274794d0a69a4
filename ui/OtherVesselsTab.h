#pragma once

#include <QElapsedTimer>
#include <QHashFunctions>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>
#include <unordered_map>

class AisController;
class GeoPosition;
class QTableWidgetItem;
class QTimer;
class VesselData;

namespace Ui {
class OtherVesselsTab;
}

// The AIS stations the unit receives, one row each, optionally led by the
// own vessel, filtered by the beginning of the MMSI. The table is brought up
// to date once a second and soon after the engine's reports, while it is on
// screen, and at once when it comes on screen; only the cells that changed
// are written and only those in sight are painted again.
class OtherVesselsTab : public QWidget
{
    Q_OBJECT

public:
    // Reports closer together than this are drawn together: a busy channel
    // brings dozens a second, more than anyone can read in a table of
    // figures, and each redraw of a large table takes the window's time.
    // Once a second is also how often the report ages change.
    static const int MinReportRedrawSpacingMs = 1000;
    static const int RedrawIntervalMs = 1000;
    static const int ColumnCount = 11;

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

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Range and bearing as measured from one own position to one station
    // position; measured again only when either moves.
    struct Measure {
        bool valid = false;
        double fromLatitude = 0.0;
        double fromLongitude = 0.0;
        double toLatitude = 0.0;
        double toLongitude = 0.0;
        double range = 0.0;
        double bearing = 0.0;
    };
    // What a station's row was made from: while it stays the same, only
    // the report age of the row can change.
    struct Source {
        int type = -1;
        double sog = 0.0;
        double cog = 0.0;
        QString name;
        QString callSign;
        bool hasPosition = false;
        double latitude = 0.0;
        double longitude = 0.0;
        double range = 0.0;
        double bearing = 0.0;
        bool operator==(const Source &other) const;
    };
    // What the cells of one row show.
    struct Cells {
        QString text[4];       // MMSI, name, call sign, class
        bool located = false;  // speed, course, range and bearing shown
        double number[4] = {}; // those four, to two decimals
        QString latitude;
        QString longitude;
        int age = 0;
    };
    // A row of the table and the station it shows. Its items keep their
    // identity while the table sorts them, so a station finds its row
    // wherever sorting has put it.
    struct Row {
        QTableWidgetItem *items[ColumnCount] = {};
        Cells cells;
        // The position the latitude and longitude texts were made from.
        bool hasTexts = false;
        double latitude = 0.0;
        double longitude = 0.0;
        unsigned seenIn = 0;  // the redraw that last wanted this row
        unsigned changed = 0; // the columns written by that redraw, a bit each
        Measure measure;
        Source source;
    };
    struct Wanted {
        QString key;
        Cells cells;
        Row *row = nullptr;
        int place = -1;  // in the list of other stations; -1 for the own vessel
        bool hasPosition = false;
        double latitude = 0.0;
        double longitude = 0.0;
        Measure measure;
        Source source;
        // The row shows this station as it is, but for the age.
        bool unchanged = false;
        int age = 0;
    };

    // Drawn only where someone can see it: within a window, while this is
    // the view shown; on its own (no window around it), always.
    bool OnScreen() const;
    void FitColumns();
    void Redraw();
    void RepaintChanged();
    bool InSortOrder(int column, Qt::SortOrder order) const;
    void Rebuild(QVector<Wanted> &wanted);
    void NotePlaces(int stations);
    Cells MakeCells(const QString &mmsi, int type, double sog, double cog, const QString &name,
                    const QString &callSign, const GeoPosition *position, double range, double bearing,
                    qint64 ageSeconds, const Row *row, Wanted &wanted) const;
    void Write(Row &row, Cells &&cells, bool all);
    static void WriteAge(Row &row, int age);
    static bool SameInColumn(const Cells &a, const Cells &b, int column);
    QTableWidgetItem *NewCell(int column) const;

    std::unique_ptr<Ui::OtherVesselsTab> ui;
    bool showOwnVessel = false;
    VesselData *vesselData = nullptr;
    QTimer *redrawTimer = nullptr;
    QTimer *reportTimer = nullptr;  // the redraw after a report
    QElapsedTimer sinceRedraw;
    QString mmsiFilter;
    int fullWidths[ColumnCount] = {};   // where there is room
    int leastWidths[ColumnCount] = {};  // the least a column gives way to
    std::unique_ptr<QTableWidgetItem> centredCell;
    std::unique_ptr<QTableWidgetItem> rightCell;
    struct KeyHash {
        size_t operator()(const QString &key) const { return qHash(key); }
    };
    // The rows by the text of their MMSI cell (references stay valid while
    // rows are added); rowsValid false when the table must be built anew.
    std::unordered_map<QString, Row, KeyHash> rows;
    bool rowsValid = false;
    unsigned redraws = 0;
    // The row of each station of the list at the last redraw, by its place
    // in the list (null where the filter left it out): a station usually
    // keeps its place, and this spares a look-up by MMSI.
    QVector<Row *> rowByPlace;
    QVector<Wanted> wanted;
};
