#include <QtTest>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "AisController.h"
#include "AisEncoder.h"
#include "EngineRig.h"
#include "EngineWire.h"
#include "MonotonicClock.h"
#include "OtherVesselsTab.h"
#include "Quaymark2Application.h"
#include "VesselData.h"

namespace {

const QString kDegree = QString::fromUtf8("\xc2\xb0");

// Looked up by object name, and a missing table ends the run, so the tests use the pointer
// unchecked. The tab owns the table.
QTableWidget *tableOf(QWidget &tab)
{
    auto *table = tab.findChild<QTableWidget *>(QStringLiteral("tableOtherVessels"));
    if (!table)
        qFatal("no table");
    return table;
}

QLineEdit *filterOf(QWidget &tab)
{
    auto *edit = tab.findChild<QLineEdit *>(QStringLiteral("lineEdit_MMSI_filter"));
    if (!edit)
        qFatal("no filter field");
    return edit;
}

// The shown value of each cell, "" for an empty one; "<none>" where a
// cell has no item at all.
QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *item = table->item(row, column);
        // Numbers become text in their shortest form: 12.35 gives "12.35" and 0.0 gives "0". The
        // expected lists are written that way.
        texts << (item ? item->data(Qt::DisplayRole).toString() : QStringLiteral("<none>"));
    }
    return texts;
}

// Reads from top to bottom as shown, so the result follows the current sorting. Its indexOf()
// finds the row of a station whose place is not known.
QStringList column(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->data(Qt::DisplayRole).toString() : "<none>");
    return texts;
}

// A redraw now, as the tab's second timer makes it.
void redraw(OtherVesselsTab &tab, VesselData *data)
{
    // The first call hands over the data and asks for a drawing a little later; the second draws
    // at once. The tab keeps the pointer, and later OnTimeout() calls show what has changed in the
    // data since, so the data must outlive the tab. Tests declare it first for that.
    tab.OnVesselDataReceived(data);
    tab.OnTimeout();
}

// The tab's once-a-second redraw stopped, so that a test sees only the
// redraws that reports make.
void stopSecondTimer(OtherVesselsTab &tab)
{
    // The tab's single-shot timer is left running, because it makes the delayed drawing that
    // reportsAreDrawnTogether() waits for.
    for (QTimer *timer : tab.findChildren<QTimer *>()) {
        if (!timer->isSingleShot())
            timer->stop();
    }
}

// The rows of the table, one text a row; in a set where rows equal in the
// sorted column may stand in either order.
QStringList tableRows(QTableWidget *table)
{
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << rowTexts(table, row).join('|');
    return rows;
}

// Whether the table shows what one drawn afresh from the same data, with
// the same filter and sorted the same way, shows.
bool sameAsFresh(QTableWidget *table, VesselData &data, int sortColumn, Qt::SortOrder order, const QString &filter,
                 const char *step)
{
    OtherVesselsTab fresh;
    QTableWidget *freshTable = tableOf(fresh);
    if (sortColumn >= 0)
        freshTable->sortByColumn(sortColumn, order);
    QTest::keyClicks(filterOf(fresh), filter);
    redraw(fresh, &data);
    const QStringList shown = tableRows(table);
    const QStringList expected = tableRows(freshTable);
    const bool same = sortColumn < 0 ? shown == expected
                                     : column(table, sortColumn) == column(freshTable, sortColumn)
                                           && QSet<QString>(shown.begin(), shown.end())
                                                  == QSet<QString>(expected.begin(), expected.end())
                                           && shown.size() == expected.size();
    if (!same)
        qWarning("%s:\n shown    %s\n expected %s", step, qPrintable(shown.join("\n          ")),
                 qPrintable(expected.join("\n          ")));
    return same;
}

// The regions the viewport is painted in.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    QVector<QRegion> regions;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions << static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

class TestOtherVesselsTab : public QObject
{
    Q_OBJECT

    static constexpr qint64 kStart = 10'000'000;

private slots:
    void init()
    {
        // From here on the clock moves only when a test moves it. Times are in milliseconds.
        MonotonicClock::SetTestTime(kStart);
    }

    void cleanup()
    {
        // The clock and the application object are shared by all tests. Without the removal and
        // the second reading of the settings, a test that turned ShowOwnVessel on would leave an
        // extra row in the tables of those that follow.
        MonotonicClock::ClearTestTime();
        QSettings(QSettings::UserScope, "Quaymark", "Quaymark2").remove("ShowOwnVessel");
        Quaymark2Application::instance()->ReadSettings();
    }

