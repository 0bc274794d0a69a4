/*
 * Rewrites a unit profile so that it reports a chosen set of features. setFeatures() checks its
 * arguments, then sets shell answers through answer() and adds line rows, partly through
 * answerEpv(). Shell rows are replaced in place, but line rows are appended, so after a second
 * call the earlier ones still come first.
 */
#include "FakeUnitProfile.h"

#include "FakeNetworkModule.h"

namespace {

// Changes just the values of an existing exact row; its level, code and follow-up lines stay. A
// new row goes in front of broader patterns.
void answer(FakeUnitProfile &p, const QString &command, const QString &value)
{
    for (auto &row : p.shell) {
        if (row.match == FakeUnitProfile::Match::Exact && row.pattern == command) {
            row.values = QStringList{value};
            return;
        }
    }
    p.shell.prepend({FakeUnitProfile::Match::Exact, command, 0, {value}, 255, {}, 0});
}

void answerEpv(FakeUnitProfile &p, int property, const QString &value)
{
    p.lines.append({FakeUnitProfile::Match::Exact, QStringLiteral("$PDXV,EPV,Q,%1,S,").arg(property),
                    {QStringLiteral("$PDXV,EPV,R,%1,S,%2").arg(property).arg(value)}, QString(), QString()});
}

QString flag(int bits, int bit)
{
    return (bits & bit) ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace

bool FakeUnitProfile::setFeatures(int bits, const QString &lockState)
{
    const QStringList states = {QStringLiteral("LOCKED"), QStringLiteral("UNMOUNTED"), QStringLiteral("UNLOCKED")};
    const int state = states.indexOf(lockState);
    // Tested before the first change, so false leaves the profile untouched. Bit 0x40 needs 0x10:
    // 0x50 passes, 0x40 alone does not.
    if (!hasShell || (bits & ~0x7F) || ((bits & 0x40) && !(bits & 0x10)) || state < 0)
        return false;

    answer(*this, QStringLiteral("getwifien"), flag(bits, 0x01));
    answer(*this, QStringLiteral("vin"), QStringLiteral("12000"));
    answer(*this, QStringLiteral("getatavail"), flag(bits, 0x02));
    // The answer is the position in the list above, so "UNMOUNTED" gives "1"; keep that order.
    answer(*this, QStringLiteral("getatstate"), QString::number(state));
    answer(*this, QStringLiteral("getvdren"), flag(bits, 0x04));
    answer(*this, QStringLiteral("getabavail"), flag(bits, 0x08));
    answer(*this, QStringLiteral("getwirelesspcafitted"), flag(bits, 0x10));
    answer(*this, QStringLiteral("getwirelesspoweroff"), QStringLiteral("0"));
    answer(*this, QStringLiteral("getisbeidouallowed"), flag(bits, 0x20));
    if (bits & 0x01)
        FakeNetworkModule::addTo(*this);
    if (bits & 0x10) {
        // The board's serial number, versions, log and logging switch.
        answerEpv(*this, 4, QStringLiteral("WB-0042"));
        answerEpv(*this, 1, QStringLiteral("2.31"));
        answerEpv(*this, 2, QStringLiteral("1.02"));
        answerEpv(*this, 3, QStringLiteral("4.41"));
        answerEpv(*this, 9, flag(bits, 0x40));
        answerEpv(*this, 10, QStringLiteral("0"));
    }
    if (bits & 0x40) {
        // The log is built at once, and the user's logging switch is taken.
        lines.append({FakeUnitProfile::Match::Regex, QStringLiteral("^\\$PDXV,VDQ,Q,.*$"),
                      {QStringLiteral("$PDXV,VDQ,R,1")}, QString(), QString()});
        // The captured digit is echoed through \1, so a line ending in "C,10,C,1" is answered with
        // "R,10,S,1".
        lines.append({FakeUnitProfile::Match::Regex, QStringLiteral("^\\$PDXV,EPV,C,10,C,([01])$"),
                      {QStringLiteral("$PDXV,EPV,R,10,S,\\1")}, QString(), QString()});
    }
    return true;
}
