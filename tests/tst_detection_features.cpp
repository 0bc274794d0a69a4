#include <QtTest>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "DetectionRig.h"

using Answers = QList<QPair<QString, QString>>;
Q_DECLARE_METATYPE(Answers)

// The chain of silent questions after a Tarvel-family unit has answered:
// the feature bits and the anti-tamper state it reports, the network
// board's EPV properties, the box for a board that is switched off, and a
// unit that stops answering halfway.
class TestDetectionFeatures : public QObject
{
    Q_OBJECT

private:
    static std::unique_ptr<FakeUnit> unitWith(const Answers& shell, const Answers& epv = Answers())
    {
        auto unit = FakeUnit::tarvel();
        for (const auto& answer : shell)
            unit->setShellReply(answer.first, {answer.second});
        for (const auto& answer : epv)
            DetectionRig::answerEpv(*unit, answer.first.toInt(), answer.second);
        return unit;
    }

    static Answers poweredBoard()
    {
        return {{"getwirelesspcafitted", "1"}, {"getwirelesspoweroff", "0"}};
    }

    static Answers boardProperties(const QString& property9)
    {
        return {{"4", "WB-0042"}, {"1", "2.31"}, {"2", "1.02"}, {"3", "4.41"}, {"9", property9}, {"10", "0"}};
    }

private slots:
    void features_data()
    {
        QTest::addColumn<Answers>("shell");
        QTest::addColumn<Answers>("epv");
        QTest::addColumn<int>("features");
        QTest::addColumn<QString>("lockState");
        using E = AisController;
        QTest::newRow("every answer FALSE") << Answers{} << Answers{} << 0 << "";
        QTest::newRow("locked") << Answers{{"getatavail", "1"}, {"getatstate", "0"}} << Answers{} << int(E::AntiTamper) << "LOCKED";
        QTest::newRow("unmounted") << Answers{{"getatavail", "1"}, {"getatstate", "1"}} << Answers{} << int(E::AntiTamper) << "UNMOUNTED";
        QTest::newRow("unlocked") << Answers{{"getatavail", "1"}, {"getatstate", "2"}} << Answers{} << int(E::AntiTamper) << "UNLOCKED";
        QTest::newRow("state unasked without a lock") << Answers{{"getatstate", "0"}} << Answers{} << 0 << "";
        QTest::newRow("network at 9000 mV") << Answers{{"getwifien", "1"}, {"vin", "9000"}} << Answers{} << 0 << "";
        QTest::newRow("network at 9001 mV") << Answers{{"getwifien", "1"}, {"vin", "9001"}} << Answers{} << int(E::WiFi) << "";
        QTest::newRow("supply without network") << Answers{{"getwifien", "0"}, {"vin", "12000"}} << Answers{} << 0 << "";
        QTest::newRow("logging") << Answers{{"getvdren", "1"}} << Answers{} << int(E::VdrLogging) << "";
        QTest::newRow("orbicast") << Answers{{"getabavail", "1"}} << Answers{} << int(E::Orbicast) << "";
        QTest::newRow("beidou") << Answers{{"getisbeidouallowed", "1"}} << Answers{} << int(E::BeiDou) << "";
        QTest::newRow("board with the Morvent log") << poweredBoard() << boardProperties("1")
                                                    << int(E::WirelessFitted | E::MorventVdrLog) << "";
        QTest::newRow("board without the log") << poweredBoard() << boardProperties("0") << int(E::WirelessFitted) << "";
        QTest::newRow("board switched off, not asked")
            << Answers{{"getwirelesspcafitted", "1"}, {"getwirelesspoweroff", "1"}} << boardProperties("1")
            << int(E::WirelessFitted) << "";
        QTest::newRow("everything")
            << (Answers{{"getwifien", "1"}, {"getatavail", "1"}, {"getatstate", "0"}, {"getvdren", "1"},
                        {"getabavail", "1"}, {"getisbeidouallowed", "1"}} + poweredBoard())
            << boardProperties("1") << 0x7F << "LOCKED";
    }

    void features()
    {
        QFETCH(Answers, shell);
        QFETCH(Answers, epv);
        QFETCH(int, features);
        QFETCH(QString, lockState);
        DetectionRig rig(unitWith(shell, epv), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.report().features, features);
        QCOMPARE(rig.engine().GetTarvelSubType(), features);
        QCOMPARE(rig.report().lockState, lockState);
        QVERIFY(rig.boxes.isEmpty());
        // Only a powered board is asked for its properties.
        const bool boardAsked = shell.contains({"getwirelesspoweroff", "0"});
        QCOMPARE(rig.linesContaining("$PDXV,EPV,Q,") > 0, boardAsked);
    }

