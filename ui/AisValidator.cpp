/*
 * Classifies characters by range and lets the worst one decide the state: a refused character ends
 * the check, a lower-case one only lowers Acceptable to Intermediate, which fixup() can repair.
 */
#include "AisValidator.h"

#include <iterator>

namespace {

enum class CharClass { Valid, LowerCase, Invalid };

struct CharRange {
    ushort low;
    ushort high;
    CharClass charClass;
};

// The six-bit character set is 0x20 to 0x5F; lower case can be fixed up.
// Every other code unit is refused.
const CharRange kCharRanges[] = {
    {0x20, 0x5F, CharClass::Valid},
    {0x61, 0x7A, CharClass::LowerCase},
};

CharClass classify(QChar c)
{
    const ushort u = c.unicode();
    for (const CharRange &range : kCharRanges) {
        if (u >= range.low && u <= range.high)
            return range.charClass;
    }
    return CharClass::Invalid;
}

} // namespace

AisValidator::AisValidator(int maxLength, QObject *parent)
    : QValidator(parent), maxLength(maxLength)
{
}

QValidator::State AisValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    // Text that is too long starts as Invalid, and lower case must not soften that. With maxLength
    // 3, "AB" is Acceptable, "Ab" Intermediate and "ABcd" Invalid.
    State state = input.length() <= maxLength ? Acceptable : Invalid;
    for (const QChar c : qAsConst(input)) {
        switch (classify(c)) {
        case CharClass::Valid:
            break;
        case CharClass::LowerCase:
            if (state != Invalid)
                state = Intermediate;
            break;
        case CharClass::Invalid:
            return Invalid;
        }
    }
    return state;
}

void AisValidator::fixup(QString &input) const
{
    // Upper-casing comes before the cut because it can lengthen text: "ß" becomes "SS".
    input = input.toUpper();
    if (input.length() > maxLength)
        input.truncate(maxLength);
}
