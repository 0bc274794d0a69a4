#include <QtTest>

#include "AntiTamperResponse.h"
#include "FakeAntiTamperLock.h"

// The unlock response is fixed by the unit's firmware: these numbers were
// worked out by hand from its rules, apart from the program's code.
class TestAntiTamperResponse : public QObject
{
    Q_OBJECT

private slots:
    void challengeFromReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<quint32>("challenge");
        QTest::newRow("positive") << "482913" << 482913u;
        QTest::newRow("zero") << "0" << 0u;
        QTest::newRow("minus one") << "-1" << 0xFFFFFFFFu;
        QTest::newRow("negative") << "-305419897" << 3989547399u;
        QTest::newRow("most negative") << "-2147483648" << 0x80000000u;
        QTest::newRow("largest") << "2147483647" << 0x7FFFFFFFu;
        QTest::newRow("beyond the signed range") << "2147483648" << 0u;
        QTest::newRow("below the signed range") << "-2147483649" << 0u;
        QTest::newRow("not a number") << "12ab" << 0u;
        QTest::newRow("hexadecimal") << "0x1F" << 0u;
        QTest::newRow("empty") << "" << 0u;
    }

    void challengeFromReply()
    {
        QFETCH(QString, reply);
        QFETCH(quint32, challenge);
        QCOMPARE(AntiTamperChallenge(reply), challenge);
    }

    void response_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<quint32>("response");
        // Byte 0 is masked with index 0, so one character never sets a bit.
        QTest::newRow("one character") << "A" << "12345" << 0u;
        QTest::newRow("empty password") << "" << "99" << 0u;
        // 'b' (0x62) has bit 0 clear; only the challenge's byte 1 sets it.
        QTest::newRow("challenge byte 0 does not reach byte 1") << "ab" << "1" << 0u;
        QTest::newRow("challenge byte 1 reaches byte 1") << "ab" << "256" << 2985771188u;
        QTest::newRow("the unit's usual challenge") << "Password1" << "482913" << 329599711u;
        QTest::newRow("challenge minus one") << "Gull$42!" << "-1" << 1246918772u;
        QTest::newRow("negative challenge") << "tern*Wake~7" << "-305419897" << 422346591u;
        QTest::newRow("most negative challenge") << "abc" << "-2147483648" << 2985771188u;
        QTest::newRow("challenge zero") << "tern*Wake~7" << "0" << 3729139024u;
        QTest::newRow("challenge beyond the signed range is zero") << "tern*Wake~7" << "2147483648" << 3729139024u;
        QTest::newRow("challenge not a number is zero") << "tern*Wake~7" << "12ab" << 3729139024u;
        QTest::newRow("thirty-two characters") << "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdef" << "1732584193" << 4293911093u;
        // Four characters but five bytes: the loop runs over the first four
        // bytes, the second being the lead byte of the umlaut.
        QTest::newRow("multi-byte character") << QString::fromUtf8("Z\xC3\xA4h1") << "305419896" << 115038665u;
    }

    void response()
    {
        QFETCH(QString, password);
        QFETCH(QString, reply);
        QFETCH(quint32, response);
        QCOMPARE(AntiTamperResponse(password, AntiTamperChallenge(reply)), response);
    }

    // The fake unit's lock must expect what the unit does, or an unlock on
    // it proves nothing.
    void fakeUnitAgrees_data() { response_data(); }

    void fakeUnitAgrees()
    {
        QFETCH(QString, password);
        QFETCH(QString, reply);
        QFETCH(quint32, response);
        QCOMPARE(FakeAntiTamperLock::expectedResponse(password, AntiTamperChallenge(reply)), response);
    }
};

QTEST_GUILESS_MAIN(TestAntiTamperResponse)
#include "tst_antitamperresponse.moc"
