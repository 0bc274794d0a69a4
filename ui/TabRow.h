#pragma once

#include "TabOrder.h"

#include <QString>
#include <QVector>

#include <array>

class QTabWidget;
class QWidget;

// The main window's tab row: five views for every unit, the others by the
// unit's kind and feature bits. A view that leaves the row keeps its content
// for a later return and stays a child of the tab widget, so the window
// still owns it.
class TabRow
{
public:
    explicit TabRow(QTabWidget *tabWidget);

    // The view shown for `tab`, set before addFixedTabs(); a tab without a
    // view never enters the row.
    void setView(TabOrder::Tab tab, QWidget *view);
    QWidget *view(TabOrder::Tab tab) const { return m_views[tab]; }

    // The view's object name and its title in the row.
    static QString objectName(TabOrder::Tab tab);
    static QString title(TabOrder::Tab tab);
    // The feature bit that brings an optional view into the row; 0 for the
    // others.
    static int featureBit(TabOrder::Tab tab);

    // Configuration, GNSS status, other vessels, diagnostics, serial data.
    void addFixedTabs();

    bool contains(TabOrder::Tab tab) const;
    // The view's position in the row; -1 when it is not in it.
    int indexOf(TabOrder::Tab tab) const;
    // The view at a position of the row; Count when there is none.
    TabOrder::Tab tabAt(int index) const;
    // The views in the row, as they stand.
    QVector<TabOrder::Tab> row() const;

    // Puts the view into the row at its place (nothing when it is there).
    void insert(TabOrder::Tab tab);
    // Takes the view out of the row (nothing when it is not there).
    void remove(TabOrder::Tab tab);

    // Rebuilds the row for a detected unit. True when the unit's anti-tamper
    // lock holds it ("UNMOUNTED" or "LOCKED" with the anti-tamper bit): the
    // anti-tamper view has then been made current and must be enabled.
    bool applyDeviceType(int deviceKind, int featureBits, const QString &lockState);

private:
    QTabWidget *m_tabWidget;
    std::array<QWidget *, TabOrder::Count> m_views{};
};
