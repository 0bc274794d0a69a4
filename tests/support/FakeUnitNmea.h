#pragma once

#include <QByteArray>
#include <QString>

// The sentence rules as the fake unit applies them. Written apart from the
// program's own codec on purpose: the unit must check what the program sends
// against an independent reading of the rules, not against the same code.
namespace FakeUnitNmea {

// Two upper-case hexadecimal digits of the XOR of every byte of `text`
// after its start character ('$' or '!').
QByteArray checksum(const QByteArray &text);

// `text` (start character through the last data character) completed with
// '*', the checksum and CR LF.
QByteArray frame(const QByteArray &text);

// Reserved characters ! $ * , \ ^ ~ as '^' and two upper-case hex digits.
QString escape(const QString &text);
// The reverse: "^hh" back to the character, '.' for digits that are no hex
// number; a '^' among the last two characters stays as it is.
QString unescape(const QString &text);

// A received line read as one sentence: it must be exactly a start
// character, the data, '*', two hexadecimal digits and CR LF. `text` gets the
// part from the start character through the last data character and
// `checksumOk` whether the digits are the upper-case XOR. False when the line
// has no such form at all.
bool split(const QByteArray &line, QByteArray *text, bool *checksumOk);

} // namespace FakeUnitNmea
