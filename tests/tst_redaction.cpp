/*
 * Feeds lines to RedactSecrets and compares the result with the same line carrying RedactionMask()
 * where a secret stood. Secrets come in three ways: as the code field of a $PDXV command sentence,
 * as the argument behind a command word in a caller's rule table, and as texts given to
 * RegisterSecret. The data functions supply input and expected output for the first two and for
 * the cases where a mask forms a secret anew. Registered secrets outlive the call that registers
 * them, so the tests depend on cleanup() to start from an empty registry.
 */
#include <QtTest>

#include "Redaction.h"

// Secrets are masked in what is shown and logged; everything else in the
// line, line ends and checksums included, stays byte for byte.
class TestRedaction : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and, for data-driven ones, after each row. A
    // secret left over from one row, such as "q", would be masked in the next row's text too.
    void cleanup() { ForgetAllSecrets(); }

    void commandSentence_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString m = RedactionMask();

        // The second field is the level: at 0 the code field stays readable, at 1, 2 and 3 it is
        // masked.
        QTest::newRow("level 0 code is no secret")
            << "$PDXV,0,0,0,1,vin,5*5F\r\n" << "$PDXV,0,0,0,1,vin,5*5F\r\n";
        QTest::newRow("level 1")
            << "$PDXV,0,1,0x12345678,1,vin,6*4A\r\n" << "$PDXV,0,1," + m + ",1,vin,6*4A\r\n";
        QTest::newRow("level 2 as a sent line is shown")
            << "> $PDXV,0,2,0xA1B2C3D4,1,deepsleep,7*1C\r\n"
            << "> $PDXV,0,2," + m + ",1,deepsleep,7*1C\r\n";
        QTest::newRow("level 3 echoed after other text")
            << "rx: $PDXV,0,3,0xDEADBEEF,1,set mmsi 1,8*00" << "rx: $PDXV,0,3," + m + ",1,set mmsi 1,8*00";
        QTest::newRow("two sentences in one line")
            << "$PDXV,0,2,0x11111111,1,a,1*00$PDXV,0,3,0x22222222,1,b,2*00\r\n"
            << "$PDXV,0,2," + m + ",1,a,1*00$PDXV,0,3," + m + ",1,b,2*00\r\n";
        QTest::newRow("code as the last field")
            << "$PDXV,0,2,0x0BADC0DE" << "$PDXV,0,2," + m;
        // The star ends the sentence before a third field begins, so the checksum and line end
        // must not be taken for a code.
        QTest::newRow("sentence ends before the code")
            << "$PDXV,0,2*00\r\n" << "$PDXV,0,2*00\r\n";
        QTest::newRow("empty code field")
            << "$PDXV,0,2,,1,vin,9*00\r\n" << "$PDXV,0,2,,1,vin,9*00\r\n";
        // The first field is 255 and not 0, so the third field, 5, is left alone although a
        // command has its code there.
        QTest::newRow("unit reply is no command sentence")
            << "$PDXV,255,vin,5,12.1*00\r\n" << "$PDXV,255,vin,5,12.1*00\r\n";
        QTest::newRow("other sentence")
            << "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n"
            << "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n";
        QTest::newRow("empty line") << "" << "";
    }

    void commandSentence()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(RedactSecrets(line), expected);
        // A redacted line, as a replayed log gives it, stays as it is.
        QCOMPARE(RedactSecrets(expected), expected);
    }

    void maskHidesTheLength()
    {
        // Codes of 3 and 18 characters must give the same text, or the mask would tell how long
        // the code was.
        const QString shortCode = RedactSecrets("$PDXV,0,2,0x1,1,vin,1*00");
        const QString longCode = RedactSecrets("$PDXV,0,2,0x123456789ABCDEF0,1,vin,1*00");
        QCOMPARE(shortCode, longCode);
        // The star count equals the size for an empty mask too, 0 == 0, hence the separate check
        // that it is not empty.
        QVERIFY(RedactionMask().count('*') == RedactionMask().size() && !RedactionMask().isEmpty());
    }

    void commandArgumentRows_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString m = RedactionMask();

        QTest::newRow("argument inside a sentence field ends at the comma")
            << "$PDXV,0,0,0,1,setatsecret \"abc def\",9*00\r\n"
            << "$PDXV,0,0,0,1,setatsecret " + m + ",9*00\r\n";
        QTest::newRow("argument ends at the line end")
            << "set apmode passphrase my,secret\r\n" << "set apmode passphrase " + m + "\r\n";
        QTest::newRow("argument to the end of the text")
            << "Passphrase=abcdefgh" << "Passphrase=" + m;
        QTest::newRow("empty argument") << "Passphrase=\r\n" << "Passphrase=\r\n";
        QTest::newRow("no command word") << "set apmode ssid boat\r\n" << "set apmode ssid boat\r\n";
    }

    void commandArgumentRows()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        // The last member lists the characters that end an argument. The first rule stops at a
        // comma or star because its command stands inside a sentence field; the second stops at
        // the line end alone, so "my,secret" is masked whole. The 3 passed below has to follow the
        // length of this array.
        const RedactionRule rules[] = {
            {RedactionRule::CommandArgument, "setatsecret ", 0, 0, nullptr, ",*\r\n"},
            {RedactionRule::CommandArgument, "set apmode passphrase ", 0, 0, nullptr, "\r\n"},
            {RedactionRule::CommandArgument, "Passphrase=", 0, 0, nullptr, "\r\n"},
        };
        QCOMPARE(RedactSecrets(line, rules, 3), expected);
        QCOMPARE(RedactSecrets(expected, rules, 3), expected);
    }

    void registeredSecretsAreMaskedWherever()
    {
        const QString m = RedactionMask();
        RegisterSecret("Sea,Gull*42");
        // This secret lies inside the longer one. Were it masked first, "Sea," and "*42" would
        // stay readable.
        RegisterSecret("Gull");
        // Raw, escaped as a sentence field carries it, and contained secrets.
        QCOMPARE(RedactSecrets("set wlan phrase Sea,Gull*42\r"), "set wlan phrase " + m + "\r");
        // ^2C and ^2A are the escaped comma and star, so the registered text must be found in this
        // spelling as well.
        QCOMPARE(RedactSecrets("$PDXV,0,0,0,1,x Sea^2CGull^2A42,3*00"), "$PDXV,0,0,0,1,x " + m + ",3*00");
        QCOMPARE(RedactSecrets("a Gull and a Gull"), "a " + m + " and a " + m);

        // With the longer secret gone, the shorter one still applies, and the text around it shows
        // again.
        ForgetSecret("Sea,Gull*42");
        QCOMPARE(RedactSecrets("Sea,Gull*42"), "Sea," + m + "*42");
        ForgetAllSecrets();
        QCOMPARE(RedactSecrets("Sea,Gull*42"), QString("Sea,Gull*42"));
    }

    // A mask and the text beside it can form a registered secret again: the
    // result still holds no secret and redacts to itself.
    void redactedTextRedactsToItself_data()
    {
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString m = RedactionMask();

        // Masking the inner "*c" leaves a star, the mask and a "c"; the mask's last star and that
        // "c" are the secret again. Masking once more gives two masks.
        QTest::newRow("secret beginning with a star") << QStringList{"*c"} << "**cc" << m + m;
        QTest::newRow("secret ending with a star") << QStringList{"c*"} << "cc**" << m + m;
        // Masking "q" puts a star behind "*x", which completes "*x*". That match uses up one star
        // of the first mask and leaves seven, so the expected text holds for a mask of eight
        // stars.
        QTest::newRow("one mask completes another secret")
            << QStringList{"*x*", "q"} << "*xq" << m + "*******";
    }

    void redactedTextRedactsToItself()
    {
        QFETCH(QStringList, secrets);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        for (const QString& secret : secrets)
            RegisterSecret(secret);
        const QString redacted = RedactSecrets(line);
        QCOMPARE(redacted, expected);
        QCOMPARE(RedactSecrets(redacted), redacted);
        for (const QString& secret : secrets)
            QVERIFY2(!redacted.contains(secret), qPrintable(secret));
    }

    void registryIgnoresTextsThatWouldMatchEverything()
    {
        // An empty text occurs at every position, and one made of stars matches the mask itself,
        // so registering either must have no effect.
        RegisterSecret("");
        RegisterSecret("**");
        QCOMPARE(RedactSecrets("$GPTXT,01,01,02,a**b*00\r\n"), QString("$GPTXT,01,01,02,a**b*00\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestRedaction)
#include "tst_redaction.moc"
