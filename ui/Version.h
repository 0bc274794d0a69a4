#pragma once

#include <QString>

// Comparison of the unit's application version texts, such as
// "040200.01.07.00": a product code and three numbers. Versions of different
// products are never comparable.
class Version
{
public:
    // True when `version` and `minimum` are both of four dot-separated parts
    // with the same product code (first part, compared as text), and the
    // version's number (part 2 x 10000 + part 3 x 100 + part 4, a part that
    // is no decimal number counting as 0) equals the minimum's, or, with
    // `orNewer`, is greater.
    static bool CheckDeviceVersion(const QString &version, const QString &minimum, bool orNewer);
};
