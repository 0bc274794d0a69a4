#include "EngineRig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include "AisControllerTestAccess.h"

EngineRig::EngineRig(std::unique_ptr<FakeUnit> unit)
    : m_unit(std::move(unit))
{
    const FakeUnitProfile::Codes codes = FakeUnitProfile::testCodes();
    m_engine.SetAccessCodes({codes.access.value(1), codes.access.value(2), codes.access.value(3)});
    m_engine.SetOlvanePhrases({codes.accessPhrase, codes.testModePhrase});
}

EngineRig::~EngineRig()
{
    m_engine.OnSerialClosed(&m_link);
    m_link.Close();
}

bool EngineRig::open(int deviceKind)
{
    if (!m_unit || !m_unit->isOpen())
        return false;
    if (deviceKind == AisController::Unknown) {
        // The detection starts and its first probe goes to the unit.
        if (!m_link.Open(m_unit->portPath(), SerialController::BAUD38400))
            return false;
        m_engine.OnSerialOpened(&m_link);
        return true;
    }
    // A unit of a known kind: the engine is attached before the port opens,
    // so that the detection's first probe goes nowhere and its request is
    // forgotten; the test starts with a quiet line and no request pending.
    m_engine.OnSerialOpened(&m_link);
    AisControllerTestAccess::SetDeviceKind(m_engine, deviceKind);
    AisControllerTestAccess::ClearPending(m_engine);
    return m_link.Open(m_unit->portPath(), SerialController::BAUD38400);
}

bool EngineRig::waitForCommand(const QString& text, int timeoutMs, int from)
{
    return m_unit->waitForCommand(text, timeoutMs, from) >= 0;
}

int EngineRig::pendingCount() const
{
    return AisControllerTestAccess::PendingCount(m_engine);
}

bool EngineRig::waitForNoPending(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (pendingCount() > 0) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(5);
    }
    return true;
}

void EngineRig::settle(int ms)
{
    QTest::qWait(ms);
}