    void vossikHasNoFeatures()
    {
        auto unit = unitWith({{"getatavail", "1"}, {"getvdren", "1"}, {"getwifien", "1"}});
        unit->setShellReply("appver", {"050200.01.02.00"});
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().kind, int(AisController::Vossik));
        QCOMPARE(rig.report().features, 0);
    }

    void boardPropertiesAreReported()
    {
        DetectionRig rig(unitWith(poweredBoard(), boardProperties("1")), 100);
        QSignalSpy serial(&rig.engine(), &AisController::networkSerialNumber);
        QSignalSpy application(&rig.engine(), &AisController::networkAppVersion);
        QSignalSpy wireless(&rig.engine(), &AisController::wirelessVersion);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(serial.first().first().toString(), QStringLiteral("WB-0042"));
        QCOMPARE(application.first().first().toString(), QStringLiteral("2.31"));
        QCOMPARE(wireless.first().first().toString(), QStringLiteral("4.41"));
    }

    // A fitted board that never answers its serial number: after the sixth
    // question the box, and the unit without the board's features. The box
    // is modal; ticks and lines that come while it is open change nothing.
    void boardThatDoesNotAnswer()
    {
        DetectionRig rig(unitWith(poweredBoard() + Answers{{"getvdren", "1"}}, {{"9", "1"}}), 100);
        rig.whileBoxIsOpen = [&] {
            rig.unit().sendSentence("$PDXV,255,getwirelesspcafitted,9999,1");
            rig.unit().sendSentence("$PDXV,EPV,R,9,S,1");
            rig.ticks(5);
        };
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.boxes, QStringList{"The wireless module is not powered at present."});
        QCOMPARE(rig.reportsWhileBoxWasOpen, 0);
        QCOMPARE(rig.linesContaining("$PDXV,EPV,Q,4,S,"), 6);
        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.report().features, int(AisController::VdrLogging));
        rig.ticks(5);
        QCOMPARE(rig.boxes.size(), 1);
        QCOMPARE(rig.reportCount(), 1);
    }

    // The program's own box: an information box with the text and one OK
    // button, which the detection waits for.
    void theMessageBox()
    {
        DetectionRig rig(unitWith(poweredBoard()), 100);
        rig.engine().SetInformationBox({});
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        bool hasWindowIcon = false;
        int reportsWhileOpen = -1;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            poll.stop();
            text = box->text();
            icon = box->icon();
            buttons = box->standardButtons();
            hasWindowIcon = !box->windowIcon().isNull();
            reportsWhileOpen = rig.reportCount();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start(20);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(10000));
        QCOMPARE(text, QStringLiteral("The wireless module is not powered at present."));
        QCOMPARE(icon, QMessageBox::Information);
        QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(hasWindowIcon);
        QCOMPARE(reportsWhileOpen, 0);
        QCOMPARE(rig.report().features, 0);
    }

    // The link closes while the box is open: nothing is reported for a
    // unit that is gone.
    void linkClosedWhileTheBoxIsOpen()
    {
        DetectionRig rig(unitWith(poweredBoard()), 100);
        rig.whileBoxIsOpen = [&] { rig.engine().OnSerialClosed(&rig.rig().link()); };
        QVERIFY(rig.start());
        QVERIFY(QTest::qWaitFor([&] { return !rig.boxes.isEmpty(); }, 5000));
        rig.ticks(3);
        QCOMPARE(rig.reportCount(), 0);
    }

    // The unit falls silent in the middle of the chain: the rate is held a
    // few ticks for it, then the probes step through the rates again, and
    // when it answers again the chain goes on where it stopped.
    void unitFallsSilentHalfway()
    {
        auto unit = unitWith({{"getwifien", "1"}, {"getatavail", "1"}});
        FakeUnit* u = unit.get();
        QObject::connect(u, &FakeUnit::lineReceived, [u](const QByteArray& line) {
            if (line.contains(",getvdren,"))
                u->addFault(FakeUnit::Fault::NoReply);
        });
        DetectionRig rig(std::move(unit), 60);
        QList<int> speeds;
        QObject::connect(u, &FakeUnit::lineReceived, [&](const QByteArray& line) {
            if (line.contains(",appver,"))
                speeds << u->lineSpeed();
        });
        QVERIFY(rig.start());
        QVERIFY(u->waitForLine("$PDXV,0,0,0,1,getvdren,", 3000) >= 0);
        const int heldFrom = speeds.size();
        QVERIFY(QTest::qWaitFor([&] { return speeds.size() >= heldFrom + 8; }, 5000));
        QCOMPARE(rig.reportCount(), 0);
        // Three more probes at the unit's rate, then the search goes on.
        QCOMPARE(speeds.mid(heldFrom - 1, 9),
                 (QList<int>{38400, 38400, 38400, 38400, 115200, 4800, 9600, 19200, 38400}));
        QCOMPARE(AisControllerTestAccess::CollectedAnswer(rig.engine(), "getwifien"), QStringLiteral("TRUE"));
        QCOMPARE(AisControllerTestAccess::CollectedAnswer(rig.engine(), "getatstate"), QStringLiteral("UNLOCKED"));
        const int wifiQuestions = rig.linesContaining(",getwifien,");

        QObject::disconnect(u, &FakeUnit::lineReceived, nullptr, nullptr);
        u->clearFaults();
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().features, int(AisController::WiFi | AisController::AntiTamper));
        QCOMPARE(rig.report().lockState, QStringLiteral("UNLOCKED"));
        // Answers already had are not asked again.
        QCOMPARE(rig.linesContaining(",getwifien,"), wifiQuestions);
    }

    // A question that the unit keeps answering without a usable value, or
    // does not answer while it answers the probes: asked at most once a
    // tick and six times in all, then the unit is reported without it.
    void questionLeftOpen_data()
    {
        QTest::addColumn<QString>("fault");  // how the unit leaves it open
        QTest::addColumn<QByteArray>("question");
        QTest::addColumn<int>("features");
        QTest::addColumn<QString>("lockState");
        using E = AisController;
        QTest::newRow("unknown lock state") << "getatstate 3" << QByteArray(",getatstate,") << int(E::AntiTamper) << "";
        QTest::newRow("no answer") << "getvdren silent" << QByteArray(",getvdren,") << int(E::AntiTamper) << "LOCKED";
        QTest::newRow("property with an empty value") << "epv 1 empty" << QByteArray("$PDXV,EPV,Q,1,S,")
                                                      << int(E::AntiTamper | E::WirelessFitted | E::MorventVdrLog) << "LOCKED";
        QTest::newRow("property without its value") << "epv 2 missing" << QByteArray("$PDXV,EPV,Q,2,S,")
                                                     << int(E::AntiTamper | E::WirelessFitted | E::MorventVdrLog) << "LOCKED";
    }

    void questionLeftOpen()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, question);
        QFETCH(int, features);
        QFETCH(QString, lockState);
        Answers shell{{"getatavail", "1"}, {"getatstate", fault == "getatstate 3" ? "3" : "0"}};
        Answers epv;
        if (fault.startsWith("epv")) {
            shell += poweredBoard();
            epv = boardProperties("1");
            epv[fault == "epv 1 empty" ? 1 : 2].second = QString();
        }
        auto unit = unitWith(shell, epv);
        if (fault == "getvdren silent")
            unit->addFault(FakeUnit::Fault::NoReply, "getvdren");
        if (fault == "epv 2 missing")
            unit->profile().lines.prepend({FakeUnitProfile::Match::Exact, "$PDXV,EPV,Q,2,S,", {"$PDXV,EPV,R,2,S"},
                                           QString(), QString()});
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.linesContaining(question), 6);
        // Once a tick: never more questions than probes.
        QVERIFY(rig.linesContaining(",appver,") >= 6);
        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.report().features, features);
        QCOMPARE(rig.report().lockState, lockState);
        QVERIFY(rig.boxes.isEmpty());
    }

    // Other text before the unit's answers on the same line.
    void noiseBeforeTheAnswers()
    {
        auto unit = unitWith({{"getabavail", "1"}});
        unit->addFault(FakeUnit::Fault::Noise);
        DetectionRig rig(std::move(unit), 100);
        QVERIFY(rig.start());
        QVERIFY(rig.waitForReport(5000));
        QCOMPARE(rig.report().kind, int(AisController::Tarvel));
        QCOMPARE(rig.report().features, int(AisController::Orbicast));
    }
};

QTEST_MAIN(TestDetectionFeatures)
#include "tst_detection_features.moc"
