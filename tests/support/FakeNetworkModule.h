#pragma once

#include "FakeUnitProfile.h"

#include <QString>
#include <QStringList>

// The wireless network module that shares a unit's serial line, as rows of
// a fake unit's line table:
//
//   FakeNetworkModule::Settings module;
//   module.refused << "set ip dhcp 9";       // answered with ERR
//   auto unit = FakeUnit::tarvel();
//   FakeNetworkModule::addTo(unit->profile(), module);
//
// "$$$" puts the module into command mode ("CMD", or the association failure
// when `associationFails`), where it has the line to itself (the unit hears
// nothing of what is sent, its shell commands neither) and echoes every
// command, answers the set
// commands with "AOK" (or "ERR" for a refused one) and its prompt, "join"
// and "save" with their report and the prompt, "get i", "get w", "get a" and
// "scan" with their listings, each ended by the prompt. "exit" and "reboot"
// end command mode; the unit's own sentences follow. The module prints its
// prompt on a line of its own.
struct FakeNetworkModule
{
    struct Settings
    {
        QString version = QStringLiteral("4.41");
        // "get i"
        QString dhcp = QStringLiteral("ON");
        QString ip = QStringLiteral("192.168.1.20:2000");
        QString netMask = QStringLiteral("255.255.255.0");
        QString gateway = QStringLiteral("192.168.1.1");
        QString protocol = QStringLiteral("TCP,");
        // "get w"
        QString ssid = QStringLiteral("Harbour Net");
        QString channel = QStringLiteral("6");
        QString join = QStringLiteral("1");
        QString passphrase = QStringLiteral("gull wings 42");
        // "get a"
        QString apSsid = QStringLiteral("Quay-AP");
        QString apPassphrase = QStringLiteral("tide table 7");
        // "scan": one line per network, fields as the module prints them.
        QStringList scan = {
            QStringLiteral("01,01,-45,04,1104,28,c0,5c:0e:8b:00:00:01,Harbour Net"),
            QStringLiteral("02,06,-67,04,1104,28,c0,5c:0e:8b:00:00:02,Marina Guest"),
        };
        // "$$$" brings the association failure instead of "CMD"; "CMD"
        // follows it late.
        bool associationFails = false;
        // The line that answers "$$$", for a module whose "CMD" follows the
        // tail of a sentence it cut off when it took over the line.
        QString commandModeReply = QStringLiteral("CMD");
        // Commands (exact text) that the module refuses with "ERR".
        QStringList refused;
    };

    // Adds the module's rows to the profile's line table.
    static void addTo(FakeUnitProfile &profile);
    static void addTo(FakeUnitProfile &profile, const Settings &settings);

    // The module's prompt.
    static QString prompt();
    static QString prompt(const Settings &settings);
    // The listing lines of each get command, echo and prompt included.
    static QStringList getI(const Settings &settings);
    static QStringList getW(const Settings &settings);
    static QStringList getA(const Settings &settings);
    static QStringList scanListing(const Settings &settings);
    // What the unit sends once the module has left command mode.
    static QString unitSentence();
    // The fake unit's state while the module is in command mode.
    static QString commandModeState();
};
