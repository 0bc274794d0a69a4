#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <functional>
#include <memory>

class AisFleet;
class FakeUnit;
class QTimer;

// A unit that talks by itself, as a unit at sea does: once a second its
// GNSS fix (RMC), the GPS satellites in view (GSV) and those used (GSA), in
// between the AIS stations it hears (VDM). With a line rate the stations
// fill the line up to it; without one, about ten station messages a second.
//
//   FakeUnitTraffic traffic(*unit, 300, 3840);  // 300 stations, 38400 baud
//   traffic.start();
//
// It keeps quiet while `pauseWhile` holds (a file transfer, the network
// module's command mode) and while the unit's own state is the module's.
class FakeUnitTraffic : public QObject
{
    Q_OBJECT

public:
    FakeUnitTraffic(FakeUnit &unit, int stations, int bytesPerSecond = 0, QObject *parent = nullptr);
    ~FakeUnitTraffic() override;

    void start();
    void stop();
    std::function<bool()> pauseWhile;

    qint64 bytesSent() const { return m_bytes; }
    qint64 sentences() const { return m_sentences; }

private:
    void tick();
    void sendFix();
    bool sendLine(const QByteArray &line);

    FakeUnit &m_unit;
    std::unique_ptr<AisFleet> m_fleet;
    int m_bytesPerSecond;
    QTimer *m_timer = nullptr;
    QElapsedTimer m_clock;
    qint64 m_budgetStartMs = 0;
    qint64 m_budgetBytes = 0;
    qint64 m_lastFixMs = -1000;
    qint64 m_bytes = 0;
    qint64 m_sentences = 0;
    int m_fixes = 0;
};
