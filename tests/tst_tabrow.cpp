/*
 * Checks where TabOrder::InsertIndex() puts a tab, and how a TabRow changes a real QTabWidget as
 * device-type reports arrive. Rows are compared as text: rowOf() and rowText() translate between
 * short names and tabs through kNames. init() builds a new widget, a new row and a view for each
 * tab before every data row, so no report carries over from one to the next. Reports go in through
 * applyDeviceType(), whose result says whether the lock holds the user on its view.
 */
#include <QtTest>
#include <QTabWidget>

#include <memory>

#include "AisController.h"
#include "TabOrder.h"
#include "TabRow.h"

using TabOrder::Tab;

Q_DECLARE_METATYPE(QVector<TabOrder::Tab>)

namespace {

// Short names of the views, so a row reads as a line of the table.
const char *const kNames[TabOrder::Count] = {"Cfg", "Gnss", "Vessels", "Vossik", "Diag", "Serial",
                                             "WiFi", "AT", "VDR", "Orb", "WiFiM", "VDRM"};

// kNames is indexed by the tab's value, so its order must follow the enum. TabOrder::Count is no
// view and lies past the end of the array, so it is written as "?".
QString rowText(const QVector<Tab> &row)
{
    QStringList names;
    for (const Tab tab : row)
        names << QString::fromLatin1(tab == TabOrder::Count ? "?" : kNames[tab]);
    return names.join(QLatin1Char(' '));
}

// Names are compared whole, so "WiFi" does not also match "WiFiM". Empty text gives an empty row,
// and a name not in kNames adds nothing.
QVector<Tab> rowOf(const QString &text)
{
    QVector<Tab> row;
    for (const QString &name : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        for (int t = 0; t < TabOrder::Count; ++t) {
            if (name == QLatin1String(kNames[t]))
                row << Tab(t);
        }
    }
    return row;
}

} // namespace

// The tab row on its own: a real tab widget with plain widgets as views,
// driven by device-type reports as the detection sends them.
class TestTabRow : public QObject
{
    Q_OBJECT

    std::unique_ptr<QWidget> m_owner;
    // A child of m_owner, which deletes it; init() points it at a new widget each time.
    QTabWidget *m_tabs = nullptr;
    std::unique_ptr<TabRow> m_row;

private slots:
    void init()
    {
        m_owner.reset(new QWidget);
        m_tabs = new QTabWidget(m_owner.get());
        m_row.reset(new TabRow(m_tabs));
        // Views are set for the optional tabs too, so a later report finds a widget for whatever
        // it brings into the row. The owner is their first parent.
        for (int t = 0; t < TabOrder::Count; ++t)
            m_row->setView(Tab(t), new QWidget(m_owner.get()));
        m_row->addFixedTabs();
    }

