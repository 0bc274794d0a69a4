#include <QtTest>
#include <QLineEdit>

#include <algorithm>
#include <functional>

#include "Quaymark2Application.h"
#include "StateMachineRig.h"

using UnitMaker = std::function<std::unique_ptr<FakeUnit>()>;
Q_DECLARE_METATYPE(UnitMaker)

namespace {

std::unique_ptr<FakeUnit> tarvelWith(std::unique_ptr<FakeUnit> unit, const QString &gnssType, const QString &gnssMode)
{
    unit->setShellReply(QStringLiteral("getextgps"), {gnssType});
    unit->setShellReply(QStringLiteral("getgnssmode"), {gnssMode});
    return unit;
}

std::unique_ptr<FakeUnit> olvaneWith(const QString &version, const QString &portWord)
{
    auto unit = FakeUnit::olvaneIII();
    for (auto &row : unit->profile().lines) {
        if (row.pattern == QLatin1String("$DUAIQ,SWF"))
            row.replies = QStringList{QStringLiteral("$PEHX,SWF,") + version};
        if (row.pattern == QLatin1String("$DUAIQ,SER"))
            row.replies = QStringList{QStringLiteral("$PEHX,SER,,,") + portWord};
    }
    return unit;
}

} // namespace

// A write after an edit of the ship's name alone: every setting the view
// does not offer goes back to the unit as the unit reported it, and the
// unit reports it so when read again.
class TestConfigurationTabWriteBack : public QObject
{
    Q_OBJECT

private slots:
    void onlyTheNameChanges_data()
    {
        QTest::addColumn<UnitMaker>("unit");
        QTest::addColumn<QString>("written");  // the setting as the unit must get it
        QTest::addColumn<bool>("shell");       // a shell command, else a sentence

        // Tarvel of kind 1 without GNSS type 4: no GNSS mode list on show.
        QTest::newRow("Tarvel, GNSS mode not offered")
            << UnitMaker([] { return tarvelWith(FakeUnit::tarvel(), "0", "1"); }) << "setgnssmode 1" << true;
        QTest::newRow("Tarvel, GNSS mode 3 not offered")
            << UnitMaker([] { return tarvelWith(FakeUnit::tarvel(), "2", "3"); }) << "setgnssmode 3" << true;
        // Where the list is offered, the mode it shows is the one read.
        QTest::newRow("Tarvel with GNSS type 4, GNSS mode offered")
            << UnitMaker([] { return tarvelWith(FakeUnit::tarvel(), "4", "3"); }) << "setgnssmode 3" << true;
        QTest::newRow("Tarvel II CS, GNSS mode offered")
            << UnitMaker([] { return tarvelWith(FakeUnit::tarvelIICS(), "0", "1"); }) << "setgnssmode 1" << true;

        // The port word's NMEA-input field (bits 12-14) has no control for a
        // unit other than variant 6: it is written back as it came, also a
        // code that reads back as 4800 without being that rate's code.
        QTest::newRow("Olvane III, NMEA input at 115200 not offered")
            << UnitMaker([] { return olvaneWith("03.02.01", "7D1E"); }) << "$PEHX,SER,,,7D1E" << false;
        QTest::newRow("Olvane III, NMEA input at code 0 not offered")
            << UnitMaker([] { return olvaneWith("03.02.01", "0D1E"); }) << "$PEHX,SER,,,0D1E" << false;
        QTest::newRow("Olvane III, NMEA input at 19200 not offered")
            << UnitMaker([] { return olvaneWith("03.02.01", "5D26"); }) << "$PEHX,SER,,,5D26" << false;
        QTest::newRow("Olvane III variant 6, NMEA input offered")
            << UnitMaker([] { return olvaneWith("03.6.01", "7D1E"); }) << "$PEHX,SER,,,7D1E" << false;
    }

    void onlyTheNameChanges()
    {
        QFETCH(UnitMaker, unit);
        QFETCH(QString, written);
        QFETCH(bool, shell);

        StateMachineRig rig(unit());
        QVERIFY(rig.connectUnit());
        rig.machine().OnStartGet();
        QVERIFY2(rig.waitForStatus(QStringLiteral("Ready")), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());
        ConfigurationTab &tab = rig.configuration();
        const int gnssModeRead = tab.gnssMode;
        const int nmeaInputRead = tab.nmeaInputBaud;

        // The user types a new name, and nothing else.
        QLineEdit *name = tab.findChild<QLineEdit *>(QStringLiteral("lineVesselName"));
        QVERIFY(name && name->isEnabled());
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("SEA SPRITE"));
        QCOMPARE(tab.editedState, 1);

        rig.clearRequests();
        rig.clearRecords();
        const int from = rig.unit().commands().size();
        rig.machine().OnStartSet();
        QVERIFY2(rig.waitForStatus(QStringLiteral("Configuration saved to the AIS")),
                 qPrintable(rig.statuses().join(" | ")));
        QVERIFY2(rig.waitForStatus(QStringLiteral("Ready")), qPrintable(rig.statuses().join(" | ")));
        QVERIFY(rig.waitUntilIdle());

        if (shell) {
            QStringList got;
            const QList<FakeUnit::Command> commands = rig.unit().commands();
            for (int i = from; i < commands.size(); ++i) {
                if (commands.at(i).text.startsWith(written.section(QLatin1Char(' '), 0, 0)))
                    got << commands.at(i).text;
            }
            QCOMPARE(got, QStringList{written});
        } else {
            const QStringList sent = rig.lines();
            const QString prefix = written.left(written.lastIndexOf(QLatin1Char(',')) + 1);
            QStringList got;
            std::copy_if(sent.cbegin(), sent.cend(), std::back_inserter(got),
                         [&](const QString &line) { return line.startsWith(prefix); });
            QCOMPARE(got.size(), 1);
            QCOMPARE(got.first().section(QLatin1Char('*'), 0, 0), written);
        }

        // Read back: the unit holds the new name and the rest as it was.
        QCOMPARE(rig.memory().vesselName(), QStringLiteral("SEA SPRITE"));
        QCOMPARE(tab.vesselName, QStringLiteral("SEA SPRITE"));
        QCOMPARE(tab.gnssMode, gnssModeRead);
        QCOMPARE(tab.nmeaInputBaud, nmeaInputRead);
        QCOMPARE(rig.saveFailed(), 0);
    }
};

int main(int argc, char **argv)
{
    Quaymark2Application app(argc, argv);
    TestConfigurationTabWriteBack test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_configurationtab_writeback.moc"
