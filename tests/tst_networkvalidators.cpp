/*
 * Checks two validators by calling validate() directly with whole texts, without any input field.
 * The text validator comes in two kinds, one for text sent to the module and one for a file
 * password, and is expected to answer only Acceptable or Invalid. The number validator also
 * answers Intermediate, for text that is not yet a value but may stay while typing goes on.
 */
#include <QtTest>

#include "NetworkNumberValidator.h"
#include "NetworkTextValidator.h"

// What the network settings' fields take as they are typed.
class TestNetworkValidators : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        QTest::addColumn<bool>("filePassword");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");

        QTest::newRow("module: plain") << false << "Boat AP_1 =#!" << true;
        QTest::newRow("module: double quote") << false << "say \"hi\"" << false;
        QTest::newRow("module: CR") << false << "a\rb" << false;
        QTest::newRow("module: LF") << false << "a\nb" << false;
        // The string is built with QChar(0) because a plain literal would end at the NUL and test
        // only "a".
        QTest::newRow("module: NUL") << false << QString("a") + QChar(0) + "b" << false;
        QTest::newRow("module: DEL") << false << "a\x7f" << false;
        QTest::newRow("module: C1 control") << false << QString("a") + QChar(0x85) << false;
        QTest::newRow("module: non-ASCII letters") << false << QString::fromUtf8("B\xc3\xa5t") << true;
        QTest::newRow("module: empty") << false << "" << true;
        QTest::newRow("file: plain") << true << "Ab3$efgh\"'" << true;
        // The file password refuses blanks and '=', which the module text takes, and takes the
        // double quote, which the module text refuses.
        QTest::newRow("file: blank") << true << "Ab3 efgh" << false;
        QTest::newRow("file: no-break space") << true << QString("Ab3") + QChar(0xa0) + "efgh" << false;
        QTest::newRow("file: tab") << true << "Ab3\tefgh" << false;
        QTest::newRow("file: '='") << true << "Ab3=efgh" << false;
        QTest::newRow("file: LF") << true << "Ab3\nefgh" << false;
    }
    void texts()
    {
        QFETCH(bool, filePassword);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Both factories get a null parent, so the unique_ptr is the sole owner of the validator.
        std::unique_ptr<NetworkTextValidator> validator(filePassword ? NetworkTextValidator::forFilePassword(nullptr)
                                                                     : NetworkTextValidator::forModuleText(nullptr));
        int pos = 0;
        QCOMPARE(validator->validate(text, pos), accepted ? QValidator::Acceptable : QValidator::Invalid);
    }

    void numbers_data()
    {
        QTest::addColumn<int>("bottom");
        QTest::addColumn<int>("top");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("state");

        const int ok = QValidator::Acceptable, partial = QValidator::Intermediate, refused = QValidator::Invalid;
        QTest::newRow("port 1") << 1 << 65535 << "1" << ok;
        QTest::newRow("port 65535") << 1 << 65535 << "65535" << ok;
        // A value above the top is refused at once, since further digits can only make it larger.
        // A value below the bottom, such as 0 for a port, is merely Intermediate.
        QTest::newRow("port 65536") << 1 << 65535 << "65536" << refused;
        QTest::newRow("port 0") << 1 << 65535 << "0" << partial;
        // "080" would read as 80, which is in range, yet the leading zero keeps it from being
        // Acceptable. A lone "0" is fine where the range starts at 0, as the octet row shows.
        QTest::newRow("port with a leading zero") << 1 << 65535 << "080" << partial;
        QTest::newRow("port empty") << 1 << 65535 << "" << partial;
        QTest::newRow("port with a sign") << 1 << 65535 << "+80" << refused;
        QTest::newRow("port negative") << 1 << 65535 << "-1" << refused;
        QTest::newRow("port with a blank") << 1 << 65535 << "80 " << refused;
        // These two characters are the digits 8 and 0 in another script. Unicode counts them as
        // digits, so a check by QChar::isDigit() alone would let them through.
        QTest::newRow("port with Arabic-Indic digits") << 1 << 65535 << QString::fromUtf8("\xd9\xa8\xd9\xa0") << refused;
        // The number does not fit in 64 bits, so it must be refused without wrapping round to a
        // value in range.
        QTest::newRow("port of many digits") << 1 << 65535 << "99999999999999999999999" << refused;
        QTest::newRow("octet 0") << 0 << 255 << "0" << ok;
        QTest::newRow("octet 255") << 0 << 255 << "255" << ok;
        QTest::newRow("octet 256") << 0 << 255 << "256" << refused;
    }
    void numbers()
    {
        QFETCH(int, bottom);
        QFETCH(int, top);
        QFETCH(QString, text);
        QFETCH(int, state);
        NetworkNumberValidator validator(bottom, top);
        int pos = 0;
        QCOMPARE(int(validator.validate(text, pos)), state);
        // accepts() is the yes or no form: Intermediate counts as no, so "080" or an empty text
        // gives false.
        QCOMPARE(validator.accepts(text), state == QValidator::Acceptable);
    }
};

QTEST_APPLESS_MAIN(TestNetworkValidators)

#include "tst_networkvalidators.moc"