    void form()
    {
        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        QCOMPARE(tab.objectName(), QString("OtherVesselsTab"));
        QCOMPARE(tab.minimumSize(), QSize(775, 475));
        QCOMPARE(table->columnCount(), 11);
        QCOMPARE(table->rowCount(), 0);
        QStringList headers;
        for (int column = 0; column < table->columnCount(); ++column)
            headers << table->horizontalHeaderItem(column)->text();
        QCOMPARE(headers, QStringList({"MMSI", "Name", "Call Sign", "Class", "Speed (kn)", "Course", "Latitude",
                                       "Longitude", "Range (nm)", "Bearing (" + kDegree + ")", "Report Age (s)"}));
        // The widths given grow only where the fonts need more room.
        const int widths[] = {75, 145, 70, 40, 65, 50, 90, 90, 70, 70, 85};
        for (int column = 0; column < table->columnCount(); ++column)
            QVERIFY2(table->columnWidth(column) >= widths[column], qPrintable(headers.at(column)));
        QVERIFY(table->isSortingEnabled());
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
        QVERIFY(table->alternatingRowColors());
        QVERIFY(!table->wordWrap());
        // 19 pixels, unless the platform's font needs taller rows.
        QCOMPARE(table->verticalHeader()->defaultSectionSize(), qMax(19, table->verticalHeader()->minimumSectionSize()));
        QCOMPARE(filterOf(tab)->maxLength(), 9);
        QCOMPARE(tab.findChild<QLabel *>("label_MMSI_filter")->text(), QString("   MMSI filter:    "));
    }

    // At the window's default size (892 pixels wide, of which the view
    // gets 866) every column is in sight, each header word whole; the
    // columns give way, and take their widths back where there is room.
    void columnsFitTheDefaultWidth()
    {
        // As many stations as a busy channel brings: row numbers of four
        // digits beside the rows, and a scroll bar.
        VesselData data;
        for (int i = 0; i < 3000; ++i)
            data.SetOtherVessel(QString::number(235000000 + i), VesselData::VesselClassA, 1.0, 2.0, 0.0, 0.1, 'A');
        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        redraw(tab, &data);
        tab.resize(866, 580);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        QHeaderView *header = table->horizontalHeader();
        QTRY_VERIFY(header->length() <= table->viewport()->width());
        QCOMPARE(table->horizontalScrollBar()->maximum(), 0);
        const QFontMetrics metrics(header->font());
        for (int column = 0; column < table->columnCount(); ++column) {
            for (const QString &word : table->horizontalHeaderItem(column)->text().split(' '))
                QVERIFY2(metrics.horizontalAdvance(word) < header->sectionSize(column), qPrintable(word));
        }
        QVERIFY(header->height() >= 2 * metrics.lineSpacing());

        QVERIFY(table->verticalScrollBar()->isVisible());
        QVERIFY(header->sectionSize(1) < 145);

        tab.resize(1400, 580);
        QTRY_VERIFY(header->sectionSize(1) >= 145);
        QVERIFY(header->length() < table->viewport()->width());
    }

    void cells_data()
    {
        // Cast to VesselType in the test. The class column shows 1 to 5 as A, B, BASE, SAR and
        // AtoN, and leaves 0 empty.
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("located");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::addColumn<double>("sog");
        QTest::addColumn<double>("cog");
        QTest::addColumn<bool>("ownPosition");
        QTest::addColumn<QStringList>("expected");

        const QString lat0 = "00" + kDegree + " 00' 0.0\"N";
        // Half a degree along the equator gives 30.05 nautical miles, and due east gives bearing
        // 90. The course 359.994 rounds to 359.99, so it stays below 360.
        QTest::newRow("class A east, rounded")
            << 1 << true << 0.0 << 0.5 << 12.346 << 359.994 << true
            << QStringList{"235000001", "NORTHERN STAR", "MABC123", "A", "12.35", "359.99", lat0,
                           "000" + kDegree + " 30' 0.0\"E", "30.05", "90", "12"};
        // Without an own position, range and bearing show "0" and are not left empty. The negative
        // longitude -1.25 becomes 001 degrees 15 minutes W.
        QTest::newRow("class B north")
            << 2 << true << 50.5 << -1.25 << 0.0 << 0.0 << false
            << QStringList{"235000001", "NORTHERN STAR", "MABC123", "B", "0", "0", "50" + kDegree + " 30' 0.0\"N",
                           "001" + kDegree + " 15' 0.0\"W", "0", "0", "12"};
        // This station also lies due east, but at 0.04 nautical miles the bearing is given as 0.
        // The next row, at 0.06, gets its 90, so the limit for a bearing lies between the two.
        QTest::newRow("too close for a bearing")
            << 3 << true << 0.0 << 0.00066547 << 0.0 << 0.0 << true
            << QStringList{"235000001", "NORTHERN STAR", "MABC123", "BASE", "0", "0", lat0,
                           "000" + kDegree + " 00' 2.4\"E", "0.04", "0", "12"};
        QTest::newRow("just far enough")
            << 4 << true << 0.0 << 0.00099821 << 0.0 << 0.0 << true
            << QStringList{"235000001", "NORTHERN STAR", "MABC123", "SAR", "0", "0", lat0,
                           "000" + kDegree + " 00' 3.6\"E", "0.06", "90", "12"};
        QTest::newRow("aid to navigation")
            << 5 << true << 0.0 << 0.5 << 0.0 << 0.0 << true
            << QStringList{"235000001", "NORTHERN STAR", "MABC123", "AtoN", "0", "0", lat0,
                           "000" + kDegree + " 30' 0.0\"E", "30.05", "90", "12"};
        // The kind decides, not the position: with type 0 everything from class to bearing stays
        // empty although speed, course and position were set. The age is still shown.
        QTest::newRow("an unknown kind with a position")
            << 0 << true << 0.0 << 0.5 << 3.0 << 4.0 << true
            << QStringList{"235000001", "NORTHERN STAR", "MABC123", "", "", "", "", "", "", "", "12"};
        // The -1 is never used, since located is false and SetOtherVessel() is not called. The
        // name and call sign alone are enough to create the station and to start its age.
        QTest::newRow("static data only")
            << -1 << false << 0.0 << 0.0 << 0.0 << 0.0 << true
            << QStringList{"235000001", "NORTHERN STAR", "MABC123", "", "", "", "", "", "", "", "12"};
    }

