/*
 * Keeps the pages of a tab widget matched to the connected unit: views are registered by slot, the
 * fixed ones are appended, and a device report then inserts or removes the others. Registration
 * has to come first, since a slot without a view is skipped. The tab widget itself is the record
 * of what is shown, so presence and position are looked up there on each call.
 */
#include "TabRow.h"

#include <QCoreApplication>
#include <QTabWidget>

#include "AisController.h"

namespace {

using TabOrder::Tab;

// One entry of kTabs, which is indexed by the Tab value, so its entries must stay in enum order. A
// featureBit of 0 marks a view that no feature bit controls.
struct TabInfo
{
    const char *objectName;
    const char *title;
    int featureBit;
};

// Titles are the window's own texts, translated in its context.
const TabInfo kTabs[TabOrder::Count] = {
    {"tabConfiguration", QT_TRANSLATE_NOOP("QMainWindow", "Configuration"), 0},
    {"tabGpsStatus", QT_TRANSLATE_NOOP("QMainWindow", "GNSS Status"), 0},
    {"tabOtherVessels", QT_TRANSLATE_NOOP("QMainWindow", "Other Vessels"), 0},
    {"tabVossikConfig", QT_TRANSLATE_NOOP("QMainWindow", "Message Configuration"), 0},
    {"tabDiagnostics", QT_TRANSLATE_NOOP("QMainWindow", "Diagnostics"), 0},
    {"tabSerialData", QT_TRANSLATE_NOOP("QMainWindow", "Serial Data"), 0},
    {"tabWiFi", QT_TRANSLATE_NOOP("QMainWindow", "WiFi"), AisController::WiFi},
    {"tabAntiTamper", QT_TRANSLATE_NOOP("QMainWindow", "Anti-tamper"), AisController::AntiTamper},
    {"tabVDR", QT_TRANSLATE_NOOP("QMainWindow", "VDR"), AisController::VdrLogging},
    {"tabOrbicast", QT_TRANSLATE_NOOP("QMainWindow", "Orbicast"), AisController::Orbicast},
    {"tabWiFiMorvent", QT_TRANSLATE_NOOP("QMainWindow", "WiFi"), AisController::WirelessFitted},
    {"tabVDRMorvent", QT_TRANSLATE_NOOP("QMainWindow", "VDR"), AisController::MorventVdrLog},
};

// The feature views in the order in which a unit's bits are applied.
const Tab kFeatureTabs[] = {TabOrder::WiFi,     TabOrder::AntiTamper,  TabOrder::Vdr,
                            TabOrder::Orbicast, TabOrder::WiFiMorvent, TabOrder::VdrMorvent};

} // namespace

TabRow::TabRow(QTabWidget *tabWidget)
    : m_tabWidget(tabWidget)
{
}

void TabRow::setView(Tab tab, QWidget *view)
{
    m_views[tab] = view;
    view->setObjectName(objectName(tab));
}

QString TabRow::objectName(Tab tab)
{
    return QString::fromLatin1(kTabs[tab].objectName);
}

QString TabRow::title(Tab tab)
{
    return QCoreApplication::translate("QMainWindow", kTabs[tab].title);
}

int TabRow::featureBit(Tab tab)
{
    return kTabs[tab].featureBit;
}

void TabRow::addFixedTabs()
{
    // addTab appends, so this list has to follow the enum order itself.
    for (const Tab tab : {TabOrder::Configuration, TabOrder::GpsStatus, TabOrder::OtherVessels,
                          TabOrder::Diagnostics, TabOrder::SerialData}) {
        if (m_views[tab])
            m_tabWidget->addTab(m_views[tab], title(tab));
    }
}

bool TabRow::contains(Tab tab) const
{
    return indexOf(tab) >= 0;
}

int TabRow::indexOf(Tab tab) const
{
    return m_views[tab] ? m_tabWidget->indexOf(m_views[tab]) : -1;
}

Tab TabRow::tabAt(int index) const
{
    QWidget *shown = m_tabWidget->widget(index);
    for (int t = 0; t < TabOrder::Count; ++t) {
        // widget() gives null for an index outside the row; without the check on shown, that null
        // would match an empty slot.
        if (shown && m_views[t] == shown)
            return Tab(t);
    }
    // Count is larger than every real view, so InsertIndex does not count an unregistered page as
    // a predecessor.
    return TabOrder::Count;
}

QVector<Tab> TabRow::row() const
{
    QVector<Tab> tabs;
    for (int i = 0; i < m_tabWidget->count(); ++i)
        tabs.append(tabAt(i));
    return tabs;
}

void TabRow::insert(Tab tab)
{
    if (!m_views[tab] || contains(tab))
        return;
    // With Configuration, Diagnostics and SerialData (0, 4, 5) in the row, GpsStatus (1) gets
    // index 1, as only 0 is smaller.
    m_tabWidget->insertTab(TabOrder::InsertIndex(row(), tab), m_views[tab], title(tab));
}

void TabRow::remove(Tab tab)
{
    const int index = indexOf(tab);
    // removeTab takes the page out without deleting it, so the same widget can be inserted again
    // later.
    if (index >= 0)
        m_tabWidget->removeTab(index);
}

bool TabRow::applyDeviceType(int deviceKind, int featureBits, const QString &lockState)
{
    if (deviceKind == AisController::Vossik) {
        remove(TabOrder::OtherVessels);
        remove(TabOrder::GpsStatus);
        for (const Tab tab : kFeatureTabs)
            remove(tab);
        insert(TabOrder::VossikConfig);
        return false;
    }

    remove(TabOrder::VossikConfig);
    insert(TabOrder::GpsStatus);
    insert(TabOrder::OtherVessels);
    for (const Tab tab : kFeatureTabs) {
        if (featureBits & featureBit(tab))
            insert(tab);
        else
            remove(tab);
    }
    // The loop above has already put the view in the row, which setCurrentWidget needs. The result
    // true means that this view was brought to the front.
    if ((featureBits & AisController::AntiTamper)
        && (lockState == QLatin1String("UNMOUNTED") || lockState == QLatin1String("LOCKED"))
        && m_views[TabOrder::AntiTamper]) {
        m_tabWidget->setCurrentWidget(m_views[TabOrder::AntiTamper]);
        return true;
    }
    return false;
}
