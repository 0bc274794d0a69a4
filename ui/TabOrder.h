#pragma once

#include <QVector>

// The views of the main window's tab row, in the order in which they stand
// when present. A unit never has both the GNSS status and other-vessels
// views and the Vossik message view, so the Vossik view follows the
// configuration view in practice.
namespace TabOrder {

enum Tab {
    Configuration = 0,
    GpsStatus,
    OtherVessels,
    VossikConfig,
    Diagnostics,
    SerialData,
    WiFi,
    AntiTamper,
    Vdr,
    Orbicast,
    WiFiMorvent,
    VdrMorvent,
    Count
};

// Where `tab` goes when it joins `row` (the views now in the row, as they
// stand): after every view of the row that comes before it in the order
// above. Fixed positions would put a later view ahead of an earlier one
// when the views between them are absent.
int InsertIndex(const QVector<Tab> &row, Tab tab);

} // namespace TabOrder
