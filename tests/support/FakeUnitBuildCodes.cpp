/*
 * Collects the access codes and phrases compiled into this build; the macros must expand to
 * literals for QStringLiteral.
 */
#include "FakeUnitProfile.h"

#include "BuildConfig.h"

FakeUnitProfile::Codes FakeUnitProfile::buildCodes()
{
    return {{QStringLiteral("0"), QStringLiteral(QM2_ACCESS_CODE_1), QStringLiteral(QM2_ACCESS_CODE_2),
             QStringLiteral(QM2_ACCESS_CODE_3)},
            QStringLiteral(QM2_OLVANE_TEST_MODE_PHRASE), QStringLiteral(QM2_OLVANE_ACCESS_PHRASE)};
}
