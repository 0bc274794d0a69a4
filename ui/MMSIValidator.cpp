#include "MMSIValidator.h"

#include <algorithm>

namespace {

const int kMmsiLength = 9;
const quint32 kLargestMmsi = 999999999;

// Only the ASCII digits count: a digit of another script would pass a
// category test but not the number conversion, and so would be taken as 0.
bool allAsciiDigits(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The text's value, 0 when it is not a number.
quint32 numberOf(const QString &text)
{
    return text.toUInt();
}

} // namespace

const MMSIValidator::Range MMSIValidator::CLASS_B_RANGE(200000000, 799999999);
const MMSIValidator::Range MMSIValidator::DAUGHTER_VESSEL_RANGE(982000000, 987999999);

MMSIValidator::MMSIValidator(QObject *parent, bool rangeCheck)
    : QValidator(parent), rangeCheck(rangeCheck), ranges{CLASS_B_RANGE}
{
}

MMSIValidator::MMSIValidator(const MMSIValidator *other)
    : QValidator(other->parent()), rangeCheck(other->rangeCheck), ranges(other->ranges)
{
}

void MMSIValidator::AddNewRange(quint32 low, quint32 high)
{
    if (high > kLargestMmsi || low > high || (low == 0 && high == 0))
        return;
    const Range range(low, high);
    if (!ranges.contains(range))
        ranges.append(range);
}

void MMSIValidator::AddDaughterRange()
{
    ranges.append(DAUGHTER_VESSEL_RANGE);
}

bool MMSIValidator::InAnyRange(quint32 number) const
{
    return std::any_of(ranges.cbegin(), ranges.cend(), [number](const Range &range) {
        return number >= range.first && number <= range.second;
    });
}

QValidator::State MMSIValidator::validate(QString &input, int &pos) const
{
    Q_UNUSED(pos);
    if (!allAsciiDigits(input))
        return Invalid;

    State state = Intermediate;
    if (input.length() == kMmsiLength)
        state = Acceptable;
    else if (input.length() > kMmsiLength)
        state = Invalid;

    const quint32 number = numberOf(input);
    if (!rangeCheck) {
        if (input.isEmpty())
            return Acceptable;
        return number > kLargestMmsi ? Invalid : state;
    }
    if (state != Acceptable)
        return state;
    return InAnyRange(number) ? Acceptable : Intermediate;
}

void MMSIValidator::fixup(QString &input) const
{
    if (input.length() > kMmsiLength)
        input.truncate(kMmsiLength);
    else if (input.length() < kMmsiLength)
        input = input.rightJustified(kMmsiLength, QLatin1Char('0'));

    if (rangeCheck)
        return;
    const quint32 number = numberOf(input);
    if (number == 0 || number > kLargestMmsi)
        input.clear();
}
