#pragma once

#include <memory>

#include "AisController.h"
#include "FakeUnit.h"
#include "SerialController.h"

// The engine on the real serial link, with a fake unit at the far end of a
// pseudo-terminal: the whole path a command and its answer take.
//
//   EngineRig rig(FakeUnit::tarvel());
//   QVERIFY(rig.open());                    // link opened, engine attached, unit identified
//   rig.engine().GetVin(false);
//   QVERIFY(rig.waitForCommand("vin"));
class EngineRig
{
public:
    explicit EngineRig(std::unique_ptr<FakeUnit> unit);
    ~EngineRig();
    EngineRig(const EngineRig&) = delete;
    EngineRig& operator=(const EngineRig&) = delete;

    // Opens the link on the unit's port, attaches the engine with the fake
    // unit's access codes and leaves it as the detection would for a unit
    // of `deviceKind` (0: still undetected).
    bool open(int deviceKind = AisController::Tarvel);

    FakeUnit& unit() { return *m_unit; }
    SerialController& link() { return m_link; }
    AisController& engine() { return m_engine; }

    // The first command sentence with this text (escapes removed) since the
    // `from`-th; false when none came in time.
    bool waitForCommand(const QString& text, int timeoutMs = 3000, int from = 0);
    // Waits until the engine has no request pending (its answer was handled).
    bool waitForNoPending(int timeoutMs = 3000);
    int pendingCount() const;
    // Lets the event loop run for the given time.
    static void settle(int ms);

private:
    std::unique_ptr<FakeUnit> m_unit;
    SerialController m_link;
    AisController m_engine;
};
