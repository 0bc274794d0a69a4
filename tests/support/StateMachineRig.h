#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

#include "AisController.h"
#include "FakeUnit.h"
#include "FakeUnitFiles.h"
#include "FakeUnitMemory.h"
#include "SerialController.h"
#include "StateMachine.h"

#include "AntiTamperTab.h"
#include "CollectVdrLauncherTab.h"
#include "ConfigurationTab.h"
#include "OrbicastTab.h"
#include "VdrTabMorvent.h"
#include "VossikConfigTab.h"
#include "WiFiTab.h"
#include "WiFiTabMorvent.h"

class QWidget;

// The configuration state machine with everything it talks to: the real
// engine on the real serial link, a fake unit at the far end of a
// pseudo-terminal (with a memory for its settings and its network file),
// the eight views it reads and drives, and the main window's part played
// here: the order in which a link is opened and closed, the port hand-over
// of the network-file transfers, and the status bar.
//
//   StateMachineRig rig(FakeUnit::tarvel());
//   QVERIFY(rig.connectUnit());           // detected, clock stopped
//   rig.machine().OnStartGet();
//   QVERIFY(rig.waitForStatus("Ready"));
//   QCOMPARE(rig.requests(), QStringList{"appver", "$U0AIQ,SSD", ...});
//
// The engine's clock is the test's once the unit is detected: a request
// expires only when the test moves the clock (expire()). The machine's
// waits are a few milliseconds long.
class StateMachineRig
{
public:
    explicit StateMachineRig(std::unique_ptr<FakeUnit> unit, QWidget* window = nullptr);
    ~StateMachineRig();
    StateMachineRig(const StateMachineRig&) = delete;
    StateMachineRig& operator=(const StateMachineRig&) = delete;

    // Opens the link as the main window does, lets the detection find the
    // unit and stops the engine's clock. `usbPort`: the pseudo-terminal is
    // declared the unit's own USB port and is the port of the settings.
    bool connectUnit(bool usbPort = true, int timeoutMs = 10000);
    // The same without waiting for the detection: it goes on, at the rig's
    // quick pace, and the engine's clock keeps running.
    bool openUnit(bool usbPort = true);
    // Closes it as the main window does.
    void disconnectUnit();
    // The unit's report of its kind and features.
    int kind() const { return m_kind; }
    int features() const { return m_features; }

    FakeUnit& unit() { return *m_unit; }
    FakeUnitMemory& memory() { return *m_memory; }
    FakeUnitFiles& files() { return *m_files; }
    SerialController& link() { return m_link; }
    AisController& engine() { return m_engine; }
    StateMachine& machine() { return *m_machine; }

    ConfigurationTab& configuration() { return *m_configuration; }
    VossikConfigTab& vossik() { return *m_vossik; }
    WiFiTab& wifi() { return *m_wifi; }
    WiFiTabMorvent& wifiMorvent() { return *m_wifiMorvent; }
    OrbicastTab& orbicast() { return *m_orbicast; }

    // What the program sent to the unit since the last clearRequests(), one
    // short name a line, blank lines left out: a shell command by its word
    // ("appver", "nmeabaud"; a "nvget..." query in whole), a sentence by its
    // address ("$U0SSD"; a query or sub-sentence with its first field,
    // "$U0AIQ,SSD", "$PDXV,FTR"), a module command by its words without
    // the value ("$$$", "get w", "set wlan join").
    QStringList requests() const;
    // The same lines as they went, line ends removed.
    QStringList lines() const;
    void clearRequests();
    // Waits until the request of this name has been sent `count` times.
    bool waitForRequest(const QString& name, int count = 1, int timeoutMs = 10000);
    static QString requestName(const QByteArray& line);

    // Status texts in order, and those shown in red.
    QStringList statuses() const { return m_statuses; }
    QStringList redStatuses() const { return m_redStatuses; }
    QString lastStatus() const { return m_statuses.value(m_statuses.size() - 1); }
    bool waitForStatus(const QString& text, int timeoutMs = 10000);
    bool waitForStatusCount(int count, int timeoutMs = 10000);
    // The arguments of the ready signals, and the write reports, in order.
    QList<bool> ready() const { return m_ready; }
    QList<bool> readyWiFi() const { return m_readyWiFi; }
    int saveCompleted() const { return m_saveCompleted; }
    int saveFailed() const { return m_saveFailed; }
    // The machine's signals and the engine's request reports in order, as
    // short texts ("status Ready", "ready true", ...).
    QStringList events() const { return m_events; }
    void clearRecords();

    // Moves the engine's clock on and lets its result timer tick once, so
    // every request at least that old expires.
    void expire(int ms = 6000);
    // Lets the event loop run until the machine is idle (0, 44 or 93) and no
    // wait of it runs.
    bool waitUntilIdle(int timeoutMs = 10000);

    // The hand-overs of the port to the network-file tab (the main window's part).
    int handOvers() const { return m_handOvers; }

private:
    void record(const QString& event) { m_events << event; }

    std::unique_ptr<FakeUnit> m_unit;
    std::unique_ptr<FakeUnitMemory> m_memory;
    std::unique_ptr<FakeUnitFiles> m_files;
    SerialController m_link;
    AisController m_engine;
    std::unique_ptr<ConfigurationTab> m_configuration;
    std::unique_ptr<VossikConfigTab> m_vossik;
    std::unique_ptr<WiFiTab> m_wifi;
    std::unique_ptr<WiFiTabMorvent> m_wifiMorvent;
    std::unique_ptr<VdrTabMorvent> m_vdrMorvent;
    std::unique_ptr<AntiTamperTab> m_antiTamper;
    std::unique_ptr<CollectVdrLauncherTab> m_collectVdr;
    std::unique_ptr<OrbicastTab> m_orbicast;
    QPointer<StateMachine> m_machine;
    int m_kind = -1;
    int m_features = -1;
    int m_receivedFrom = 0;
    int m_handOvers = 0;
    bool m_connected = false;
    QStringList m_statuses;
    QStringList m_redStatuses;
    QList<bool> m_ready;
    QList<bool> m_readyWiFi;
    int m_saveCompleted = 0;
    int m_saveFailed = 0;
    QStringList m_events;
};