    void cells()
    {
        QFETCH(int, type);
        QFETCH(bool, located);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        QFETCH(double, sog);
        QFETCH(double, cog);
        QFETCH(bool, ownPosition);
        QFETCH(QStringList, expected);

        VesselData data;
        if (ownPosition)
            data.SetOwnVesselPosition(0.0, 0.0);
        if (located)
            data.SetOtherVessel("235000001", VesselData::VesselType(type), sog, cog, latitude, longitude, 'A');
        data.SetOtherVesselName("235000001", "NORTHERN STAR");
        data.SetOtherVesselCallSign("235000001", "MABC123");
        // One millisecond short of 13 seconds, so the expected age of 12 shows that it is cut down
        // to whole seconds and not rounded.
        MonotonicClock::AdvanceTestTime(12'999);

        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        redraw(tab, &data);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(rowTexts(table, 0), expected);

        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(0, column);
            // Read-only and not selectable, but not drawn as disabled.
            QCOMPARE(item->flags(), Qt::ItemFlags(Qt::ItemIsEnabled));
            QCOMPARE(item->font().pixelSize(), 11);
            // MMSI, name, call sign and class are centred; the columns after them are aligned to
            // the right.
            const bool centred = column <= 3;
            QCOMPARE(item->textAlignment(), int((centred ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter));
            const QVariant value = item->data(Qt::DisplayRole);
            // The types matter for sorting: a cell holding an int or a double is ordered by value,
            // one holding text by its characters. An empty cell has an invalid value and is left
            // out of the check.
            if (column == 10)
                QCOMPARE(value.userType(), int(QMetaType::Int));
            else if (value.isValid() && (column == 4 || column == 5 || column == 8 || column == 9))
                QCOMPARE(value.userType(), int(QMetaType::Double));
        }
    }

    // Radio texts stay texts: no markup is read into them.
    void plainTexts()
    {
        VesselData data;
        data.SetOtherVesselName("235000001", "<b>BOLD</b> &amp;");
        data.SetOtherVesselCallSign("235000001", "<i>X</i>");
        OtherVesselsTab tab;
        redraw(tab, &data);
        QCOMPARE(tableOf(tab)->item(0, 1)->text(), QString("<b>BOLD</b> &amp;"));
        QCOMPARE(tableOf(tab)->item(0, 2)->text(), QString("<i>X</i>"));
    }

    void twoDecimals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("half up") << 12.346 << 12.35;
        QTest::newRow("down") << 359.994 << 359.99;
        QTest::newRow("exact") << 9.5 << 9.5;
        QTest::newRow("zero") << 0.0 << 0.0;
        // 0.49 of a hundredth rounds to nothing. The result must be exactly 0, because the
        // relative comparison of doubles leaves no tolerance around zero.
        QTest::newRow("just below a cent") << 0.0049 << 0.0;
    }

