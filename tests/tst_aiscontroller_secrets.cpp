#include <QtTest>

#include <functional>

#include "AisController.h"
#include "EngineRig.h"
#include "Redaction.h"
#include "SecretLeak.h"

using Operation = std::function<void(AisController&)>;
Q_DECLARE_METATYPE(Operation)

// The access codes and the anti-tamper password reach the unit in clear and
// nothing else: not the lines the link shows as sent, not the unit's echoes
// of them, not the traffic log.
class TestAisControllerSecrets : public QObject
{
    Q_OBJECT

private slots:
    void secretsAreOnlyOnTheWire_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("secret");
        const FakeUnitProfile::Codes codes = FakeUnitProfile::testCodes();
        using E = AisController;
        QTest::newRow("level 1") << Operation([](E& e) { e.SendTarvelCommand(E::AccessLevel1, E::ReturnNumber, "vin", false); })
                                 << "vin" << codes.access.at(1);
        QTest::newRow("level 2") << Operation(&E::SetDeepSleep) << "deepsleep" << codes.access.at(2);
        QTest::newRow("level 3") << Operation([](E& e) { e.SendTarvelCommand(E::AccessLevel3, E::ReturnNumber, "vok", false); })
                                 << "vok" << codes.access.at(3);
        QTest::newRow("password") << Operation([](E& e) { e.AntiTamperSetPassword("Gull,42*"); })
                                  << "setatsecret \"Gull,42*\"" << "Gull^2C42^2A";
    }

    void secretsAreOnlyOnTheWire()
    {
        QFETCH(Operation, op);
        QFETCH(QString, command);
        QFETCH(QString, secret);

        EngineRig rig(FakeUnit::tarvel());
        QTemporaryDir dir;
        const QString logPath = dir.filePath("traffic.log");
        QVERIFY(rig.link().OpenSaveFile(logPath));
        QVERIFY(rig.open());
        QSignalSpy sent(&rig.link(), &SerialController::Sent);
        QSignalSpy shown(&rig.link(), &SerialController::ReceivedForDisplay);

        op(rig.engine());
        QVERIFY(rig.waitForCommand(command));
        const FakeUnit::Command received = rig.unit().commands().last();
        QVERIFY(received.accessOk);
        QVERIFY(received.line.contains(secret.toLatin1()));

        // The unit's shell repeats the line it was given before its reply.
        QVERIFY(rig.unit().send("> " + received.line));
        // The answer to a last request shows that everything before has passed.
        rig.unit().setShellReply("unlock1", {"1"});
        QSignalSpy last(&rig.engine(), &AisController::unlock1Response);
        rig.engine().AntiTamperUnlock1();
        QVERIFY(last.wait(3000));
        QVERIFY(rig.link().CloseSave());

        QCOMPARE(sent.count(), 2);
        QVERIFY(sent.first().first().toString().contains(RedactionMask()));
        QVERIFY(shown.count() >= 2);
        const QString leak = SecretLeak(sent, shown, logPath, secret);
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }
};

QTEST_GUILESS_MAIN(TestAisControllerSecrets)
#include "tst_aiscontroller_secrets.moc"
