#include <QtTest>

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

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
#include "WiFiTabMorvent.h"

Q_DECLARE_METATYPE(BaudRateType)
Q_DECLARE_METATYPE(FakeUnit::Fault)

namespace {

Quaymark2Application *app()
{
    return Quaymark2Application::instance();
}

FakeUnitProfile profileFor(const QString &family, int features = 0)
{
    FakeUnitProfile profile;
    FakeUnitProfile::byName(family, FakeUnitProfile::buildCodes(), &profile);
    if (features)
        profile.setFeatures(features);
    return profile;
}

const QString kLostInWrite =
    QStringLiteral("Status: Error - The connection to the AIS was lost during the write; the configuration may be "
                   "partly written.");
const QString kLostInRead = QStringLiteral("Status: Error - The connection to the AIS was lost during the read.");
const QString kQuitQuestion = QStringLiteral("A write to the AIS unit is in progress; quitting now can leave its "
                                             "configuration partly written. Quit anyway?");

} // namespace

// How a run of the configuration ends in the real window, against a fake
// unit on a pseudo-terminal, as the user sees it: the status bar's last word
// after a write that failed or a line that went, the "Change MMSI" entry
// around reads and writes, and quitting in the middle of a write.
class TestMainWindowRunEnds : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeUnitKit> m_kit;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ModalAnswerer> m_modals;
    QStringList m_statuses;
    QTimer m_fastClock;

    template <typename T>
    T *child(const char *name)
    {
        return m_window->findChild<T *>(QString::fromLatin1(name));
    }

    FakeUnit &unit() { return m_kit->unit; }
    StateMachine &machine() { return *m_window->findChild<StateMachine *>(); }
    QLabel *statusLabel() { return child<QLabel>("labelStatusText"); }
    QString status() { return statusLabel()->text(); }
    QColor statusColour() { return statusLabel()->palette().color(QPalette::WindowText); }
    QAction *changeMmsi() { return child<QAction>("actionChange_MMSI"); }

    // The user's answer to the question before quitting, and whether No
    // was its default.
    QString m_quitAnswer = QStringLiteral("No");
    bool m_quitDefaultNo = false;

    void start(const FakeUnitProfile &profile)
    {
        m_kit.reset(new FakeUnitKit(profile, 0));
        m_modals.reset(new ModalAnswerer);
        m_modals->answer = [this](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (box && box->text() == kQuitQuestion) {
                m_quitDefaultNo = box->defaultButton() == box->button(QMessageBox::No);
                return ModalAnswerer::clickButton(modal, m_quitAnswer);
            }
            return ModalAnswerer::clickButton(modal, QStringLiteral("Programme"));
        };
        m_window.reset(new MainWindow);
        m_window->show();
        connect(m_window.get(), &MainWindow::StatusShown, this, [this](const QString &text) { m_statuses << text; });
    }

    void pickUnitPort()
    {
        SerialController::DeclareUnitPortForTesting(unit().portPath());
        app()->SetPortName(unit().portPath());
        m_window->OnSerialDropdown();
    }

    bool connectToUnit()
    {
        pickUnitPort();
        const int from = m_statuses.size();
        child<QPushButton>("pushButtonConnect")->click();
        const bool ready = QTest::qWaitFor([&] { return m_statuses.indexOf(QStringLiteral("Status: Ready"), from) >= 0; },
                                           60000);
        if (!ready)
            qWarning() << "statuses:" << m_statuses.mid(from);
        return ready;
    }

    void typeVesselName(const QString &text)
    {
        auto *name = child<QLineEdit>("lineVesselName");
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, text);
    }

    // A request left unanswered expires once the engine's clock says so:
    // the clock runs fast from here on.
    void runClockFast()
    {
        MonotonicClock::SetTestTime(MonotonicClock::NowMs());
        connect(&m_fastClock, &QTimer::timeout, this, [] { MonotonicClock::AdvanceTestTime(7000); });
        m_fastClock.start(300);
    }

    bool waitUntilIdle(int timeoutMs = 60000)
    {
        return QTest::qWaitFor([&] {
            const int state = machine().GetState();
            return (state == StateMachine::Failed || state == StateMachine::Done) && !machine().IsWaiting()
                && m_window->CurrentWindowState() != 4;
        }, timeoutMs);
    }

    int indexOfStatus(const QString &text, int from)
    {
        return m_statuses.indexOf(text, from);
    }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<BaudRateType>();
    }

    void cleanup()
    {
        m_fastClock.stop();
        m_fastClock.disconnect();
        m_window.reset();
        m_modals.reset();
        SerialController::DeclareUnitPortForTesting(QString());
        m_kit.reset();
        m_statuses.clear();
        m_quitAnswer = QStringLiteral("No");
        m_quitDefaultNo = false;
        MonotonicClock::ClearTestTime();
    }

    // A write the unit never answered or refused ends on its error, in red,
    // and nothing writes "Ready" over it; the views are usable again with
    // the edit in place, and pressing Write again writes it.
    void failedWriteStaysOnShow_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<FakeUnit::Fault>("fault");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("shown");
        const QString silent = QStringLiteral("Status: Error - The AIS did not respond.");
        const QString refused = QStringLiteral("Status: Error - The AIS could not execute the command");
        QTest::newRow("Tarvel, a setting never answered")
            << "tarvel" << FakeUnit::Fault::NoReply << "gpsfilt_nv" << silent;
        QTest::newRow("Tarvel, a setting refused") << "tarvel" << FakeUnit::Fault::NotExecuted << "gpsfilt_nv" << refused;
        QTest::newRow("Tarvel II SO, message 27 refused")
            << "tarvel-ii-so" << FakeUnit::Fault::NotExecuted << "setlrben" << refused;
        QTest::newRow("Olvane III, serial settings never answered")
            << "olvane-iii" << FakeUnit::Fault::NoReply << "$PEHX,SER" << silent;
        QTest::newRow("Vossik, a frequency refused")
            << "vossik" << FakeUnit::Fault::NotExecuted << "setaisfreq" << refused;
    }

    void failedWriteStaysOnShow()
    {
        QFETCH(QString, family);
        QFETCH(FakeUnit::Fault, fault);
        QFETCH(QString, match);
        QFETCH(QString, shown);

        start(profileFor(family));
        QVERIFY(connectToUnit());
        typeVesselName(QStringLiteral("PILOT"));
        QCOMPARE(m_window->CurrentWindowState(), 2);
        unit().addFault(fault, match);
        if (fault == FakeUnit::Fault::NoReply)
            runClockFast();

        const int before = m_statuses.size();
        child<QPushButton>("pushButtonWrite")->click();
        QVERIFY2(QTest::qWaitFor([&] { return indexOfStatus(shown, before) >= 0; }, 60000),
                 qPrintable(m_statuses.mid(before).join(" | ")));
        QVERIFY(waitUntilIdle());
        QCoreApplication::processEvents();

        QCOMPARE(status(), shown);
        QCOMPARE(statusColour(), QColor(Qt::red));
        QCOMPARE(indexOfStatus(QStringLiteral("Status: Ready"), indexOfStatus(shown, before)), -1);
        QCOMPARE(machine().GetState(), int(StateMachine::Failed));
        auto *name = child<QLineEdit>("lineVesselName");
        QVERIFY(name->isEnabled());
        QCOMPARE(name->text(), QStringLiteral("PILOT"));
        QCOMPARE(m_window->CurrentWindowState(), 2);
        QVERIFY(child<QPushButton>("pushButtonWrite")->isEnabled());

        // The unit answers again: Write, pressed again, writes the edit, and
        // only the completed run shows "Ready".
        m_fastClock.stop();
        unit().clearFaults();
        const int again = m_statuses.size();
        child<QPushButton>("pushButtonWrite")->click();
        QVERIFY2(QTest::qWaitFor([&] { return indexOfStatus(QStringLiteral("Status: Configuration saved to the AIS"),
                                                            again) >= 0; }, 60000),
                 qPrintable(m_statuses.mid(again).join(" | ")));
        QTRY_COMPARE_WITH_TIMEOUT(status(), QStringLiteral("Status: Ready"), 60000);
        QCOMPARE(statusColour(), QColor(Qt::black));
    }

    // The status text survives the menus: a menu entry's status tip, shown
    // and cleared as the pointer passes over it, does not take it away.
    void statusSurvivesTheMenus()
    {
        start(profileFor(QStringLiteral("tarvel")));
        QVERIFY(connectToUnit());
        QCOMPARE(status(), QStringLiteral("Status: Ready"));
        child<QAction>("actionOpenLogFile")->hover();
        child<QAction>("actionChange_MMSI")->hover();
        QVERIFY(m_window->statusBar()->currentMessage().isEmpty());
        QCOMPARE(status(), QStringLiteral("Status: Ready"));
        QVERIFY(statusLabel()->isVisible());
        QVERIFY(statusLabel()->width() > statusLabel()->fontMetrics().horizontalAdvance(status()));
    }

    // A report longer than the bar is wide is shown whole, on more lines,
    // at the window's default size.
    void longStatusIsShownWhole()
    {
        start(profileFor(QStringLiteral("tarvel")));
        m_window->resize(892, 680);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        const QString text = QStringLiteral("No AIS unit has answered on AIS Virtual COM Port (tried 38400, 115200, "
                                            "4800, 9600 and 19200 baud); still trying.");
        m_window->OnStatusMessage(text, Qt::red);
        QTRY_VERIFY(statusLabel()->height() >= statusLabel()->heightForWidth(statusLabel()->width()));
        QVERIFY(statusLabel()->heightForWidth(statusLabel()->width()) > statusLabel()->fontMetrics().height());
        QVERIFY(statusLabel()->geometry().right() <= m_window->statusBar()->width());
    }

    // The unit's port goes while nothing runs: the status says so, not
    // "Ready", and the box gives a reason a user can act on.
    void lostLineWhileIdleIsShown()
    {
        start(profileFor(QStringLiteral("tarvel")));
        QVERIFY(connectToUnit());
        unit().hangUp();
        QVERIFY(QTest::qWaitFor([&] { return m_modals->titles().contains("Error sending to the Serial Port"); }, 10000));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentWindowState(), 0, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(status(), QStringLiteral("Status: The connection to the AIS unit was lost."));
        QCOMPARE(statusColour(), QColor(Qt::red));
        const QString box = m_modals->seen.last().text;
        QVERIFY2(box.startsWith(QStringLiteral("The connection to the AIS unit was lost.\n")), qPrintable(box));
        QVERIFY2(!box.endsWith(QStringLiteral("Unknown error")), qPrintable(box));
    }

    // The unit's port goes in the middle of a read or a write: the run ends
    // at once and says so; the box says what happened.
    void lostLineEndsTheRun_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("match");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read") << false << "getmmsimin" << kLostInRead;
        QTest::newRow("write") << true << "gpsfilt_nv" << kLostInWrite;
    }

    void lostLineEndsTheRun()
    {
        QFETCH(bool, write);
        QFETCH(QString, match);
        QFETCH(QString, shown);

        start(profileFor(QStringLiteral("tarvel")));
        QSignalSpy saveFailed(&machine(), &StateMachine::SaveFailed);
        if (write) {
            QVERIFY(connectToUnit());
            typeVesselName(QStringLiteral("PILOT"));
        }
        unit().addFault(FakeUnit::Fault::HangUp, match);
        const int before = m_statuses.size();
        if (write) {
            child<QPushButton>("pushButtonWrite")->click();
        } else {
            pickUnitPort();
            m_window->OnConnect();
        }

        QVERIFY(QTest::qWaitFor([&] { return m_modals->titles().contains("Error sending to the Serial Port"); }, 30000));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentWindowState(), 0, 10000);
        QCoreApplication::processEvents();
        QCOMPARE(status(), shown);
        QCOMPARE(statusColour(), QColor(Qt::red));
        QCOMPARE(indexOfStatus(QStringLiteral("Ready"), before), -1);
        QCOMPARE(machine().GetState(), int(StateMachine::Failed));
        QCOMPARE(saveFailed.count(), write ? 1 : 0);

        const QString box = m_modals->seen.last().text;
        QVERIFY2(box.startsWith(QStringLiteral("The connection to the AIS unit was lost.\n")), qPrintable(box));
        QVERIFY(box.size() > QStringLiteral("The connection to the AIS unit was lost.\n").size());
        QCOMPARE(m_modals->titles().count(QStringLiteral("Error sending to the Serial Port")), 1);
        QCOMPARE(child<QPushButton>("pushButtonConnect")->isEnabled(), true);
    }

    // The port lent to a network-file transfer cannot be had back: the
    // read or write that waited for the transfer ends with the loss on show,
    // not at its transfer step.
    void transferPortNotReopened_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the fetch of a read") << false << kLostInRead;
        QTest::newRow("the send of a write") << true << kLostInWrite;
    }

    void transferPortNotReopened()
    {
        QFETCH(bool, write);
        QFETCH(QString, shown);

        start(profileFor(QStringLiteral("tarvel"), AisController::WirelessFitted));
        m_kit->files.setFile(QStringLiteral("/cfg/usernet.cfg"), "[wifi]\r\napssid=QUAY-1\r\nport=5000\r\nwifimode=1\r\n");
        StateMachine::Waits waits = machine().GetWaits();
        waits.afterModuleSwitchOnMs = 100;
        machine().SetWaits(waits);
        // The test plays the network-file view's side of the hand-over, once
        // the file has been read: the unit goes while the view has the port.
        auto playTheView = [this] {
            QObject::disconnect(m_window.get(), &MainWindow::launchMorventFileTransfer,
                                m_window->findChild<WiFiTabMorvent *>(), nullptr);
        };
        int stepAtLoss = -1;
        bool armed = !write;
        connect(m_window.get(), &MainWindow::launchMorventFileTransfer, this, [&] {
            if (!armed)
                return;
            armed = false;
            stepAtLoss = machine().GetState();
            app()->SetPortName(unit().portPath() + QStringLiteral("-gone"));
            QTimer::singleShot(0, this, [&, write] {
                if (write)
                    m_window->onEndMorventFileTransferSend(false);
                else
                    m_window->onEndMorventFileTransferGet(false);
            });
        });
        QSignalSpy saveFailed(&machine(), &StateMachine::SaveFailed);
        if (write) {
            QVERIFY(connectToUnit());
            playTheView();
            auto *apName = child<QLineEdit>("lineEdit_AP_SSID");
            apName->setFocus();
            apName->selectAll();
            QTest::keyClicks(apName, QStringLiteral("QUAY-2"));
            QCOMPARE(m_window->CurrentWindowState(), 2);
            armed = true;
            child<QPushButton>("pushButtonWrite")->click();
        } else {
            playTheView();
            pickUnitPort();
            m_window->OnConnect();
        }

        QVERIFY2(QTest::qWaitFor([&] { return m_modals->titles().contains("Serial Port Error"); }, 60000),
                 qPrintable(m_statuses.join(" | ")));
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentWindowState(), 0, 10000);
        QCOMPARE(stepAtLoss, write ? 89 : 42);
        QCOMPARE(status(), shown);
        QCOMPARE(statusColour(), QColor(Qt::red));
        QCOMPARE(machine().GetState(), int(StateMachine::Failed));
        QCOMPARE(saveFailed.count(), write ? 1 : 0);
    }

    // "Change MMSI" is off from the moment a read starts until it ends, and
    // through a write, its pause and its read-back; triggered in the pause,
    // it starts nothing.
    void changeMmsiNeverBesideARun()
    {
        start(profileFor(QStringLiteral("tarvel")));
        StateMachine::Waits waits = machine().GetWaits();
        waits.afterWriteMs = 1500;
        machine().SetWaits(waits);
        QStringList enabledAt;
        bool running = false;
        connect(&unit(), &FakeUnit::lineReceived, this, [&](const QByteArray &line) {
            if (running && changeMmsi()->isEnabled())
                enabledAt << QString::fromLatin1(line.trimmed());
        });
        connect(m_window->findChild<AisController *>(), &AisController::AISDeviceType, this, [&] { running = true; });
        connect(m_window.get(), &MainWindow::StatusShown, this, [&](const QString &text) {
            if (text == QLatin1String("Status: Ready"))
                running = false;
        });
        QVERIFY(connectToUnit());
        QCOMPARE(enabledAt, QStringList());
        QVERIFY(changeMmsi()->isEnabled());

        typeVesselName(QStringLiteral("PILOT"));
        bool enabledInPause = true;
        int dialogsInPause = -1;
        connect(&machine(), &StateMachine::SaveCompleted, this, [&] {
            QTimer::singleShot(200, &machine(), [&] {
                enabledInPause = !machine().IsWaiting() || changeMmsi()->isEnabled();
                const int seen = m_modals->seen.size();
                changeMmsi()->trigger();
                dialogsInPause = m_modals->seen.size() - seen;
            });
        });
        running = true;
        const int before = m_statuses.size();
        child<QPushButton>("pushButtonWrite")->click();
        QVERIFY(QTest::qWaitFor([&] { return indexOfStatus(QStringLiteral("Status: Configuration saved to the AIS"),
                                                           before) >= 0; }, 60000));
        const int saved = indexOfStatus(QStringLiteral("Status: Configuration saved to the AIS"), before);
        QVERIFY(QTest::qWaitFor([&] { return indexOfStatus(QStringLiteral("Status: Ready"), saved) >= 0; }, 60000));
        QVERIFY(!machine().IsWaiting());
        QVERIFY(!enabledInPause);
        QCOMPARE(dialogsInPause, 0);
        QCOMPARE(enabledAt, QStringList());
        QVERIFY(changeMmsi()->isEnabled());
    }

    // Quitting while a write runs asks first, No being the default: No
    // keeps the window and lets the write end; Yes quits.
    void quittingDuringAWriteAsks_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("File > Exit") << true;
        QTest::newRow("closing the window") << false;
    }

    void quittingDuringAWriteAsks()
    {
        QFETCH(bool, byMenu);
        start(profileFor(QStringLiteral("tarvel")));
        QVERIFY(connectToUnit());
        auto quit = [&] {
            if (byMenu)
                child<QAction>("actionExit")->trigger();
            else
                m_window->close();
        };
        // Outside a write nothing is asked; shown again for the next part.
        quit();
        QVERIFY(!m_window->isVisible());
        QCOMPARE(m_modals->titles(), QStringList());
        m_window->show();

        typeVesselName(QStringLiteral("PILOT"));
        unit().addFault(FakeUnit::Fault::LateReply, QStringLiteral("gpsfilt_nv"), 1500, 2);
        bool asked = false;
        connect(&unit(), &FakeUnit::lineReceived, this, [&](const QByteArray &line) {
            if (!asked && line.contains("gpsfilt_nv")) {
                asked = true;
                QTimer::singleShot(0, this, quit);
            }
        });
        const int before = m_statuses.size();
        child<QPushButton>("pushButtonWrite")->click();
        QVERIFY(QTest::qWaitFor([&] { return indexOfStatus(QStringLiteral("Status: Configuration saved to the AIS"),
                                                           before) >= 0; }, 60000));
        QVERIFY(asked);
        QCOMPARE(m_modals->seen.size(), 2);
        QCOMPARE(m_modals->seen.last().text, kQuitQuestion);
        QVERIFY(m_quitDefaultNo);
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_kit->memory.vesselName(), QStringLiteral("PILOT"));
        QVERIFY(waitUntilIdle());

        typeVesselName(QStringLiteral("PILOT TWO"));
        m_quitAnswer = QStringLiteral("Yes");
        asked = false;
        child<QPushButton>("pushButtonWrite")->click();
        QTRY_VERIFY_WITH_TIMEOUT(asked, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->isVisible(), 10000);
        QCOMPARE(m_modals->seen.last().text, kQuitQuestion);
    }

    // The same while the network file is being sent (the view has the port):
    // No keeps the window, and the send and the write go on to their end.
    void quittingDuringANetworkFileSendAsks()
    {
        start(profileFor(QStringLiteral("tarvel"), AisController::WirelessFitted));
        m_kit->files.setFile(QStringLiteral("/cfg/usernet.cfg"), "[wifi]\r\napssid=QUAY-1\r\nport=5000\r\nwifimode=1\r\n");
        StateMachine::Waits waits = machine().GetWaits();
        waits.afterModuleResetMs = 100;
        waits.afterWriteMs = 100;
        waits.afterAccessPointWriteMs = 100;
        waits.afterStationWriteMs = 100;
        machine().SetWaits(waits);
        QVERIFY(connectToUnit());
        auto *apName = child<QLineEdit>("lineEdit_AP_SSID");
        apName->setFocus();
        apName->selectAll();
        QTest::keyClicks(apName, QStringLiteral("QUAY-2"));
        QCOMPARE(m_window->CurrentWindowState(), 2);

        // The test plays the view's side of the send: the user closes the
        // window while the view has the port, then the send completes.
        QObject::disconnect(m_window.get(), &MainWindow::launchMorventFileTransfer,
                            m_window->findChild<WiFiTabMorvent *>(), nullptr);
        int stepAsked = -1;
        connect(m_window.get(), &MainWindow::launchMorventFileTransfer, this, [&] {
            QTimer::singleShot(0, this, [&] {
                stepAsked = machine().GetState();
                m_window->close();
                m_window->onEndMorventFileTransferSend(false);
            });
        });
        const int before = m_statuses.size();
        child<QPushButton>("pushButtonWrite")->click();
        QVERIFY2(QTest::qWaitFor([&] { return indexOfStatus(QStringLiteral("Status: Configuration saved to the AIS"),
                                                            before) >= 0; }, 60000),
                 qPrintable(m_statuses.mid(before).join(" | ")));
        QCOMPARE(stepAsked, 89);
        QCOMPARE(m_modals->seen.last().text, kQuitQuestion);
        QVERIFY(m_quitDefaultNo);
        QVERIFY(m_window->isVisible());
    }
};

int main(int argc, char *argv[])
{
    Quaymark2Application application(argc, argv);
    TestMainWindowRunEnds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_runends.moc"
