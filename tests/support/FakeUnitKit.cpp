/*
 * Assembles a complete fake unit from a profile and links its helpers. The memory and file helpers
 * are always there and attach to the same unit; the lock depends on what the profile's shell
 * reports, the traffic on the station count. Traffic asks the file helper whether a transfer is
 * running, so that its sentences do not land among the blocks.
 */
#include "FakeUnitKit.h"

#include "FakeUnitNmea.h"

namespace {

QByteArray networkFile()
{
    return "[wifi]\r\nwifimode=1\r\napssid=QUAY-AP\r\nappasswd=tidetable7\r\napipaddr=192.168.4.1\r\n"
           "apsubnet=255.255.255.0\r\napgateway=192.168.4.1\r\nport=2000\r\n";
}

// An hour of the own vessel's positions, as the unit logs them.
QByteArray dataLog()
{
    QByteArray log;
    for (int minute = 0; minute < 60; ++minute)
        log += FakeUnitNmea::frame("$GPRMC,12" + QByteArray::number(minute).rightJustified(2, '0')
                                   + "00.00,A,5230.0000,N,00400.0000,E,5.2,87.5,010624,,,A");
    return log;
}

// The lock's state as the profile reports it, from its "getatstate" answer.
bool lockState(const FakeUnitProfile &profile, FakeAntiTamperLock::State *state)
{
    bool available = false;
    int value = -1;
    // One row with "1" is enough for the lock to be available, while the state comes from the
    // first "getatstate" row that has a value.
    for (const auto &row : profile.shell) {
        if (row.pattern == QLatin1String("getatavail") && !row.values.isEmpty())
            available = available || row.values.first() == QLatin1String("1");
        if (row.pattern == QLatin1String("getatstate") && !row.values.isEmpty() && value < 0)
            value = row.values.first().toInt();
    }
    // The range check must precede the cast to the enum.
    if (!available || value < 0 || value > 2)
        return false;
    *state = FakeAntiTamperLock::State(value);
    return true;
}

} // namespace

FakeUnitKit::FakeUnitKit(const FakeUnitProfile &profile, int stations, int bytesPerSecond,
                         const QString &lockPassword)
    : unit(profile),
      memory(unit),
      files(unit)
{
    files.setFile(QStringLiteral("/cfg/usernet.cfg"), networkFile());
    files.setFile(QStringLiteral("/log/Quaymark2.log"), dataLog());
    FakeAntiTamperLock::State state = FakeAntiTamperLock::State::Unlocked;
    if (profile.hasShell && lockState(profile, &state))
        lock.reset(new FakeAntiTamperLock(unit, lockPassword, state, -4711));
    if (stations > 0) {
        traffic.reset(new FakeUnitTraffic(unit, stations, bytesPerSecond));
        // The lambda keeps `this`, so the kit must stay at its address. `traffic` is declared
        // after `files` and is therefore destroyed first.
        traffic->pauseWhile = [this] { return files.busy(); };
        traffic->start();
    }
}
