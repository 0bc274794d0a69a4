/*
 * Plays the unit's side of a challenge and response lock by rewriting the fake unit's shell reply
 * rows. setState and setChallenge keep the stored value and its row in step. onLine watches the
 * lines the unit receives, checks a response or stores a new password, and sets the reply to an
 * unlock attempt before the unit looks it up.
 */
#include "FakeAntiTamperLock.h"

#include <QList>

#include "FakeUnit.h"
#include "FakeUnitNmea.h"

FakeAntiTamperLock::FakeAntiTamperLock(FakeUnit &unit, const QString &password, State state, qint32 challenge)
    : QObject(&unit), m_unit(unit), m_password(password), m_state(state), m_challenge(challenge)
{
    m_unit.setShellReply(QStringLiteral("getatavail"), {QStringLiteral("1")});
    setState(state);
    setChallenge(challenge);
    // The line arrives here before the unit answers it, so the reply rows
    // set now are the ones it answers with.
    connect(&m_unit, &FakeUnit::lineReceived, this, &FakeAntiTamperLock::onLine);
}

void FakeAntiTamperLock::setState(State state)
{
    m_state = state;
    m_unit.setShellReply(QStringLiteral("getatstate"), {QString::number(int(state))});
}

void FakeAntiTamperLock::setChallenge(qint32 challenge)
{
    m_challenge = challenge;
    m_unit.setShellReply(QStringLiteral("unlock1"), {QString::number(challenge)});
}

quint32 FakeAntiTamperLock::expectedResponse(const QString &password, quint32 challenge)
{
    const QByteArray utf8 = password.toUtf8();
    // A 33-bit register: the input bit enters at bit 32 together with the
    // bit shifted out, and the polynomial with its x^32 term clears it.
    const quint64 polynomial = 0x104C11DB7ull;
    quint64 reg = 0;
    for (int k = 0; k < password.size(); ++k) {
        const unsigned mixed = unsigned(quint8(utf8.at(k))) ^ ((challenge >> ((k & 3) * 8)) & 0xFFu);
        // Tests the mixed byte against the character's index: at index 1, 0x61 gives 1 and 0x62
        // gives 0, and at index 0 the result is 0 for any character. The loop below feeds this
        // same bit in eight times.
        const quint64 bit = (mixed & unsigned(k)) ? 1 : 0;
        for (int i = 0; i < 8; ++i) {
            // From a zero register an input bit of 1 gives 0x100000000, which the polynomial
            // reduces to 0x04C11DB7.
            reg = (reg << 1) ^ (bit << 32);
            if (reg & (1ull << 32))
                reg ^= polynomial;
        }
    }
    return quint32(reg);
}

void FakeAntiTamperLock::onLine(const QByteArray &line)
{
    QByteArray text;
    bool checksumOk = false;
    if (!FakeUnitNmea::split(line, &text, &checksumOk) || !checksumOk || !text.startsWith("$PDXV,0,"))
        return;
    const QList<QByteArray> fields = text.mid(1).split(',');
    // Field 0 is PDXV and field 5 the command; an unescaped comma in the command would make an
    // eighth field, and the line would be ignored.
    if (fields.size() != 7)
        return;
    const QString command = FakeUnitNmea::unescape(QString::fromLatin1(fields.at(5)));

    const QString unlock2 = QStringLiteral("unlock2 ");
    const QString setSecret = QStringLiteral("setatsecret ");
    if (command.startsWith(unlock2)) {
        ++m_unlockAttempts;
        // Compared as unsigned decimal text; challenge -1234 enters the calculation as 4294966062,
        // its 32-bit pattern.
        const bool right = command.mid(unlock2.size())
            == QString::number(expectedResponse(m_password, quint32(m_challenge)));
        if (right && m_state == State::Locked)
            setState(State::Unlocked);
        m_unit.setShellReply(command, {right ? QStringLiteral("1") : QStringLiteral("0")});
    } else if (command.startsWith(setSecret)) {
        QString secret = command.mid(setSecret.size());
        // The length check keeps a lone quote, which both starts and ends the text, from being
        // stripped.
        if (secret.size() >= 2 && secret.startsWith(QLatin1Char('"')) && secret.endsWith(QLatin1Char('"')))
            secret = secret.mid(1, secret.size() - 2);
        if (m_state != State::Locked)
            m_password = secret;
    }
}