    void insertIndex_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("index");
        // The index is the number of tabs in the row that come earlier in the fixed order. VDR
        // goes into "Cfg Gnss Vessels Diag Serial Orb" at 5, ahead of Orb; the Vossik view goes
        // into "Cfg Diag Serial" at 1, as only Cfg precedes it.
        QTest::newRow("first optional") << "Cfg Gnss Vessels Diag Serial" << int(TabOrder::WiFi) << 5;
        QTest::newRow("before a later one") << "Cfg Gnss Vessels Diag Serial Orb" << int(TabOrder::Vdr) << 5;
        QTest::newRow("between two") << "Cfg Gnss Vessels Diag Serial WiFi Orb" << int(TabOrder::AntiTamper) << 6;
        QTest::newRow("after the last") << "Cfg Gnss Vessels Diag Serial WiFi" << int(TabOrder::VdrMorvent) << 6;
        QTest::newRow("Vossik view") << "Cfg Diag Serial" << int(TabOrder::VossikConfig) << 1;
        QTest::newRow("GNSS back") << "Cfg Diag Serial" << int(TabOrder::GpsStatus) << 1;
        QTest::newRow("vessels back") << "Cfg Gnss Diag Serial" << int(TabOrder::OtherVessels) << 2;
        QTest::newRow("empty row") << "" << int(TabOrder::Orbicast) << 0;
    }

    void insertIndex()
    {
        QFETCH(QString, row);
        // The tab travels as an int, so the enum itself needs no meta-type.
        QFETCH(int, tab);
        QFETCH(int, index);
        QCOMPARE(TabOrder::InsertIndex(rowOf(row), Tab(tab)), index);
    }

    void fixedTabs()
    {
        QCOMPARE(rowText(m_row->row()), QStringLiteral("Cfg Gnss Vessels Diag Serial"));
        const QStringList titles = {"Configuration", "GNSS Status", "Other Vessels", "Diagnostics", "Serial Data"};
        for (int i = 0; i < titles.size(); ++i)
            QCOMPARE(m_tabs->tabText(i), titles.at(i));
        // This view is not in the row, and the test gave its widget no name, so the name comes
        // from TabRow and does not depend on the tab being shown.
        QCOMPARE(m_row->view(TabOrder::VdrMorvent)->objectName(), QStringLiteral("tabVDRMorvent"));
    }

    // Units reported one after another ("kind:bits:lock", one a comma) and
    // the row, the current view and the lock's hold after the last.
    void deviceTypes_data()
    {
        // In the second number 1 brings WiFi, 2 AT, 4 VDR and 8 Orb, while 80 brings WiFiM and
        // VDRM. So 9 is 1 + 8 and shows WiFi and Orb, and 88 is 80 + 8 and adds Orb to the Morvent
        // pair.
        QTest::addColumn<QStringList>("units");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("locked");

        QTest::newRow("plain Tarvel") << QStringList{"1:0:"} << "Cfg Gnss Vessels Diag Serial" << "Cfg" << false;
        QTest::newRow("Vossik") << QStringList{"4:0:"} << "Cfg Vossik Diag Serial" << "Cfg" << false;
        // Kind 4 overrides the bits and the lock text: even with 127 and LOCKED no optional view
        // appears and nothing is held.
        QTest::newRow("Vossik keeps no feature views") << QStringList{"4:127:LOCKED"} << "Cfg Vossik Diag Serial"
                                                       << "Cfg" << false;
        QTest::newRow("Tarvel, Vossik, Orbicast only")
            << QStringList{"1:3:UNLOCKED", "4:0:", "1:8:"} << "Cfg Gnss Vessels Diag Serial Orb" << "Cfg" << false;
        QTest::newRow("Morvent, Vossik, Morvent")
            << QStringList{"1:88:", "4:0:", "1:88:"} << "Cfg Gnss Vessels Diag Serial Orb WiFiM VDRM" << "Cfg"
            << false;
        QTest::newRow("Morvent without Orbicast")
            << QStringList{"1:80:", "4:0:", "1:80:"} << "Cfg Gnss Vessels Diag Serial WiFiM VDRM" << "Cfg" << false;
        QTest::newRow("module goes, lock stays")
            << QStringList{"1:3:UNLOCKED", "1:2:UNLOCKED"} << "Cfg Gnss Vessels Diag Serial AT" << "Cfg" << false;
        // The lock holds only with bit 2 set and the exact text LOCKED or UNMOUNTED; the AT view
        // then becomes current. The rows below show lower case and a missing bit 2 leaving the
        // user on Cfg.
        QTest::newRow("locked") << QStringList{"1:2:LOCKED"} << "Cfg Gnss Vessels Diag Serial AT" << "AT" << true;
        QTest::newRow("unmounted") << QStringList{"2:6:UNMOUNTED"} << "Cfg Gnss Vessels Diag Serial AT VDR" << "AT"
                                   << true;
        QTest::newRow("lock state case") << QStringList{"1:2:locked"} << "Cfg Gnss Vessels Diag Serial AT" << "Cfg"
                                         << false;
        QTest::newRow("locked, no lock bit") << QStringList{"1:1:LOCKED"} << "Cfg Gnss Vessels Diag Serial WiFi"
                                             << "Cfg" << false;
        QTest::newRow("unknown version") << QStringList{"0:9:"} << "Cfg Gnss Vessels Diag Serial WiFi Orb" << "Cfg"
                                         << false;
        QTest::newRow("Olvane") << QStringList{"5:0:"} << "Cfg Gnss Vessels Diag Serial" << "Cfg" << false;
        // VDR belongs before Orb, so the second report must insert it in front of a tab that
        // already stands in the row.
        QTest::newRow("Orbicast, then VDR too")
            << QStringList{"1:8:", "1:12:"} << "Cfg Gnss Vessels Diag Serial VDR Orb" << "Cfg" << false;
        QTest::newRow("Morvent log, then network file too")
            << QStringList{"1:64:", "1:80:"} << "Cfg Gnss Vessels Diag Serial WiFiM VDRM" << "Cfg" << false;
        QTest::newRow("every bit") << QStringList{"3:127:UNLOCKED"}
                                   << "Cfg Gnss Vessels Diag Serial WiFi AT VDR Orb WiFiM VDRM" << "Cfg" << false;
    }

    void deviceTypes()
    {
        QFETCH(QStringList, units);
        QFETCH(QString, row);
        QFETCH(QString, current);
        QFETCH(bool, locked);

        bool held = false;
        for (const QString &unit : units) {
            // Empty parts are kept, so "1:0:" still splits into three fields and f.at(2) is an
            // empty lock state. A row without its second colon would have no third field to read.
            const QStringList f = unit.split(QLatin1Char(':'));
            held = m_row->applyDeviceType(f.at(0).toInt(), f.at(1).toInt(), f.at(2));
        }
        QCOMPARE(rowText(m_row->row()), row);
        // The braces make a row of one tab, so the current view can be compared by its short name.
        QCOMPARE(rowText({m_row->tabAt(m_tabs->currentIndex())}), current);
        QCOMPARE(held, locked);
        // Every title is that of its view, wherever it now stands.
        for (int i = 0; i < m_tabs->count(); ++i)
            QCOMPARE(m_tabs->tabText(i), TabRow::title(m_row->tabAt(i)));
    }

    // A view that leaves the row keeps what it holds and returns with it.
    void viewsSurviveLeavingTheRow()
    {
        QWidget *gnss = m_row->view(TabOrder::GpsStatus);
        gnss->setProperty("mark", 42);
        m_row->applyDeviceType(AisController::Vossik, 0, QString());
        QVERIFY(!m_row->contains(TabOrder::GpsStatus));
        // Out of the row the widget still has a parent, so something remains responsible for
        // deleting it.
        QVERIFY(gnss->parent());
        m_row->applyDeviceType(AisController::Tarvel, 0, QString());
        QCOMPARE(m_row->view(TabOrder::GpsStatus), gnss);
        // GNSS returns to its place after Cfg and is not appended at the end.
        QCOMPARE(m_row->indexOf(TabOrder::GpsStatus), 1);
        QCOMPARE(gnss->property("mark").toInt(), 42);
    }
};

// Widgets need a QApplication, which this macro creates when the program is built with QtWidgets.
QTEST_MAIN(TestTabRow)
#include "tst_tabrow.moc"
