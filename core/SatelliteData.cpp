/*
 * Keeps a fixed table of satellites and lets entries go stale by timer ticks rather than by
 * explicit removal. SetSatellite() fills or refreshes an entry, and SetSatelliteActive() then
 * marks it as used, which works only for satellites already in the table. Two timers age the used
 * marks and the entries separately; each stops after its tick until its reset method starts it
 * again. The in-view counts are stored as given and are not derived from the table.
 */
#include "SatelliteData.h"

#include <QTimer>

namespace {
// Satellite numbers from this limit up to 64 belong to SBAS satellites;
// Galileo and BeiDou number their own satellites past 33.
int SbasLowerLimit(SatelliteData::GnssType type)
{
    // The same number can fall on either side: 35 counts as SBAS for GPS but not for Galileo or
    // BeiDou.
    switch (type) {
    case SatelliteData::GnssGalileo:
        return 37;
    case SatelliteData::GnssBeiDou:
        return 38;
    default:
        return 33;
    }
}

const int kMaxGsvAge = 2;
}

SatelliteData::SatelliteData(QObject* parent)
    : QObject(parent)
    , gsaExpiryTimer(new QTimer)
    , gsvExpiryTimer(new QTimer)
{
    gsaExpiryTimer->setInterval(DefaultExpiryIntervalMs);
    gsvExpiryTimer->setInterval(DefaultExpiryIntervalMs);
    connect(gsaExpiryTimer.get(), &QTimer::timeout, this, &SatelliteData::OnGsaExpiryTimer);
    connect(gsvExpiryTimer.get(), &QTimer::timeout, this, &SatelliteData::OnGsvExpiryTimer);
    gsaExpiryTimer->start();
    gsvExpiryTimer->start();
}

// Defined here, where QTimer is a complete type, because the header only forward-declares it and
// the unique_ptr members must delete it.
SatelliteData::~SatelliteData() = default;

void SatelliteData::Clear()
{
    fixStatus = NoFix;
    gpsInView = 0;
    glonassInView = 0;
    beiDouInView = 0;
    galileoInView = 0;
    for (Satellite& satellite : satellites)
        satellite = Satellite();
}

void SatelliteData::SetFixStatus(SatelliteFix fix)
{
    fixStatus = fix;
}

SatelliteData::SatelliteFix SatelliteData::GetFixStatus() const
{
    return fixStatus;
}

void SatelliteData::setGpsSatellitesInView(int count)
{
    gpsInView = count;
}

void SatelliteData::setGlonassSatellitesInView(int count)
{
    glonassInView = count;
}

void SatelliteData::setBeiDouSatellitesInView(int count)
{
    beiDouInView = count;
}

void SatelliteData::setGalileoSatellitesInView(int count)
{
    galileoInView = count;
}

int SatelliteData::GpsSatellitesInView() const
{
    return gpsInView;
}

int SatelliteData::GlonassSatellitesInView() const
{
    return glonassInView;
}

int SatelliteData::BeiDouSatellitesInView() const
{
    return beiDouInView;
}

int SatelliteData::GalileoSatellitesInView() const
{
    return galileoInView;
}

bool SatelliteData::SetSatellite(GnssType type, int prn, int elevation, int azimuth, int snr, bool hasSnr)
{
    Satellite* entry = nullptr;
    for (Satellite& satellite : satellites) {
        if (satellite.type == type && satellite.prn == prn)
            entry = &satellite;  // the last match wins
    }
    if (!entry) {
        // Freed entries leave gaps, so a new satellite takes the first free one and table order
        // says nothing about age.
        for (Satellite& satellite : satellites) {
            if (satellite.type == GnssNone) {
                entry = &satellite;
                break;
            }
        }
    }
    if (!entry)
        return false;

    entry->prn = prn;
    entry->elevation = elevation;
    entry->azimuth = azimuth;
    entry->snr = snr;
    entry->type = type;
    entry->hasSnr = hasSnr;
    // The used and usedExpiring marks are deliberately absent from these assignments: a new signal
    // report must not change whether the satellite is in the fix.
    entry->gsvAge = 0;
    entry->sbas = prn >= SbasLowerLimit(type) && prn <= 64;
    return true;
}

bool SatelliteData::SetSatelliteActive(int prn, GnssType type, bool used)
{
    bool matched = false;
    for (Satellite& satellite : satellites) {
        // A free entry is no satellite, whatever number a sentence names.
        if (satellite.type == GnssNone || satellite.prn != prn)
            continue;
        if (type != GnssNone && satellite.type != type)
            continue;
        satellite.used = used;
        // Being listed again cancels a pending expiry, otherwise the next GSA tick would drop the
        // mark just set.
        if (used)
            satellite.usedExpiring = false;
        matched = true;
    }
    return matched;
}

void SatelliteData::SetSatellitesInactive()
{
    for (Satellite& satellite : satellites)
        satellite.used = false;
}

bool SatelliteData::GetSatellite(int index, Satellite& out) const
{
    if (index < 0 || index >= TableSize)
        return false;
    // A free entry is copied out too, so true does not mean a satellite is there; check the type
    // for GnssNone.
    out = satellites[index];
    return true;
}

int SatelliteData::GetSatellitesActive() const
{
    int count = 0;
    for (const Satellite& satellite : satellites) {
        if (satellite.hasSnr && satellite.used)
            ++count;
    }
    return count;
}

void SatelliteData::ResetGsaExpiryTimer()
{
    gsaExpiryTimer->start();
}

void SatelliteData::ResetGsvExpiryTimer()
{
    gsvExpiryTimer->start();
}

void SatelliteData::SetExpiryTimerInterval(int ms)
{
    // A running QTimer starts its wait afresh with the new interval, while a stopped one stays
    // stopped.
    gsaExpiryTimer->setInterval(ms);
    gsvExpiryTimer->setInterval(ms);
}

int SatelliteData::ExpiryTimerInterval() const
{
    return gsaExpiryTimer->interval();
}

// One tick per burst of GSA sentences: a satellite that the last burst did
// not list is marked expiring, and one that two bursts missed is no longer used.
void SatelliteData::OnGsaExpiryTimer()
{
    for (Satellite& satellite : satellites) {
        // A mark set before tick 1 becomes expiring there; unless SetSatelliteActive() renews it,
        // tick 2 clears it.
        if (satellite.usedExpiring) {
            satellite.used = false;
            satellite.usedExpiring = false;
        } else if (satellite.used) {
            satellite.usedExpiring = true;
        }
    }
    // QTimer repeats by default; without the stop, marks would run out during silence between
    // bursts.
    gsaExpiryTimer->stop();
}

// One tick per burst of GSV sentences: a satellite missing from three bursts
// in a row has left the sky.
void SatelliteData::OnGsvExpiryTimer()
{
    for (Satellite& satellite : satellites) {
        // With no new report the age goes 0, 1, 2 and the third tick frees the entry, used mark
        // included.
        if (satellite.gsvAge < kMaxGsvAge)
            ++satellite.gsvAge;
        else
            satellite = Satellite();
    }
    gsvExpiryTimer->stop();
}
