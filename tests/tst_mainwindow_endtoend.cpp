#include <QtTest>

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <memory>

#include "AisController.h"
#include "ConfigurationTab.h"
#include "FakeUnitKit.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "MonotonicClock.h"
#include "Quaymark2Application.h"
#include "SerialController.h"
#include "StateMachine.h"

Q_DECLARE_METATYPE(BaudRateType)

namespace {

Quaymark2Application *app()
{
    return Quaymark2Application::instance();
}

FakeUnitProfile profileFor(const QString &family, int features)
{
    FakeUnitProfile profile;
    FakeUnitProfile::byName(family, FakeUnitProfile::buildCodes(), &profile);
    if (features)
        profile.setFeatures(features);
    return profile;
}

const QByteArray kNetworkFile = "[wifi]\r\napssid=QUAY-1\r\nport=5000\r\nwifimode=1\r\n";

} // namespace

// The whole program's job, as a user does it, in the real window against a
// fake unit on a pseudo-terminal: pick the unit's port, Connect, the unit is
// detected and its configuration read into the views, the vessel's name is
// edited and written, the unit keeps it and the read-back shows it, then
// Disconnect. Nothing is played by the test but the user and the unit; then
// the ways a write can end other than saved, and the network file's send.
class TestMainWindowEndToEnd : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeUnitKit> m_kit;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ModalAnswerer> m_modals;
    // The status bar's texts, and the state machine's own reports (the
    // window shows "Ready" of its own too, when there are edits to write).
    QStringList m_statuses;
    QStringList m_reports;

    template <typename T>
    T *child(const char *name)
    {
        T *found = m_window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            qWarning("no %s", name);
        return found;
    }

    QString status() { return child<QLabel>("labelStatusText")->text(); }
    StateMachine &machine() { return *m_window->findChild<StateMachine *>(); }
    AisController &engine() { return *m_window->findChild<AisController *>(); }

    bool waitForStatus(const QString &text, int from, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return m_statuses.indexOf(text, from) >= 0; }, timeoutMs);
    }

    bool waitForReport(const QString &text, int from, int timeoutMs)
    {
        return QTest::qWaitFor([&] { return m_reports.indexOf(text, from) >= 0; }, timeoutMs);
    }

    QStringList tabTitles()
    {
        auto *tabs = child<QTabWidget>("tabWidget");
        QStringList titles;
        for (int i = 0; i < tabs->count(); ++i)
            titles << tabs->tabText(i);
        return titles;
    }

    // What "Connect", "Disconnect", "Write Configuration" and the port list show.
    QString controls()
    {
        auto on = [&](const char *name) {
            return child<QWidget>(name)->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
        };
        return QStringLiteral("write %1 connect %2 disconnect %3 ports %4")
            .arg(on("pushButtonWrite"), on("pushButtonConnect"), on("pushButtonDisconnect"), on("comboBoxSerialPort"));
    }

    // The unit on its line, the window on show; a write's FCC warning is
    // confirmed as a user does.
    FakeUnit &unit() { return m_kit->unit; }

    void start(const FakeUnitProfile &profile)
    {
        m_kit.reset(new FakeUnitKit(profile, 0));
        m_modals.reset(new ModalAnswerer);
        m_modals->answer = [](QWidget *modal) { return ModalAnswerer::clickButton(modal, QStringLiteral("Programme")); };
        m_window.reset(new MainWindow);
        m_window->show();
        connect(m_window.get(), &MainWindow::StatusShown, this,
                [this](const QString &text) { m_statuses << text; });
        connect(&machine(), &StateMachine::SetStatusMessage, this,
                [this](const QString &text) { m_reports << text; });
    }

    // The unit is plugged in, its port picked from the list (filled afresh
    // as it opens) and "Connect" pressed; true once its configuration is read.
    bool pickPortAndConnect()
    {
        SerialController::DeclareUnitPortForTesting(unit().portPath());
        auto *ports = child<QComboBox>("comboBoxSerialPort");
        ports->showPopup();
        ports->hidePopup();
        const int index = ports->findData(unit().portPath());
        if (index < 0)
            return false;
        ports->setCurrentIndex(index);
        if (app()->PortName() != unit().portPath())
            return false;
        const int from = m_reports.size();
        child<QPushButton>("pushButtonConnect")->click();
        const bool ready = waitForReport(QStringLiteral("Ready"), from, 60000);
        if (!ready)
            qWarning() << "reports:" << m_reports.mid(from);
        return ready;
    }

    void typeVesselName(const QString &text)
    {
        auto *name = child<QLineEdit>("lineVesselName");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, text);
    }

