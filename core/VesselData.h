#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include "GeoPosition.h"
#include "MonotonicTimer.h"

#include <deque>

// The own vessel as the unit transmits it and the other AIS stations that it
// receives, in the order of their first report, each MMSI at most once.
class VesselData : public QObject
{
    Q_OBJECT
public:
    enum VesselType {
        VesselNotSet = 0,
        VesselClassA = 1,
        VesselClassB = 2,
        VesselBaseStation = 3,
        VesselSarAircraft = 4,
        VesselAtoN = 5
    };
    Q_ENUM(VesselType)

    struct Vessel
    {
        QString mmsi;  // nine decimal digits
        VesselType type = VesselNotSet;
        double sog = 0.0;  // knots
        double cog = 0.0;  // degrees
        // Null until a position is first set. Shared with the copies that
        // readers get, so a copy stays readable after the station is removed.
        QSharedPointer<GeoPosition> position;
        QString name;
        QString callSign;
        MonotonicTimer lastUpdate;  // restarted by every position report
        char channel = 0;           // 'A', 'B' or 0
    };

    // A station without a position report of its own for this long is removed.
    static const int OutdatedSeconds = 601;
    // The most stations kept at once. A receiver in the busiest waters hears
    // a few thousand stations at most; past this the stalest are dropped, so
    // a feed of endless distinct MMSIs cannot take the memory.
    static const int MaxStations = 5000;

    explicit VesselData(QObject* parent = nullptr);
    ~VesselData() override;

    // Removes the other stations; the own vessel stays.
    void Clear();
    void ClearOwnVessel();
    void ClearOwnVesselPosition();
    void ClearOutdatedVessels();

    // The own position comes from the fix (SetOwnVesselPosition), never from here.
    void SetOwnVessel(const QString& mmsi, VesselType type, double sog, double cog, char channel);
    void SetOwnVessel(const QString& mmsi, VesselType type, double sog, double cog,
                      double latitude, double longitude, char channel);
    void SetOwnVesselName(const QString& name);
    void SetOwnVesselCallSign(const QString& callSign);
    void SetOwnVesselPosition(double latitude, double longitude);

    void SetOtherVessel(const QString& mmsi, VesselType type, double sog, double cog,
                        double latitude, double longitude, char channel);
    void SetOtherVesselName(const QString& mmsi, const QString& name);
    void SetOtherVesselCallSign(const QString& mmsi, const QString& callSign);

    int GetIndex(const QString& mmsi) const;
    Vessel GetOwnVessel() const;
    int GetOtherVesselCount() const;
    // An index outside the list is taken as 0; an empty list gives an empty record.
    Vessel GetOtherVessel(int index) const;
    // From the own position, nautical miles; 0 when either position is missing.
    double GetOtherVesselRange(int index) const;
    // From the own position, degrees 0 up to 360; 0 when either position is missing.
    double GetOtherVesselBearing(int index) const;

private:
    // One entry for every time a station's age restarted, oldest first.
    // An entry whose station has restarted since is stale and skipped.
    struct AgeEntry {
        qint64 updatedMs;
        QString mmsi;
    };

    Vessel* FindOrAppend(const QString& mmsi);
    const Vessel* OtherAt(int index) const;
    void NoteUpdate(const Vessel& vessel);
    bool IsCurrent(const AgeEntry& entry) const;
    void MarkStalest(int count);
    void RemoveMarked();
    void RebuildAgeQueue();

    Vessel ownVessel;
    QVector<Vessel> otherVessels;
    // MMSI -> index into otherVessels, so a report need not search the list.
    QHash<QString, int> indexByMmsi;
    std::deque<AgeEntry> ageQueue;
    // Stations found outdated (or dropped for room) but not yet taken out of
    // the list: removal moves the list, so it is done for many at once.
    QSet<QString> marked;
    // When the list was last compacted; none yet while removedBefore is false.
    bool removedBefore = false;
    qint64 lastRemovalMs = 0;
};
