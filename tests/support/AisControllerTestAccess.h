#pragma once

#include <QStringList>
#include <QTimer>

#include "AisController.h"

// What a test needs of the engine's inside that no public operation gives:
// the state the unit detection leaves behind, and the answers it collects.
// Everything else a test does through the real link and the public
// operations and slots.
class AisControllerTestAccess
{
public:
    // As if the detection had found a unit of this kind (0 undoes it).
    static void SetDeviceKind(AisController& engine, int kind) { engine.m_deviceKind = kind; }

    // A request of a kind whose writer lives elsewhere, sent now.
    static void AppendPendingRequest(AisController& engine, AisController::ResultType type, int key,
                                     bool silent)
    {
        engine.AppendPendingRequest(type, key, silent);
    }
    static int PendingCount(const AisController& engine) { return engine.m_pending.size(); }
    static void ClearPending(AisController& engine) { engine.m_pending.clear(); }
    // The pending requests as "type:key" in their order, for example "1:0 5:106".
    static QString PendingList(const AisController& engine)
    {
        QStringList entries;
        for (const AisController::PendingRequest& entry : engine.m_pending)
            entries << QString::number(int(entry.type)) + QLatin1Char(':') + QString::number(entry.key);
        return entries.join(QLatin1Char(' '));
    }

    // The watchdogs that the GNSS and AIS sentences restart: "rmc", "gsa",
    // "gsv", "vdm" or "vdo".
    static QTimer* Watchdog(const AisController& engine, const QString& name)
    {
        struct Row {
            const char* name;
            QTimer* AisController::*timer;
        };
        static const Row rows[] = {
            {"rmc", &AisController::m_rmcTimer}, {"gsa", &AisController::m_gsaTimer},
            {"gsv", &AisController::m_gsvTimer}, {"vdm", &AisController::m_vdmTimer},
            {"vdo", &AisController::m_vdoTimer},
        };
        for (const Row& row : rows) {
            if (name == QLatin1String(row.name))
                return engine.*row.timer;
        }
        return nullptr;
    }

    static int PendingTestModeCode(const AisController& engine) { return engine.m_pendingTestModeCode; }

    // The answers collected for the detection, by the shell command that asks.
    static QString CollectedAnswer(const AisController& engine, const QString& command)
    {
        struct Row {
            const char* command;
            const QString AisController::*answer;
        };
        static const Row rows[] = {
            {"appver", &AisController::m_versionAnswer},
            {"getwifien", &AisController::m_wifiEnabledAnswer},
            {"getwirelesspoweroff", &AisController::m_wirelessPowerOffAnswer},
            {"getwirelesspcafitted", &AisController::m_wirelessPcaFittedAnswer},
            {"vin", &AisController::m_supplyVoltageAnswer},
            {"getatavail", &AisController::m_antiTamperAvailableAnswer},
            {"getatstate", &AisController::m_antiTamperState},
            {"getvdren", &AisController::m_vdrEnabledAnswer},
            {"getabavail", &AisController::m_orbicastAvailableAnswer},
            {"getisbeidouallowed", &AisController::m_beiDouAllowedAnswer},
        };
        for (const Row& row : rows) {
            if (command == QLatin1String(row.command))
                return engine.*row.answer;
        }
        return QStringLiteral("<no such answer>");
    }
};
