#include "AntiTamperResponse.h"

#include <QByteArray>

namespace {
constexpr quint32 kPolynomial = 0x04C11DB7u;
constexpr quint32 kTopBit = 0x80000000u;
}  // namespace

quint32 AntiTamperChallenge(const QString &reply)
{
    bool ok = false;
    const int value = reply.toInt(&ok, 10);
    return ok ? quint32(value) : 0u;
}

quint32 AntiTamperResponse(const QString &password, quint32 challenge)
{
    QByteArray bytes = password.toUtf8();
    for (int k = 0; k < bytes.size(); ++k)
        bytes[k] = char(quint8(bytes.at(k)) ^ quint8(challenge >> (8 * (k % 4))));

    // The unit counts characters, not bytes; both agree for the characters
    // a password may be set with, and a UTF-8 text never has fewer bytes
    // than QString units.
    const int length = password.length();
    quint32 reg = 0;
    for (int k = 0; k < length; ++k) {
        const bool bit = (quint8(bytes.at(k)) & k) != 0;
        for (int step = 0; step < 8; ++step) {
            const bool feedback = ((reg & kTopBit) != 0) != bit;
            reg <<= 1;
            if (feedback)
                reg ^= kPolynomial;
        }
    }
    return reg;
}
