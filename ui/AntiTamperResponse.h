#pragma once

#include <QString>
#include <QtGlobal>

// The challenge and response of the unit's anti-tamper unlock. The unit
// sends a challenge to "unlock1" and accepts "unlock2 <response>" only with
// the response its own firmware computes from the password, so both are
// fixed by the unit and must stay exactly as they are.

// The unit's answer to "unlock1" read as a signed 32-bit decimal number
// and taken as its unsigned 32-bit pattern; 0 when the text is no such
// number (a value beyond the signed range included).
quint32 AntiTamperChallenge(const QString &reply);

// The response to `challenge` for `password`:
//  1. the password's UTF-8 bytes, byte k XORed with byte (k mod 4) of the
//     challenge (byte 0 the least significant);
//  2. for each of the first n bytes, n being the password's length in
//     QString units, one input bit: whether the byte ANDed with its own
//     index is non-zero (so byte 0 always gives 0);
//  3. each input bit fed eight times into a 32-bit MSB-first shift register
//     with the feedback polynomial 0x04C11DB7, starting at 0, no reflection,
//     no final inversion.
// This is not the CRC-32 of the bytes: a byte contributes eight copies of
// its single bit.
quint32 AntiTamperResponse(const QString &password, quint32 challenge);
