#include "VesselData.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "MonotonicClock.h"

namespace {
// Removing stations moves the rest of the list, so the list is compacted at
// most once in this long, unless a thirty-second of it is due (each removal
// then costs a few moves). A station that falls due after a quiet spell goes
// at once; while stations fall due one after another, each waits at most
// this long.
const int kRemovalShare = 32;
const qint64 kLongestRemovalDelayMs = 1000;

bool IsOutdated(qint64 now, qint64 updatedMs)
{
    return (now - updatedMs) / 1000 >= VesselData::OutdatedSeconds;
}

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
{
    ClearOwnVessel();
}

VesselData::~VesselData() = default;

void VesselData::Clear()
{
    otherVessels.clear();
    indexByMmsi.clear();
    ageQueue.clear();
    marked.clear();
    removedBefore = false;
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
    // Runs before every received AIS sentence, so it looks only at the
    // stations whose age is up, never at the whole list.
    const qint64 now = MonotonicClock::NowMs();
    while (!ageQueue.empty() && IsOutdated(now, ageQueue.front().updatedMs)) {
        const AgeEntry entry = std::move(ageQueue.front());
        ageQueue.pop_front();
        if (!IsCurrent(entry) || marked.contains(entry.mmsi))
            continue;
        marked.insert(entry.mmsi);
    }
    if (marked.isEmpty())
        return;
    if (marked.size() * kRemovalShare >= otherVessels.size() || !removedBefore
        || now - lastRemovalMs >= kLongestRemovalDelayMs)
        RemoveMarked();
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
    // 91 degrees of latitude or 181 of longitude say "not available"; that
    // and anything else off the globe is no position, never 0°N 0°E.
    if (latitude >= -90.0 && latitude <= 90.0 && longitude >= -180.0 && longitude <= 180.0)
        SetPositionOf(*vessel, latitude, longitude);
    else
        vessel->position.reset();
    vessel->lastUpdate.start();
    vessel->channel = channel;
    // A new report brings a station found outdated back to life.
    marked.remove(mmsi);
    NoteUpdate(*vessel);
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

    if (otherVessels.size() >= MaxStations) {
        // Room for a thirty-second of the list at once, so a stream of new
        // stations moves the list once every so many, not on each.
        MarkStalest(MaxStations / kRemovalShare);
        RemoveMarked();
    }
    Vessel vessel;
    vessel.mmsi = mmsi;
    vessel.lastUpdate.start();
    indexByMmsi.insert(mmsi, otherVessels.size());
    otherVessels.append(vessel);
    NoteUpdate(otherVessels.last());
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

void VesselData::NoteUpdate(const Vessel& vessel)
{
    ageQueue.push_back({vessel.lastUpdate.msecsSinceReference(), vessel.mmsi});
    // Stale entries pile up while stations keep reporting; once they
    // outnumber the live ones the queue is made again from the list.
    if (ageQueue.size() > size_t(otherVessels.size()) * 4 + 1024)
        RebuildAgeQueue();
}

bool VesselData::IsCurrent(const AgeEntry& entry) const
{
    const int index = indexByMmsi.value(entry.mmsi, -1);
    return index >= 0 && otherVessels.at(index).lastUpdate.msecsSinceReference() == entry.updatedMs;
}

void VesselData::MarkStalest(int count)
{
    while (count > 0 && !ageQueue.empty()) {
        const AgeEntry entry = std::move(ageQueue.front());
        ageQueue.pop_front();
        if (!IsCurrent(entry) || marked.contains(entry.mmsi))
            continue;
        marked.insert(entry.mmsi);
        --count;
    }
}

void VesselData::RemoveMarked()
{
    // Only the stations after the first removed one move; their index
    // entries are updated in place rather than built again.
    int write = 0;
    for (int read = 0; read < otherVessels.size(); ++read) {
        Vessel& vessel = otherVessels[read];
        if (marked.contains(vessel.mmsi)) {
            indexByMmsi.remove(vessel.mmsi);
            continue;
        }
        if (write != read) {
            otherVessels[write] = std::move(vessel);
            indexByMmsi[otherVessels.at(write).mmsi] = write;
        }
        ++write;
    }
    otherVessels.resize(write);
    marked.clear();
    removedBefore = true;
    lastRemovalMs = MonotonicClock::NowMs();
}

void VesselData::RebuildAgeQueue()
{
    std::vector<AgeEntry> entries;
    entries.reserve(size_t(otherVessels.size()));
    for (const Vessel& vessel : otherVessels) {
        if (!marked.contains(vessel.mmsi))
            entries.push_back({vessel.lastUpdate.msecsSinceReference(), vessel.mmsi});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const AgeEntry& a, const AgeEntry& b) { return a.updatedMs < b.updatedMs; });
    ageQueue.assign(std::make_move_iterator(entries.begin()), std::make_move_iterator(entries.end()));
}
