/*
 * Checks Version::CheckDeviceVersion against a table in which a row gives a device version, a
 * minimum, whether a newer one may pass, and the expected answer. QtTest runs the check function
 * once for each row. To pass, a version needs four dot-separated parts, the first equal as text to
 * the minimum's and the other three compared as one weighted number.
 */
#include <QtTest>

#include "Version.h"

class TestVersion : public QObject
{
    Q_OBJECT

private slots:
    void checkDeviceVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("orNewer");
        QTest::addColumn<bool>("expected");

        QTest::newRow("newer passes") << "140200.03.00.00" << "140200.00.00.00" << true << true;
        // 1*10000 + 6*100 + 9 = 10609 lies below 1*10000 + 7*100 = 10700.
        QTest::newRow("older by its last part") << "040200.01.06.09" << "040200.01.07.00" << true << false;
        QTest::newRow("equal") << "040200.01.07.00" << "040200.01.07.00" << true << true;
        QTest::newRow("equal, exact") << "040200.01.07.00" << "040200.01.07.00" << false << true;
        QTest::newRow("newer, exact") << "040200.01.07.01" << "040200.01.07.00" << false << false;
        QTest::newRow("other product") << "140200.03.00.00" << "040200.00.00.00" << true << false;
        // As numbers 40200 and 040200 would be equal; as text the missing zero makes another
        // product.
        QTest::newRow("product compared as text") << "40200.03.00.00" << "040200.00.00.00" << true << false;
        QTest::newRow("three parts") << "040200.01.07" << "040200.01.07.00" << true << false;
        QTest::newRow("five parts") << "040200.01.07.00.00" << "040200.01.07.00" << true << false;
        QTest::newRow("minimum of three parts") << "040200.01.07.00" << "040200.01.07" << true << false;
        QTest::newRow("empty") << "" << "040200.01.07.00" << true << false;
        // Parts weigh 10000, 100 and 1: the middle part outweighs the last.
        QTest::newRow("middle part outweighs") << "040200.01.08.00" << "040200.01.07.99" << true << true;
        // 20000 against 1*10000 + 99*100 + 99 = 19999.
        QTest::newRow("first number outweighs") << "040200.02.00.00" << "040200.01.99.99" << true << true;
        // Empty parts are kept and count as 0, as does a part that is no number.
        QTest::newRow("empty part is 0") << "040200..07.00" << "040200.00.07.00" << false << true;
        QTest::newRow("no number is 0") << "040200.0a.07.00" << "040200.00.07.00" << false << true;
        // The part xx counts as 0, so 10000 is compared with 10700.
        QTest::newRow("no number below") << "040200.01.xx.00" << "040200.01.07.00" << true << false;
        // Large parts neither overflow nor wrap round.
        QTest::newRow("large part") << "040200.999999.00.00" << "040200.01.07.00" << true << true;
        // 999999 * 10000 is 9999990000, more than a 32-bit integer holds.
        QTest::newRow("large minimum") << "040200.01.07.00" << "040200.999999.00.00" << true << false;
    }

    void checkDeviceVersion()
    {
        QFETCH(QString, version);
        QFETCH(QString, minimum);
        QFETCH(bool, orNewer);
        QFETCH(bool, expected);
        QCOMPARE(Version::CheckDeviceVersion(version, minimum, orNewer), expected);
    }
};

QTEST_GUILESS_MAIN(TestVersion)

#include "tst_version.moc"
