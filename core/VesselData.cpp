#include "VesselData.h"

#include <limits>

#include "MonotonicClock.h"

namespace {
const qint64 kOutdatedMs = qint64(VesselData::OutdatedSeconds) * 1000;
const qint64 kNoStation = std::numeric_limits<qint64>::max();

void SetPositionOf(VesselData::Vessel& vessel, double latitude, double longitude)
{
    if (!vessel.position)
        vessel.position.reset(new GeoPosition);
    vessel.position->SetLatitude(latitude);
    vessel.position->SetLongitude(longitude);
}
}

VesselData::VesselData(QObject* parent)
    : QObject(parent)
    , oldestUpdateMs(kNoStation)
{
    ClearOwnVessel();
}

VesselData::~VesselData() = default;

void VesselData::Clear()
{
    otherVessels.clear();
    indexByMmsi.clear();
    oldestUpdateMs = kNoStation;
}

void VesselData::ClearOwnVessel()
{
    ownVessel = Vessel();
    ownVessel.lastUpdate.start();
}

void VesselData::ClearOwnVesselPosition()
{
    ownVessel.position.reset();
}

void VesselData::ClearOutdatedVessels()
{
    // Runs before every received AIS sentence: while the stalest station is
    // still fresh enough there is nothing to look at.
    const qint64 now = MonotonicClock::NowMs();
    if (otherVessels.isEmpty() || now - oldestUpdateMs < kOutdatedMs)
        return;

    QVector<Vessel> kept;
    kept.reserve(otherVessels.size());
    qint64 oldest = kNoStation;
    for (Vessel& vessel : otherVessels) {
        const qint64 updated = vessel.lastUpdate.msecsSinceReference();
        if ((now - updated) / 1000 >= OutdatedSeconds)
            continue;
        oldest = qMin(oldest, updated);
        kept.append(std::move(vessel));
    }
    const bool removed = kept.size() != otherVessels.size();
    otherVessels.swap(kept);
    oldestUpdateMs = oldest;
    if (removed)
        RebuildIndex();
}

void VesselData::SetOwnVessel(const QString& mmsi, VesselType type, double sog, double cog, char channel)
{
    ownVessel.mmsi = mmsi;
    ownVessel.type = type;
    ownVessel.sog = sog;
    ownVessel.cog = cog;
    ownVessel.channel = channel;
    ownVessel.lastUpdate.restart();
}

void VesselData::SetOwnVessel(const QString& mmsi, VesselType type, double sog, double cog,
                              double /*latitude*/, double /*longitude*/, char channel)
{
    // The own position comes from the GNSS fix, which is more recent than
    // what the unit last transmitted.
    SetOwnVessel(mmsi, type, sog, cog, channel);
}

void VesselData::SetOwnVesselName(const QString& name)
{
    ownVessel.name = name;
}

void VesselData::SetOwnVesselCallSign(const QString& callSign)
{
    ownVessel.callSign = callSign;
}

void VesselData::SetOwnVesselPosition(double latitude, double longitude)
{
    SetPositionOf(ownVessel, latitude, longitude);
}

void VesselData::SetOtherVessel(const QString& mmsi, VesselType type, double sog, double cog,
                                double latitude, double longitude, char channel)
{
    Vessel* vessel = FindOrAppend(mmsi);
    vessel->type = type;
    vessel->sog = sog;
    vessel->cog = cog;
    SetPositionOf(*vessel, latitude, longitude);
    vessel->lastUpdate.start();
    vessel->channel = channel;
    NoteUpdate(vessel->lastUpdate.msecsSinceReference());
}

// Static data alone never keeps a station alive: a known station keeps its
// report time; a new one starts its age now.
void VesselData::SetOtherVesselName(const QString& mmsi, const QString& name)
{
    FindOrAppend(mmsi)->name = name;
}

void VesselData::SetOtherVesselCallSign(const QString& mmsi, const QString& callSign)
{
    FindOrAppend(mmsi)->callSign = callSign;
}

int VesselData::GetIndex(const QString& mmsi) const
{
    return indexByMmsi.value(mmsi, -1);
}

VesselData::Vessel VesselData::GetOwnVessel() const
{
    return ownVessel;
}

int VesselData::GetOtherVesselCount() const
{
    return otherVessels.size();
}

VesselData::Vessel VesselData::GetOtherVessel(int index) const
{
    if (const Vessel* vessel = OtherAt(index))
        return *vessel;
    Vessel empty;
    empty.lastUpdate.start();
    return empty;
}

double VesselData::GetOtherVesselRange(int index) const
{
    const Vessel* vessel = OtherAt(index);
    if (!vessel || !vessel->position || !ownVessel.position)
        return 0.0;
    return ownVessel.position->GetRange(vessel->position.data());
}

double VesselData::GetOtherVesselBearing(int index) const
{
    const Vessel* vessel = OtherAt(index);
    if (!vessel || !vessel->position || !ownVessel.position)
        return 0.0;
    return ownVessel.position->GetBearing(vessel->position.data());
}

VesselData::Vessel* VesselData::FindOrAppend(const QString& mmsi)
{
    const auto found = indexByMmsi.constFind(mmsi);
    if (found != indexByMmsi.constEnd())
        return &otherVessels[found.value()];

    Vessel vessel;
    vessel.mmsi = mmsi;
    vessel.lastUpdate.start();
    NoteUpdate(vessel.lastUpdate.msecsSinceReference());
    indexByMmsi.insert(mmsi, otherVessels.size());
    otherVessels.append(vessel);
    return &otherVessels.last();
}

const VesselData::Vessel* VesselData::OtherAt(int index) const
{
    if (otherVessels.isEmpty())
        return nullptr;
    if (index < 0 || index >= otherVessels.size())
        index = 0;
    return &otherVessels.at(index);
}

void VesselData::NoteUpdate(qint64 atMs)
{
    oldestUpdateMs = qMin(oldestUpdateMs, atMs);
}

void VesselData::RebuildIndex()
{
    indexByMmsi.clear();
    indexByMmsi.reserve(otherVessels.size());
    for (int i = 0; i < otherVessels.size(); ++i)
        indexByMmsi.insert(otherVessels.at(i).mmsi, i);
}
