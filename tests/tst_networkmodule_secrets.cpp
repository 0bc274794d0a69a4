/*
 * Runs a real controller and serial link against a simulated unit with a network module, and
 * checks where a passphrase may turn up. The first test feeds single lines to the masking
 * function. The second connects, performs one set or get operation, waits for the signal that ends
 * it, then searches three places: the lines the unit received, the lines handed to the engine, and
 * what was shown or logged. The link must be open and the connection reported before the operation
 * starts.
 */
#include <QtTest>

#include <functional>

#include "AisController.h"
#include "EngineRig.h"
#include "FakeNetworkModule.h"
#include "Redaction.h"
#include "SecretLeak.h"

using Operation = std::function<void(AisController&)>;
// Test columns are stored as QVariant, so the function type has to be a known metatype before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(Operation)

// The network passphrases reach the module in clear, and the engine reads
// them in clear from the module's listings; what the link shows and logs,
// the sent lines and the module's echoes and listings, never holds them.
class TestNetworkModuleSecrets : public QObject
{
    Q_OBJECT

private slots:
    void maskedLines_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("expected");
        const QString m = RedactionMask();
        // The secret holds a comma, a star and two digits, so masking must run to the line end and
        // not stop at something that looks like a checksum. The CR LF stays.
        QTest::newRow("sent passphrase") << "> set wlan pass gull, wings*42\r\n" << "> set wlan pass " + m + "\r\n";
        QTest::newRow("echo after the prompt") << "<4.41> set wlan pass gull\r\n" << "<4.41> set wlan pass " + m + "\r\n";
        QTest::newRow("access point passphrase") << "set apmode passphrase tide table\r\n"
                                                 << "set apmode passphrase " + m + "\r\n";
        QTest::newRow("get w listing") << "Passphrase=gull wings 42\r\n" << "Passphrase=" + m + "\r\n";
        QTest::newRow("short key") << "Pass=tide\r\n" << "Pass=" + m + "\r\n";
        // With nothing after the key there is nothing to hide, so no mask is added and the line
        // stays as it is.
        QTest::newRow("empty passphrase") << "set wlan pass \r\n" << "set wlan pass \r\n";
        QTest::newRow("other settings stay") << "set wlan ssid Harbour Net\r\n" << "set wlan ssid Harbour Net\r\n";
        QTest::newRow("masking twice changes nothing") << "Passphrase=" + m + "\r\n" << "Passphrase=" + m + "\r\n";
    }

    void maskedLines()
    {
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QCOMPARE(RedactSecrets(line), expected);
    }

    void onlyOnTheWire_data()
    {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QByteArray>("answered");  // the signal that ends the exchange
        // The two get rows expect the passphrases of default settings, so these must match what
        // the simulated module answers with.
        const FakeNetworkModule::Settings module;
        QTest::newRow("set wlan pass") << Operation([](AisController& e) { e.SetWlanPass("gull, wings*42"); })
                                       << "gull, wings*42" << QByteArray(SIGNAL(Ack(QString)));
        QTest::newRow("set apmode passphrase")
            << Operation([](AisController& e) { e.SetApmodePass("tide table 7"); }) << "tide table 7"
            << QByteArray(SIGNAL(Ack(QString)));
        QTest::newRow("get w") << Operation(&AisController::sendGetW) << module.passphrase
                               << QByteArray(SIGNAL(wiFiRecevied_get_w(QString,QString,QString,QString)));
        QTest::newRow("get a") << Operation(&AisController::sendGetA) << module.apPassphrase
                               << QByteArray(SIGNAL(wiFiRecevied_get_a(QString,QString)));
    }

    void onlyOnTheWire()
    {
        QFETCH(Operation, operation);
        QFETCH(QString, secret);
        QFETCH(QByteArray, answered);

        auto unit = FakeUnit::tarvel();
        FakeNetworkModule::addTo(unit->profile());
        EngineRig rig(std::move(unit));
        rig.engine().SetCommandModePauseMs(0);
        QTemporaryDir dir;
        const QString logPath = dir.filePath("traffic.log");
        QVERIFY(rig.link().OpenSaveFile(logPath));
        QVERIFY(rig.open());
        QSignalSpy connected(&rig.engine(), &AisController::wiFiRecevied_connect);
        rig.engine().ChangeToWiFiConnection(true);
        QVERIFY(connected.wait(3000));

        // The spies start after the connection is made, so they hold traffic of the one operation
        // only. The log file was opened earlier and covers the connecting too.
        QSignalSpy sent(&rig.link(), &SerialController::Sent);
        QSignalSpy shown(&rig.link(), &SerialController::ReceivedForDisplay);
        QSignalSpy engineGot(&rig.link(), &SerialController::Received);
        QSignalSpy done(&rig.engine(), answered.constData());
        operation(rig.engine());
        // wait() counts only signals emitted while it runs, so the answer has to arrive through
        // the event loop after the operation has returned.
        QVERIFY(done.wait(3000));
        // The log is closed before it is searched by its path.
        QVERIFY(rig.link().CloseSave());

        // The unit and the engine have it.
        bool onTheWire = false;
        for (const QByteArray& line : rig.unit().received())
            onTheWire = onTheWire || line.contains(secret.toLatin1());
        bool toTheEngine = false;
        for (const QList<QVariant>& line : engineGot)
            toTheEngine = toTheEngine || line.first().toString().contains(secret);
        QVERIFY(toTheEngine);
        // A set command carries the secret to the unit, a get command must not. The engine sees it
        // either way, in the echo or in the listing.
        QCOMPARE(onTheWire, answered.contains("Ack"));
        if (answered.contains("get_w"))
            QCOMPARE(done.first().at(3).toString(), secret);
        if (answered.contains("get_a"))
            QCOMPARE(done.first().at(1).toString(), secret);

        // Nothing shown or logged has it.
        QVERIFY(shown.count() >= 2);
        // Requiring at least two shown lines first keeps this search from passing merely because
        // nothing was displayed.
        const QString leak = SecretLeak(sent, shown, logPath, secret);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }
};

QTEST_GUILESS_MAIN(TestNetworkModuleSecrets)
#include "tst_networkmodule_secrets.moc"
