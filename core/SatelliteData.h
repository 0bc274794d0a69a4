#pragma once

#include <QObject>
#include <memory>

class QTimer;

// GNSS fix state, satellites in view per constellation and the table of
// satellites with their signal levels, as GSA and GSV sentences report them.
class SatelliteData : public QObject
{
    Q_OBJECT
public:
    enum SatelliteFix { NoFix = 0, Fix2D = 1, Fix3D = 2 };
    Q_ENUM(SatelliteFix)

    // GnssNone marks a free table entry; in a search it matches any constellation.
    enum GnssType {
        GnssNone = 0,
        GnssGps = 1,
        GnssGlonass = 2,
        GnssGalileo = 3,
        GnssBeiDou = 4,
        GnssCombined = 5  // satellites from a GN talker
    };
    Q_ENUM(GnssType)

    struct Satellite
    {
        int prn = 0;
        int elevation = 0;  // degrees
        int azimuth = 0;    // degrees
        int snr = 0;        // dB-Hz, 0 when not reported
        GnssType type = GnssNone;
        bool sbas = false;
        bool hasSnr = false;
        bool used = false;
        bool usedExpiring = false;
        int gsvAge = 0;  // expiry ticks since the last GSV report
    };

    static const int TableSize = 48;
    static const int DefaultExpiryIntervalMs = 700;

    explicit SatelliteData(QObject* parent = nullptr);
    ~SatelliteData() override;

    // Fix status, counts and table to zero; the expiry timers are left alone.
    void Clear();

    void SetFixStatus(SatelliteFix fix);
    SatelliteFix GetFixStatus() const;

    void setGpsSatellitesInView(int count);
    void setGlonassSatellitesInView(int count);
    void setBeiDouSatellitesInView(int count);
    void setGalileoSatellitesInView(int count);
    int GpsSatellitesInView() const;
    int GlonassSatellitesInView() const;
    int BeiDouSatellitesInView() const;
    int GalileoSatellitesInView() const;

    // False when the satellite is new and the table is full.
    bool SetSatellite(GnssType type, int prn, int elevation, int azimuth, int snr, bool hasSnr);
    // Marks every stored satellite with this number (of this constellation,
    // unless type is GnssNone); true when any matched.
    bool SetSatelliteActive(int prn, GnssType type, bool used);
    void SetSatellitesInactive();
    // False for an index outside 0..47.
    bool GetSatellite(int index, Satellite& out) const;
    // Satellites with a signal level that are used in the fix.
    int GetSatellitesActive() const;

    // The next expiry tick comes one interval from now.
    void ResetGsaExpiryTimer();
    void ResetGsvExpiryTimer();
    // Interval of both expiry timers (700 ms unless a test shortens it).
    void SetExpiryTimerInterval(int ms);
    int ExpiryTimerInterval() const;

public slots:
    void OnGsaExpiryTimer();
    void OnGsvExpiryTimer();

private:
    SatelliteFix fixStatus = NoFix;
    int gpsInView = 0;
    int glonassInView = 0;
    int beiDouInView = 0;
    int galileoInView = 0;
    Satellite satellites[TableSize];
    std::unique_ptr<QTimer> gsaExpiryTimer;
    std::unique_ptr<QTimer> gsvExpiryTimer;
};