    void twoDecimals()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(OtherVesselsTab::TwoDecimals(value), expected);
    }

    void ownVesselRow()
    {
        // Writing the setting is not enough: the application object takes it over in
        // ReadSettings(), and this has to happen before the table is drawn.
        QSettings(QSettings::UserScope, "Quaymark", "Quaymark2").setValue("ShowOwnVessel", true);
        Quaymark2Application::instance()->ReadSettings();

        VesselData data;
        data.SetOwnVessel("232001234", VesselData::VesselClassB, 3.25, 90.0, 'A');
        data.SetOwnVesselName("OWN BOAT");
        data.SetOtherVessel("235000001", VesselData::VesselClassA, 1.0, 2.0, 0.0, 0.5, 'B');
        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        redraw(tab, &data);
        QCOMPARE(table->rowCount(), 2);
        // The own vessel's MMSI is shown with a leading ">". The row is searched for, as the test
        // does not rely on which of the two comes first.
        const int own = column(table, 0).indexOf(">232001234");
        QVERIFY(own >= 0);
        // No own position yet: nothing to measure from.
        QCOMPARE(rowTexts(table, own),
                 QStringList({">232001234", "OWN BOAT", "", "B", "", "", "", "", "", "", "0"}));

        // With a position the own vessel gets its speed and course cells as well, although both
        // were set before. Range and bearing are 0, as it is measured from itself.
        data.SetOwnVesselPosition(50.5, -1.25);
        tab.OnTimeout();
        QCOMPARE(rowTexts(table, column(table, 0).indexOf(">232001234")),
                 QStringList({">232001234", "OWN BOAT", "", "B", "3.25", "90", "50" + kDegree + " 30' 0.0\"N",
                              "001" + kDegree + " 15' 0.0\"W", "0", "0", "0"}));

        // The filter leaves the own vessel in.
        QTest::keyClicks(filterOf(tab), "9");
        // No MMSI here starts with 9, so 235000001 disappears, while 232001234 stays although it
        // does not match either.
        tab.OnTimeout();
        QCOMPARE(column(table, 0), QStringList({">232001234"}));
    }

    void beforeTheFirstReport()
    {
        OtherVesselsTab tab;
        // The redraw slot can run before any data has been handed over; it must then leave the
        // table without rows.
        tab.OnTimeout();
        QCOMPARE(tableOf(tab)->rowCount(), 0);
    }

    void numericSort_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("expected");
        // Stations 1-4: speeds 10.25, 9.5, 100, 2; ages 40, 5, 300, 0.
        QTest::newRow("speed up") << 4 << int(Qt::AscendingOrder) << QStringList{"2", "9.5", "10.25", "100"};
        QTest::newRow("speed down") << 4 << int(Qt::DescendingOrder) << QStringList{"100", "10.25", "9.5", "2"};
        QTest::newRow("course up") << 5 << int(Qt::AscendingOrder) << QStringList{"8", "20", "100", "355.5"};
        QTest::newRow("age up") << 10 << int(Qt::AscendingOrder) << QStringList{"0", "5", "40", "300"};
        // The longitudes 0.05, 1/6, 1 and 2 degrees, seen from 0 on the equator, at about 60.11
        // nautical miles to the degree.
        QTest::newRow("range up") << 8 << int(Qt::AscendingOrder) << QStringList{"3.01", "10.02", "60.11", "120.21"};
    }

    // Sorted by a header, the table keeps that order over redraws, orders
    // numbers as numbers, and every row keeps its own cells.
    void numericSort()
    {
        QFETCH(int, sortColumn);
        QFETCH(int, order);
        QFETCH(QStringList, expected);

        struct Station {
            const char *mmsi;
            double sog;
            double cog;
            double longitude;  // degrees east on the equator
            int age;
        };
        const Station stations[] = {{"235000001", 10.25, 355.5, 2.0, 40},
                                    {"235000002", 9.5, 8.0, 1.0, 5},
                                    {"235000003", 100.0, 100.0, 10.0 / 60.0, 300},
                                    {"235000004", 2.0, 20.0, 0.05, 0}};
        VesselData data;
        data.SetOwnVesselPosition(0.0, 0.0);
        // Each reports its age before the end, half a second from a whole one.
        for (const Station &s : stations) {
            // An age of 40 means a report at 260 seconds; read at 300.5 seconds it is 40.5 and
            // shows as 40. The clock steps back and forth between stations here, which only a test
            // time allows.
            MonotonicClock::SetTestTime(kStart + (300 - s.age) * 1000);
            data.SetOtherVessel(s.mmsi, VesselData::VesselClassA, s.sog, s.cog, 0.0, s.longitude, 'A');
        }
        MonotonicClock::SetTestTime(kStart + 300 * 1000 + 500);
        // Names are set at the very end, yet the ages expected stay 40, 5, 300 and 0: a name for a
        // known station does not count as a new report. Each name ends in the last digit of its
        // MMSI, which lets the loop below check that a row's cells belong together.
        for (const Station &s : stations)
            data.SetOtherVesselName(s.mmsi, QString("SHIP ") + QLatin1String(s.mmsi).right(1));

        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        redraw(tab, &data);
        table->sortByColumn(sortColumn, Qt::SortOrder(order));
        QCOMPARE(column(table, sortColumn), expected);
        // A second drawing with the sorting already set must neither lose the order nor mix up the
        // rows.
        tab.OnTimeout();
        QCOMPARE(column(table, sortColumn), expected);
        for (int row = 0; row < table->rowCount(); ++row)
            QCOMPARE(table->item(row, 1)->text(), "SHIP " + table->item(row, 0)->text().right(1));
    }

    // Sorted by name while many stations change: filled with the sorting
    // on, rows would move under the cells still to be written.
    void rowsKeepTheirCellsWhileSorted()
    {
        VesselData data;
        data.SetOwnVesselPosition(0.0, 0.0);
        for (int i = 0; i < 60; ++i) {
            const QString mmsi = QString::number(235000100 + i);
            data.SetOtherVessel(mmsi, VesselData::VesselClassA, (i * 37) % 60, (i * 53) % 360, 0.0, 0.01 * ((i * 17) % 60), 'A');
            // Two digits with a leading zero, as in "SHIP 07", make the order of the texts equal
            // to the order of the numbers, and no two names are equal. The strict comparison at
            // the end needs both.
            data.SetOtherVesselName(mmsi, QString("SHIP %1").arg(i, 2, 10, QChar('0')));
        }
        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        redraw(tab, &data);
        table->sortByColumn(1, Qt::DescendingOrder);
        for (int i = 0; i < 60; ++i) {
            const QString mmsi = QString::number(235000100 + i);
            // Every station gets a new speed and course by other factors than before, so a cell
            // left over from the first drawing would be noticed.
            data.SetOtherVessel(mmsi, VesselData::VesselClassA, (i * 11) % 60, (i * 7) % 360, 0.0, 0.01 * ((i * 29) % 60), 'A');
        }
        tab.OnTimeout();
        QCOMPARE(table->rowCount(), 60);
        for (int row = 0; row < table->rowCount(); ++row) {
            QVERIFY(!rowTexts(table, row).contains("<none>"));
            // The station's number comes back from its MMSI, and the other cells are worked out
            // from it: 235000107 gives 7, so the row must show SHIP 07, speed 77 % 60 = 17 and
            // course 49.
            const int i = table->item(row, 0)->text().toInt() - 235000100;
            QCOMPARE(table->item(row, 1)->text(), QString("SHIP %1").arg(i, 2, 10, QChar('0')));
            QCOMPARE(table->item(row, 4)->data(Qt::DisplayRole).toDouble(), double((i * 11) % 60));
            QCOMPARE(table->item(row, 5)->data(Qt::DisplayRole).toDouble(), double((i * 7) % 360));
            if (row > 0)
                QVERIFY(table->item(row - 1, 1)->text() > table->item(row, 1)->text());
        }
    }

    void filter_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"211000001", "235000001", "235100002", "244000003"};
        QTest::newRow("none") << "" << "" << all;
        QTest::newRow("2") << "2" << "2" << all;
        // The filter matches the beginning of the MMSI: "23" keeps 235000001 and 235100002, and
        // "2351" only the second.
        QTest::newRow("23") << "23" << "23" << QStringList{"235000001", "235100002"};
        QTest::newRow("2351") << "2351" << "2351" << QStringList{"235100002"};
        QTest::newRow("no match") << "9" << "9" << QStringList();
        QTest::newRow("whole MMSI") << "244000003" << "244000003" << QStringList{"244000003"};
        // Letters, the dash and the blank are refused as they are typed. The digits left are
        // 24400000377, and the field is full after nine, so the last two 7s are lost.
        QTest::newRow("only digits, at most nine") << "2a4-4 00000377" << "244000003" << QStringList{"244000003"};
    }

    void filter()
    {
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QStringList, shown);
        VesselData data;
        for (const char *mmsi : {"211000001", "235000001", "235100002", "244000003"})
            data.SetOtherVessel(mmsi, VesselData::VesselClassA, 1.0, 1.0, 1.0, 1.0, 'A');
        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        redraw(tab, &data);
        // Gives the rows a fixed order, so that they can be compared with the expected list.
        table->sortByColumn(0, Qt::AscendingOrder);
        QTest::keyClicks(filterOf(tab), typed);
        QCOMPARE(filterOf(tab)->text(), field);
        // Draws at once with the new filter, so the test need not wait for a timer.
        tab.OnTimeout();
        QCOMPARE(column(table, 0), shown);

        // Clearing the field shows every station again.
        filterOf(tab)->selectAll();
        QTest::keyClick(filterOf(tab), Qt::Key_Backspace);
        tab.OnTimeout();
        QCOMPARE(table->rowCount(), 4);
    }

    // Redraw after redraw the table changes only what changed; whatever
    // happened between, it shows what a table drawn afresh from the same
    // data shows: the same rows, and in the list's order or the order of
    // the column sorted by.
    void laterRedraws_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("order");
        // A column of -1 means that no sorting is asked for; the order is then ignored.
        QTest::newRow("list order") << -1 << 0;
        QTest::newRow("by MMSI") << 0 << int(Qt::AscendingOrder);
        QTest::newRow("by name, down") << 1 << int(Qt::DescendingOrder);
        QTest::newRow("by speed") << 4 << int(Qt::AscendingOrder);
        QTest::newRow("by range") << 8 << int(Qt::AscendingOrder);
        QTest::newRow("by age, down") << 10 << int(Qt::DescendingOrder);
    }

    void laterRedraws()
    {
        QFETCH(int, sortColumn);
        QFETCH(int, order);
        QSettings(QSettings::UserScope, "Quaymark", "Quaymark2").setValue("ShowOwnVessel", true);
        Quaymark2Application::instance()->ReadSettings();

        VesselData data;
        data.SetOwnVessel("232001234", VesselData::VesselClassB, 1.0, 2.0, 'A');
        data.SetOwnVesselPosition(50.0, -1.0);
        // Counts on over all calls of add(), so later calls bring new stations and do not update
        // old ones.
        int next = 0;
        const auto add = [&](int count) {
            for (int i = 0; i < count; ++i, ++next) {
                // Spreads the numbers without repeating one: 0 gives 200000000, 1 gives 200007919,
                // and 13 gives 200002947, which lies between them. Sorted by MMSI, new stations
                // therefore land among the old rows and not just at the end.
                const QString mmsi = QString::number(200000000 + (next * 7919) % 100000);
                data.SetOtherVessel(mmsi, VesselData::VesselType(1 + next % 5), (next * 13) % 40, (next * 37) % 360,
                                    50.0 + 0.001 * (next % 97), -1.0 + 0.002 * (next % 89), 'A');
                // Only 23 different names, so sorting by name has to cope with equal ones:
                // stations 0 and 23 are both "SHIP 0".
                data.SetOtherVesselName(mmsi, QString("SHIP %1").arg(next % 23));
            }
        };
        // Goes through the stations by index, so the function passed in may update the station it
        // is given but must not add or remove any.
        const auto stationsWhere = [&](const std::function<void(int, const VesselData::Vessel &)> &change) {
            for (int i = 0; i < data.GetOtherVesselCount(); ++i)
                change(i, data.GetOtherVessel(i));
        };

        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        stopSecondTimer(tab);
        if (sortColumn >= 0)
            table->sortByColumn(sortColumn, Qt::SortOrder(order));
        const auto check = [&](const char *step) -> bool {
            tab.OnTimeout();
            // This tab has drawn nothing before, so its table is written as a whole and can hold
            // nothing left over from earlier steps. That makes it the measure for the long-lived
            // one.
            OtherVesselsTab fresh;
            QTableWidget *freshTable = tableOf(fresh);
            if (sortColumn >= 0)
                freshTable->sortByColumn(sortColumn, Qt::SortOrder(order));
            redraw(fresh, &data);
            // Each row is joined into one string. Unsorted, the two lists must be equal, order
            // included. Sorted, the sorted column must agree line by line and the sets of rows
            // must be the same; the sizes are compared too, because a set would hide a row shown
            // twice.
            QStringList shown, expected;
            for (int row = 0; row < table->rowCount(); ++row)
                shown << rowTexts(table, row).join('|');
            for (int row = 0; row < freshTable->rowCount(); ++row)
                expected << rowTexts(freshTable, row).join('|');
            // Rows equal in the sorted column may stand in either order.
            if (sortColumn < 0 ? shown != expected
                               : column(table, sortColumn) != column(freshTable, sortColumn)
                                     || QSet<QString>(shown.begin(), shown.end())
                                            != QSet<QString>(expected.begin(), expected.end())
                                     || shown.size() != expected.size()) {
                qWarning("%s:\n shown    %s\n expected %s", step, qPrintable(shown.join("\n          ")),
                         qPrintable(expected.join("\n          ")));
                // The result goes to a QVERIFY in the test, which ends the test and names the
                // step; a QVERIFY in here could only leave the lambda.
                return false;
            }
            return true;
        };

        add(40);
        redraw(tab, &data);
        QVERIFY(check("first"));

        MonotonicClock::AdvanceTestTime(400'000);
        // The twenty stations with an even index report again at 400 seconds; the other twenty
        // were last heard at the start.
        stationsWhere([&](int i, const VesselData::Vessel &v) {
            if (i % 2 == 0)
                data.SetOtherVessel(v.mmsi, v.type, v.sog + 1.5, v.cog, 50.0 + 0.003 * i, -1.0, 'B');
        });
        QVERIFY(check("half of them moved"));

        add(5);
        QVERIFY(check("five more"));

        stationsWhere([&](int i, const VesselData::Vessel &v) {
            if (i % 3 == 0)
                data.SetOtherVesselName(v.mmsi, v.name + " II");
        });
        QVERIFY(check("renamed"));

        // Changes range and bearing in every located row without any station having reported, so a
        // redraw that looked only at stations with news would fail here.
        data.SetOwnVesselPosition(50.01, -0.99);
        QVERIFY(check("own vessel moved"));

        // Those not heard since the start run out of time; the five new ones stay.
        MonotonicClock::AdvanceTestTime(300'000);
        data.ClearOutdatedVessels();
        // Twenty stations are now 700 seconds old and go. The twenty that moved and the five added
        // are at 300 seconds and stay. Some of the twenty that go were renamed at 400 seconds,
        // which did not keep them.
        QCOMPARE(data.GetOtherVesselCount(), 25);
        QVERIFY(check("twenty gone"));

        add(100);
        QVERIFY(check("a hundred more"));
        MonotonicClock::AdvanceTestTime(400'000);
        data.ClearOutdatedVessels();
        // The same limit again: the 25 older stations have reached 700 seconds, the last hundred
        // only 400.
        QCOMPARE(data.GetOtherVesselCount(), 100);
        QVERIFY(check("many gone at once"));

        // Nothing but the ages changes here.
        MonotonicClock::AdvanceTestTime(2'000);
        QVERIFY(check("older"));
    }

    // A burst of reports makes one redraw soon after, from the last data.
    void reportsAreDrawnTogether()
    {
        VesselData data;
        OtherVesselsTab tab;
        stopSecondTimer(tab);
        QTableWidget *table = tableOf(tab);
        // The first drawing writes the whole table and says so once.
        QSignalSpy redraws(table->model(), &QAbstractItemModel::dataChanged);
        for (int i = 0; i < 50; ++i) {
            data.SetOtherVessel(QString::number(235000000 + i), VesselData::VesselClassB, i, 0, 1, 1, 'A');
            tab.OnVesselDataReceived(&data);
        }
        // Runs the event loop until the delayed drawing has come. The loop above never returned to
        // it, so no timer could fire between the reports.
        QTRY_COMPARE(table->rowCount(), 50);
        // Fifty reports and 550 cells, but a single signal: there was one drawing, and it did not
        // announce its cells one by one.
        QCOMPARE(redraws.count(), 1);
    }

    // A page of the window that is not on show draws nothing; what came
    // meanwhile is there, in the list's order, the moment it comes on show.
    void drawnOnlyWhileShown()
    {
        VesselData data;
        data.SetOwnVesselPosition(0.0, 0.0);
        QTabWidget window;
        window.addTab(new QWidget, "first");
        auto *tab = new OtherVesselsTab;
        window.addTab(tab, "Other Vessels");
        QTableWidget *table = tableOf(*tab);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const QStringList arrived{"244000003", "211000001", "235000002"};
        for (int i = 0; i < arrived.size(); ++i) {
            data.SetOtherVessel(arrived.at(i), VesselData::VesselClassA, 1.0 + i, 2.0, 0.0, 0.1 * (i + 1), 'A');
            tab->OnVesselDataReceived(&data);
        }
        tab->OnTimeout();
        QCOMPARE(table->rowCount(), 0);

        window.setCurrentWidget(tab);
        QCOMPARE(column(table, 0), arrived);
        QVERIFY(sameAsFresh(table, data, -1, Qt::AscendingOrder, QString(), "first show"));

        // Away again: changes wait for the next show, sorted as the user left it.
        table->sortByColumn(4, Qt::DescendingOrder);
        window.setCurrentIndex(0);
        data.SetOtherVessel("211000001", VesselData::VesselClassB, 9.0, 2.0, 0.0, 0.5, 'A');
        data.SetOtherVessel("338000004", VesselData::VesselClassA, 5.0, 2.0, 0.0, 0.2, 'A');
        MonotonicClock::AdvanceTestTime(3'000);
        tab->OnVesselDataReceived(&data);
        tab->OnTimeout();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(column(table, 4), QStringList({"3", "2", "1"}));

        window.setCurrentWidget(tab);
        QCOMPARE(column(table, 4), QStringList({"9", "5", "3", "1"}));
        QVERIFY(sameAsFresh(table, data, 4, Qt::DescendingOrder, QString(), "second show"));
    }

    // Filtered and sorted, the table follows stations that move, come and
    // go redraw by redraw, and always equals one drawn afresh.
    void filterAndSortHoldOverUpdates_data()
    {
        QTest::addColumn<int>("sortColumn");
        QTest::addColumn<int>("order");
        QTest::newRow("list order") << -1 << 0;
        QTest::newRow("by speed") << 4 << int(Qt::AscendingOrder);
        QTest::newRow("by course, down") << 5 << int(Qt::DescendingOrder);
        QTest::newRow("by name") << 1 << int(Qt::AscendingOrder);
    }

    void filterAndSortHoldOverUpdates()
    {
        QFETCH(int, sortColumn);
        QFETCH(int, order);
        VesselData data;
        data.SetOwnVesselPosition(0.0, 0.0);
        const auto station = [](int i) { return QString::number((i % 2 ? 235000000 : 244000000) + i); };
        const auto report = [&](int i, int round) {
            data.SetOtherVessel(station(i), VesselData::VesselClassA, (i * 7 + round * 3) % 30,
                                (i * 53 + round * 91) % 360, 0.01 * i, 0.02 * round, 'A');
        };
        for (int i = 0; i < 30; ++i) {
            report(i, 0);
            data.SetOtherVesselName(station(i), QString("SHIP %1").arg((i * 11) % 30, 2, 10, QChar('0')));
        }
        OtherVesselsTab tab;
        stopSecondTimer(tab);
        QTableWidget *table = tableOf(tab);
        if (sortColumn >= 0)
            table->sortByColumn(sortColumn, Qt::SortOrder(order));
        QTest::keyClicks(filterOf(tab), "235");
        redraw(tab, &data);
        QCOMPARE(table->rowCount(), 15);
        QVERIFY(sameAsFresh(table, data, sortColumn, Qt::SortOrder(order), "235", "first"));

        for (int round = 1; round <= 4; ++round) {
            // Some stations in the filter and some outside it move.
            for (int i = round; i < 30; i += 3)
                report(i, round);
            tab.OnTimeout();
            QVERIFY(sameAsFresh(table, data, sortColumn, Qt::SortOrder(order), "235", "moved"));
        }
        // New ones, in the filter and outside it.
        for (int i = 30; i < 36; ++i)
            report(i, 5);
        tab.OnTimeout();
        QCOMPARE(table->rowCount(), 18);
        QVERIFY(sameAsFresh(table, data, sortColumn, Qt::SortOrder(order), "235", "new ones"));
        // The first thirty not heard for long enough are gone.
        MonotonicClock::AdvanceTestTime(700'000);
        for (int i = 30; i < 36; ++i)
            report(i, 6);
        data.ClearOutdatedVessels();
        tab.OnTimeout();
        QCOMPARE(table->rowCount(), 3);
        QVERIFY(sameAsFresh(table, data, sortColumn, Qt::SortOrder(order), "235", "old ones gone"));
    }

    // A redraw paints the cells that changed where they can be seen, and
    // nothing for a change out of sight.
    void repaintsOnlyChangedCellsInSight()
    {
        VesselData data;
        data.SetOwnVesselPosition(0.0, 0.0);
        for (int i = 0; i < 200; ++i)
            data.SetOtherVessel(QString::number(235000000 + i), VesselData::VesselClassA, 1.0, 2.0, 0.0, 0.1, 'A');
        OtherVesselsTab tab;
        stopSecondTimer(tab);
        QTableWidget *table = tableOf(tab);
        tab.resize(937, 803);
        tab.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tab));
        redraw(tab, &data);
        QCoreApplication::processEvents();
        QWidget *viewport = table->viewport();
        PaintWatch watch(viewport);
        // A small area painted on purpose ends each step: all that is due
        // is painted together with it.
        const QRect marker(0, viewport->height() - 2, 2, 2);
        const auto paintedWith = [&]() -> QRegion {
            watch.regions.clear();
            viewport->update(marker);
            if (!QTest::qWaitFor([&] { return !watch.regions.isEmpty(); }))
                return QRegion(viewport->rect());
            return watch.regions.first() - marker;
        };
        // What the first show left to paint (the layout settles over a few
        // passes), then nothing.
        int passes = 0;
        while (!paintedWith().isEmpty() && passes < 10)
            ++passes;
        QVERIFY(passes < 10);

        // Row 2 in sight, list order: its speed cell only.
        data.SetOtherVessel("235000002", VesselData::VesselClassA, 7.0, 2.0, 0.0, 0.1, 'A');
        tab.OnTimeout();
        const QRect speedCell(table->columnViewportPosition(4), table->rowViewportPosition(2), table->columnWidth(4),
                              table->rowHeight(2));
        QCOMPARE(paintedWith(), QRegion(speedCell));

        // The last row is far below the view.
        QVERIFY(table->rowViewportPosition(199) > viewport->height());
        data.SetOtherVessel("235000199", VesselData::VesselClassA, 8.0, 2.0, 0.0, 0.1, 'A');
        tab.OnTimeout();
        QCOMPARE(paintedWith(), QRegion());
        QCOMPARE(table->item(199, 4)->data(Qt::DisplayRole).toDouble(), 8.0);
    }

    // On the real link: VDM sentences from the unit become rows; a new
    // link starts from cleared cells.
    void fromTheFakeUnit()
    {
        EngineRig rig(FakeUnit::tarvel());
        QVERIFY(rig.open(AisController::Tarvel));
        EngineWire wire(rig);
        OtherVesselsTab tab;
        QTableWidget *table = tableOf(tab);
        // No VesselData is handed over by the test here; the tab gets it from the engine it was
        // opened with.
        tab.OnAisOpened(&rig.engine());

        QStringList lines;
        // The raw values are in the units of AIS messages: 123 is 12.3 knots, 300000 is half a
        // degree east and 2710 is a course of 271 degrees.
        for (const QString &s : AisEncoder::ClassAPosition(1, 235000001, 123, 300000, 0, 2710).Sentences())
            lines << s;
        // The own position, once the engine keeps station data.
        lines << QString::fromLatin1(EngineWire::frame("$GPRMC,120000.00,A,0000.0000,N,00000.0000,E,0.0,0.0,010124,,,A"))
                     .trimmed();
        for (const QString &s : AisEncoder::ClassAStatic(235000001, "MABC123", "NORTHERN STAR").Sentences("AIVDM", 'B', 3))
            lines << s;
        // Likewise 52 is 5.2 knots, -600000 is one degree west and 1800 is a course of 180
        // degrees, hence range 60.11 and bearing 270.
        for (const QString &s : AisEncoder::ClassBPosition(338000002, 52, -600000, 0, 1800).Sentences("AIVDM", 'B'))
            lines << s;
        QVERIFY(wire.sendLines(lines));
        QTRY_COMPARE(table->rowCount(), 2);
        table->sortByColumn(0, Qt::AscendingOrder);
        // The age is 0 however long the link took, because the test clock stands still.
        QCOMPARE(rowTexts(table, 0),
                 QStringList({"235000001", "NORTHERN STAR", "MABC123", "A", "12.3", "271", "00" + kDegree + " 00' 0.0\"N",
                              "000" + kDegree + " 30' 0.0\"E", "30.05", "90", "0"}));
        QCOMPARE(rowTexts(table, 1),
                 QStringList({"338000002", "", "", "B", "5.2", "180", "00" + kDegree + " 00' 0.0\"N",
                              "001" + kDegree + " 00' 0.0\"W", "60.11", "270", "0"}));

        tab.OnAisClosed(&rig.engine());
        tab.OnAisOpened(&rig.engine());
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(rowTexts(table, 0).count("<none>"), 11);
    }
};

int main(int argc, char **argv)
{
    // The application object reads the settings; keep it off the user's.
    QTemporaryDir settings;
    // Has to come before the application object is created, since that reads the settings. The
    // folder is declared first, so it is removed only after the application is gone.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.filePath("user"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, settings.filePath("system"));
    Quaymark2Application app(argc, argv);
    TestOtherVesselsTab test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_othervesselstab.moc"