private slots:
    void cleanup()
    {
        m_window.reset();
        m_modals.reset();
        SerialController::DeclareUnitPortForTesting(QString());
        m_kit.reset();
        m_statuses.clear();
        m_reports.clear();
        MonotonicClock::ClearTestTime();
    }

    void readEditWriteReadBack_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("features");
        QTest::addColumn<QString>("nameRead");
        QTest::addColumn<QStringList>("row");
        QTest::addColumn<QString>("moduleNetwork");
        const QStringList fixed = {"Configuration", "GNSS Status", "Other Vessels", "Diagnostics", "Serial Data"};
        QTest::newRow("Tarvel") << "tarvel" << 0 << "QUAYMARK TEST" << fixed << "";
        QTest::newRow("Tarvel with the wireless module") << "tarvel" << int(AisController::WiFi) << "QUAYMARK TEST"
                                                         << (fixed + QStringList{"WiFi"}) << "Quay-AP";
        QTest::newRow("Olvane") << "olvane-iii" << 0 << "OLVANE TEST" << fixed << "";
    }

    void readEditWriteReadBack()
    {
        QFETCH(QString, family);
        QFETCH(int, features);
        QFETCH(QString, nameRead);
        QFETCH(QStringList, row);
        QFETCH(QString, moduleNetwork);

        start(profileFor(family, features));
        QVERIFY(pickPortAndConnect());
        QCOMPARE(tabTitles(), row);
        // The wireless module's settings were read into its view.
        if (!moduleNetwork.isEmpty())
            QCOMPARE(child<QLineEdit>("lineEdit_SSID")->text(), moduleNetwork);
        auto *name = child<QLineEdit>("lineVesselName");
        QCOMPARE(name->text(), nameRead);
        QCOMPARE(m_window->CurrentWindowState(), 1);
        QCOMPARE(controls(), QStringLiteral("write off connect off disconnect on ports off"));

        // The user types a new name: it can be written.
        typeVesselName(QStringLiteral("HARBOUR MASTER"));
        QCOMPARE(m_window->CurrentWindowState(), 2);
        QCOMPARE(controls(), QStringLiteral("write on connect off disconnect on ports off"));

        const int before = m_reports.size();
        int stateWhileWriting = -1;
        QMetaObject::Connection c = connect(&unit(), &FakeUnit::lineReceived, this, [&](const QByteArray &line) {
            if (line.contains("SSD,") && line.contains("HARBOUR MASTER"))
                stateWhileWriting = m_window->CurrentWindowState();
        });
        child<QPushButton>("pushButtonWrite")->click();
        QVERIFY2(waitForReport(QStringLiteral("Configuration saved to the AIS"), before, 60000),
                 qPrintable(m_reports.mid(before).join(" | ")));
        disconnect(c);
        QCOMPARE(stateWhileWriting, 4);
        QCOMPARE(m_kit->memory.vesselName(), QStringLiteral("HARBOUR MASTER"));
        QCOMPARE(m_modals->titles(), QStringList{"US FCC Warning"});

        // The read-back shows what the unit now holds.
        const int saved = m_reports.indexOf(QStringLiteral("Configuration saved to the AIS"), before);
        QVERIFY2(waitForReport(QStringLiteral("Ready"), saved, 60000), qPrintable(m_reports.mid(saved).join(" | ")));
        QCOMPARE(name->text(), QStringLiteral("HARBOUR MASTER"));
        QCOMPARE(m_window->CurrentWindowState(), 1);

        child<QPushButton>("pushButtonDisconnect")->click();
        QCOMPARE(m_window->CurrentWindowState(), 0);
        QCOMPARE(status(), QStringLiteral("Status: "));
        QCOMPARE(controls(), QStringLiteral("write off connect on disconnect off ports on"));
    }

    // However a write ends, the window comes back to its connected state
    // with the reason on show, and can disconnect or write again.
    void writeEndsHoweverItEnds_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the unit refuses a setting") << "refused-setting" << "Status: Error - ";
        QTest::newRow("the unit stops answering") << "silent" << "Status: Error - ";
        QTest::newRow("the wireless module gives up") << "module" << "Status: Error - WiFi module failed to respond.";
        QTest::newRow("a write while the last one waits")
            << "second-write" << "Status: Error - the configuration was not written: the unit's configuration is being "
                                 "read or written.";
    }

    void writeEndsHoweverItEnds()
    {
        QFETCH(QString, how);
        QFETCH(QString, shown);
        FakeUnitProfile profile = profileFor(QStringLiteral("tarvel"), how == QLatin1String("module") ? 0x01 : 0);
        start(profile);
        if (how == QLatin1String("refused-setting"))
            unit().addFault(FakeUnit::Fault::NotExecuted, QStringLiteral("gpsfilt_nv"));
        else if (how == QLatin1String("silent"))
            unit().addFault(FakeUnit::Fault::NoReply, QStringLiteral("gpsfilt_nv"));
        else if (how == QLatin1String("module"))
            unit().addFault(FakeUnit::Fault::NoReply, QStringLiteral("set wlan join"));
        engine().SetWiFiReplyTimeoutMs(100);
        QVERIFY(pickPortAndConnect());
        typeVesselName(QStringLiteral("PILOT"));

        // A request left unanswered expires once the engine's clock says so:
        // the clock runs fast while the write goes on.
        QTimer fastClock;
        if (how == QLatin1String("silent")) {
            MonotonicClock::SetTestTime(MonotonicClock::NowMs());
            connect(&fastClock, &QTimer::timeout, this, [] { MonotonicClock::AdvanceTestTime(7000); });
            fastClock.start(300);
        }
        if (how == QLatin1String("second-write")) {
            // The user presses Write again while the last write waits for
            // its read-back.
            connect(&machine(), &StateMachine::SaveCompleted, this, [this] {
                QTimer::singleShot(0, this, [this] {
                    QVERIFY(machine().IsWaiting());
                    emit m_window->findChild<ConfigurationTab *>()->StartSet();
                });
            });
        }

        const int before = m_statuses.size();
        child<QPushButton>("pushButtonWrite")->click();
        const bool reported = QTest::qWaitFor([&] {
            for (int i = before; i < m_statuses.size(); ++i) {
                if (m_statuses.at(i).startsWith(shown))
                    return true;
            }
            return false;
        }, 60000);
        QVERIFY2(reported, qPrintable(m_statuses.mid(before).join(" | ")));
        QVERIFY(m_window->CurrentWindowState() != 4);
        // Disconnect and Write work again; the port list and Connect wait
        // for the disconnect.
        QTRY_VERIFY(child<QPushButton>("pushButtonDisconnect")->isEnabled());
        if (how != QLatin1String("second-write"))
            QCOMPARE(controls(), QStringLiteral("write on connect off disconnect on ports off"));
        child<QPushButton>("pushButtonDisconnect")->click();
        QCOMPARE(controls(), QStringLiteral("write off connect on disconnect off ports on"));
    }

    // The network file's send: the window stays busy through the module's
    // reset and its wait, until the write has ended, and Disconnect stays
    // off while the box says not to disconnect.
    void networkFileSendKeepsTheWindowBusy()
    {
        start(profileFor(QStringLiteral("tarvel"), AisController::WirelessFitted));
        m_kit->files.setFile(QStringLiteral("/cfg/usernet.cfg"), kNetworkFile);
        StateMachine::Waits waits = machine().GetWaits();
        waits.afterModuleResetMs = 300;
        waits.afterModuleSwitchOnMs = 300;
        waits.afterWriteMs = 300;
        waits.afterAccessPointWriteMs = 300;
        waits.afterStationWriteMs = 300;
        machine().SetWaits(waits);
        QVERIFY(pickPortAndConnect());
        QCOMPARE(m_kit->files.fetches(), 1);
        QCOMPARE(tabTitles().last(), QStringLiteral("WiFi"));

        auto *apName = child<QLineEdit>("lineEdit_AP_SSID");
        QCOMPARE(apName->text(), QStringLiteral("QUAY-1"));
        apName->setFocus();
        apName->selectAll();
        QTest::keyClicks(apName, QStringLiteral("QUAY-2"));
        QCOMPARE(m_window->CurrentWindowState(), 2);

        int stateAtReset = -1;
        QString controlsAtReset;
        connect(&unit(), &FakeUnit::lineReceived, this, [&](const QByteArray &line) {
            if (line.startsWith("$PDXV,UPD,")) {
                stateAtReset = m_window->CurrentWindowState();
                controlsAtReset = controls();
            }
        });
        QString controlsAfterSave;
        bool boxAfterSave = false;
        connect(&machine(), &StateMachine::SaveCompleted, this, [&] {
            QTimer::singleShot(0, this, [&] {
                controlsAfterSave = controls();
                boxAfterSave = machine().BusyBox() && machine().BusyBox()->isVisible();
            });
        });
        const int before = m_reports.size();
        child<QPushButton>("pushButtonWrite")->click();
        QVERIFY2(waitForReport(QStringLiteral("Configuration saved to the AIS"), before, 60000),
                 qPrintable(m_reports.mid(before).join(" | ")));
        QCOMPARE(m_kit->files.sends(), 1);
        QVERIFY(m_kit->files.file(QStringLiteral("/cfg/usernet.cfg")).contains("apssid=QUAY-2"));
        QCOMPARE(stateAtReset, 4);
        QCOMPARE(controlsAtReset, QStringLiteral("write off connect off disconnect off ports off"));
        QTRY_VERIFY(!controlsAfterSave.isEmpty());
        QVERIFY(boxAfterSave);
        QVERIFY2(controlsAfterSave.endsWith(QStringLiteral("connect off disconnect off ports off")),
                 qPrintable(controlsAfterSave));

        // The read-back closes the box: Disconnect comes back.
        const int saved = m_reports.indexOf(QStringLiteral("Configuration saved to the AIS"), before);
        QVERIFY2(waitForReport(QStringLiteral("Ready"), saved, 60000), qPrintable(m_reports.mid(saved).join(" | ")));
        QVERIFY(!machine().BusyBox());
        QCOMPARE(controls(), QStringLiteral("write off connect off disconnect on ports off"));
    }

    // The data log: built by the unit, fetched over the port lent to the
    // data-log view, the window busy meanwhile and connected afterwards at
    // the rate it had, without a new detection.
    void dataLogFetch()
    {
        FakeUnitProfile profile = profileFor(QStringLiteral("tarvel"), AisController::WirelessFitted | AisController::MorventVdrLog);
        start(profile);
        QTemporaryDir out;
        QVERIFY(pickPortAndConnect());
        auto *tabs = child<QTabWidget>("tabWidget");
        tabs->setCurrentWidget(child<QWidget>("tabVDRMorvent"));

        int stateWhileBuilding = -1;
        connect(&unit(), &FakeUnit::lineReceived, this, [&](const QByteArray &line) {
            if (line.startsWith("$PDXV,VDQ,"))
                stateWhileBuilding = m_window->CurrentWindowState();
        });
        QSignalSpy detections(&engine(), &AisController::AISDeviceType);
        QSignalSpy opened(m_window.get(), &MainWindow::AisOpened);
        QSignalSpy handedOver(m_window.get(), &MainWindow::launchMorventVdrLogTransfer);
        m_modals->chooseFile = out.path();
        child<QPushButton>("pushButton_retrieve_log")->click();
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("label_progress_text")->text(), QStringLiteral("Log retrieval complete."),
                                  30000);
        QCOMPARE(stateWhileBuilding, 4);
        QCOMPARE(handedOver.count(), 1);
        QCOMPARE(handedOver.first().at(0).toString(), unit().portPath());
        QCOMPARE(int(handedOver.first().at(1).value<BaudRateType>()), int(BAUD38400));
        const QStringList files = QDir(out.path()).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QFile log(out.filePath(files.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QCOMPARE(log.readAll(), m_kit->files.file(QStringLiteral("/log/Quaymark2.log")));

        // Back on the line as before: connected, the data-log view on show.
        QTRY_COMPARE(m_window->CurrentWindowState(), 1);
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabVDRMorvent"));
        QCOMPARE(opened.count() + detections.count(), 0);
        QCOMPARE(controls(), QStringLiteral("write off connect off disconnect on ports off"));
        const int from = unit().commands().size();
        engine().GetVin(false);
        QVERIFY(unit().waitForCommand(QStringLiteral("vin"), 5000, from) >= 0);
    }
};

int main(int argc, char *argv[])
{
    Quaymark2Application application(argc, argv);
    qRegisterMetaType<BaudRateType>();
    TestMainWindowEndToEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_endtoend.moc"
