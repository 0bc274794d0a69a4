#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class FakeUnit;

// The anti-tamper lock of a fake unit. It answers the lock's commands in
// place of the unit's fixed rows:
//   "getatavail"            "1": the unit has the lock
//   "getatstate"            the state: 0 locked, 1 unmounted, 2 unlocked
//   "unlock1"               the challenge
//   "unlock2 <response>"    "1" when the response is the one for the
//                           password held and the challenge last given,
//                           and a locked unit is then unlocked; else "0"
//   "setatsecret "<text>""  keeps <text> (escapes removed) as the password,
//                           unless the unit is locked
//
//   FakeUnit &unit = rig.unit();
//   FakeAntiTamperLock lock(unit, "Gull42", FakeAntiTamperLock::State::Locked, -1234);
//   ... the program unlocks ...
//   QCOMPARE(lock.state(), FakeAntiTamperLock::State::Unlocked);
//
// The response is worked out here from the unit's rules, apart from the
// program's own code, so that an unlock shows both agree.
class FakeAntiTamperLock : public QObject
{
    Q_OBJECT
public:
    enum class State { Locked = 0, Unmounted = 1, Unlocked = 2 };

    FakeAntiTamperLock(FakeUnit &unit, const QString &password, State state, qint32 challenge);

    State state() const { return m_state; }
    void setState(State state);
    QString password() const { return m_password; }
    void setChallenge(qint32 challenge);
    int unlockAttempts() const { return m_unlockAttempts; }

    // What the unit expects to "unlock2" for `password` and `challenge`.
    static quint32 expectedResponse(const QString &password, quint32 challenge);

private:
    void onLine(const QByteArray &line);

    FakeUnit &m_unit;
    QString m_password;
    State m_state;
    qint32 m_challenge;
    int m_unlockAttempts = 0;
};
