#include <QtTest>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

#include <memory>

#include "AisController.h"
#include "CollectVdrLauncherTab.h"
#include "ConfigurationTab.h"
#include "OrbicastTab.h"
#include "FakeUnit.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "Quaymark2Application.h"
#include "SerialController.h"
#include "StateMachine.h"
#include "VendorFile.h"
#include "WiFiTabMorvent.h"
#include "cUpdateByFile.h"
#include "mmsiChangeNotice.h"

// Lets a BaudRateType travel in a QVariant, which is how the signal spies hand back the rate
// argument through value<BaudRateType>().
Q_DECLARE_METATYPE(BaudRateType)

namespace {

Quaymark2Application *app()
{
    return Quaymark2Application::instance();
}

// What "Connect", "Disconnect", "Write Configuration" and the port list show.
QString controls(MainWindow &w)
{
    // A widget that is not found reads "off", the same as a disabled one, so a renamed button
    // shows up only where "on" is expected.
    auto on = [&](const char *name) {
        QWidget *widget = w.findChild<QWidget *>(QString::fromLatin1(name));
        return widget && widget->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
    };
    // One string for all four controls lets a single comparison check them together, for example
    // "write off connect on disconnect off ports on" for a disconnected window.
    return QStringLiteral("write %1 connect %2 disconnect %3 ports %4")
        .arg(on("pushButtonWrite"), on("pushButtonConnect"), on("pushButtonDisconnect"), on("comboBoxSerialPort"));
}

QAction *action(MainWindow &w, const char *name)
{
    return w.findChild<QAction *>(QString::fromLatin1(name));
}

} // namespace

// The main window on its own, against a fake unit on a pseudo-terminal: the
// port list, connecting and disconnecting, the window states, the traffic
// log, the menus and their boxes, the update from a vendor file and the
// lending of the port.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<FakeUnit> m_unit;
    std::unique_ptr<MainWindow> m_window;
    // Answers the modal boxes that would otherwise block a test, and records them in order in
    // seen; tests steer file boxes through chooseFile.
    std::unique_ptr<ModalAnswerer> m_modals;
    // Holds the logs and vendor files a test writes. cleanup() leaves it alone; the next init()
    // replaces it, and that removes the old directory.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Every status bar text since makeWindow(), for messages that a later one has already replaced
    // by the time a test looks.
    QStringList m_statuses;

    AisController &engine() { return *m_window->findChild<AisController *>(); }
    QString status() { return m_window->findChild<QLabel *>(QStringLiteral("labelStatusText"))->text(); }
    QLineEdit *utcField() { return m_window->findChild<QLineEdit *>(QStringLiteral("lineEditUtc")); }

    void makeWindow()
    {
        m_statuses.clear();
        m_window.reset(new MainWindow);
        connect(m_window.get(), &MainWindow::StatusShown, this,
                [this](const QString &text) { m_statuses << text; });
        m_window->show();
    }

    // The test plays the network-file view's side of the hand-over.
    void playTheNetworkFileView()
    {
        // Cuts only the connections from this signal to the real view, so the window still emits
        // it and spies still see it, but no real transfer starts. The test must then report the
        // end of the transfer itself.
        QObject::disconnect(m_window.get(), &MainWindow::launchMorventFileTransfer,
                            m_window->findChild<WiFiTabMorvent *>(), nullptr);
    }

    // Connects to the unit and waits for its detection and the read of its
    // configuration.
    bool connectUnit()
    {
        // The spy has to exist before the click, or a detection reported straight away would be
        // lost.
        QSignalSpy detected(&engine(), &AisController::AISDeviceType);
        m_window->findChild<QPushButton *>(QStringLiteral("pushButtonConnect"))->click();
        // The window must be in state 1 as soon as the click returns. The count is looked at first
        // because wait() succeeds only on a signal that arrives after it is called; one already
        // recorded would otherwise run into the 15 second timeout.
        if (m_window->CurrentWindowState() != 1 || !(detected.count() > 0 || detected.wait(15000)))
            return false;
        // Detection comes before the configuration read, and only the status text tells that the
        // read is over. A unit that is never read, such as a locked one, would make this time out.
        return QTest::qWaitFor([this] { return status().startsWith(QStringLiteral("Status: Ready")); }, 30000);
    }

    // The test plays the voyage-data view's side of its hand-over.
    void playTheVoyageDataView()
    {
        QObject::disconnect(m_window.get(), &MainWindow::LaunchVdrRetrieval,
                            m_window->findChild<CollectVdrLauncherTab *>(), nullptr);
    }

private slots:
    void initTestCase()
    {
        // Registers the type at run time too, so that signal spies can record arguments of it.
        qRegisterMetaType<BaudRateType>();
    }

    // The port is declared and stored before any window exists, because a window settles its port
    // choice from both while it is being built. A test that needs another kind of unit replaces
    // m_unit and repeats these two steps before makeWindow().
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        m_unit = FakeUnit::tarvel(FakeUnitProfile::buildCodes());
        SerialController::DeclareUnitPortForTesting(m_unit->portPath());
        app()->SetPortName(m_unit->portPath());
        // One application object serves all the tests, so a setting changed by one, as
        // aboutAndAlertOption() does here, would carry over without this.
        app()->SetAisBeep(false);
        m_modals.reset(new ModalAnswerer);
    }

    // The window goes first because it may still be connected, and its port must not vanish
    // beneath it. The answerer outlives the window so that it is still there while the window
    // closes down, and the unit goes last.
    void cleanup()
    {
        m_window.reset();
        m_modals.reset();
        SerialController::DeclareUnitPortForTesting(QString());
        m_unit.reset();
    }

    void startsDisconnected()
    {
        makeWindow();
        // The state numbers seen in these tests: 0 disconnected, 1 connected with nothing to
        // write, 2 connected with valid edits, 3 connected with an invalid edit, 4 busy with an
        // update or with the port lent, 5 replaying a log.
        QCOMPARE(m_window->CurrentWindowState(), 0);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect on disconnect off ports on"));
        QCOMPARE(m_window->windowTitle(), QStringLiteral("Quaymark2"));
        QCOMPARE(status(), QStringLiteral("Ready"));
        QCOMPARE(utcField()->text(), QStringLiteral("..."));
        QVERIFY(!action(*m_window, "actionChange_MMSI")->isEnabled());
        // The geometry is compared to the pixel, so moving or resizing these widgets on the form
        // means changing these numbers too.
        QCOMPARE(m_window->findChild<QPushButton *>(QStringLiteral("pushButtonWrite"))->geometry(),
                 QRect(600, 12, 175, 24));
        QCOMPARE(m_window->findChild<QComboBox *>(QStringLiteral("comboBoxSerialPort"))->geometry(),
                 QRect(10, 12, 375, 24));

        QStringList menus;
        // Flattens each menu to one line, with "-" for a separator, so that texts, mnemonics and
        // order are compared at once. The Options menu, for instance, becomes "Options: &Alert on
        // AIS transmission, -".
        for (QAction *menu : m_window->menuBar()->actions()) {
            QStringList entries;
            for (QAction *entry : menu->menu()->actions())
                entries << (entry->isSeparator() ? QStringLiteral("-") : entry->text());
            menus << menu->text() + QStringLiteral(": ") + entries.join(QStringLiteral(", "));
        }
        QCOMPARE(menus, (QStringList{"File: &Open Log File, &Save Log File, Change MMSI, -, E&xit",
                                     "Options: &Alert on AIS transmission, -", "&Help: &About"}));
        QCOMPARE(action(*m_window, "actionChange_MMSI")->toolTip(),
                 QStringLiteral("Applies the vendor supplied file to change the MMSI and/or other parameters."));
    }

    // The unit's port is listed under its friendly name; a stored port that
    // is gone gives way to the first one listed.
    void portList()
    {
        app()->SetPortName(QStringLiteral("/dev/no-such-port"));
        makeWindow();
        auto *ports = m_window->findChild<QComboBox *>(QStringLiteral("comboBoxSerialPort"));
        // The item data holds the port's path and the item text its friendly name, so the lookup
        // goes by path; findData() gives -1 when the path is not listed.
        const int unitPort = ports->findData(m_unit->portPath());
        QVERIFY(unitPort >= 0);
        QCOMPARE(ports->itemText(unitPort), SerialController::aisPortFriendlyName);
        // Building the window has already replaced the stored name that no longer exists, without
        // the user touching the list.
        QCOMPARE(app()->PortName(), ports->itemData(0).toString());

        ports->setCurrentIndex(unitPort);
        QCOMPARE(app()->PortName(), m_unit->portPath());
        // The unit is unplugged: within a second the entry shows no name.
        SerialController::DeclareUnitPortForTesting(QString());
        // The list is refreshed from the event loop, so this polls; the 5 seconds leave room for a
        // slow machine.
        QTRY_COMPARE_WITH_TIMEOUT(ports->currentText(), QString(), 5000);
    }

    void connectFailureShowsTheBox()
    {
        app()->SetPortName(QStringLiteral("/dev/no-such-port"));
        SerialController::DeclareUnitPortForTesting(QString());
        makeWindow();
        // Stored a second time because building the window replaced the missing port with the
        // first one listed, as portList() shows. Without this the window would try some other
        // port.
        app()->SetPortName(QStringLiteral("/dev/no-such-port"));
        m_window->OnConnect();
        // Comparing the whole list of titles also proves that no second box came up.
        QCOMPARE(m_modals->titles(), QStringList{"Serial Port Error"});
        QVERIFY(m_modals->seen.first().text.startsWith(
            "An error was encountered in trying to open the serial port\nit is probably being used by another "
            "application ( "));
        QCOMPARE(m_window->CurrentWindowState(), 0);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect on disconnect off ports on"));
    }

    void connectAndDisconnect()
    {
        makeWindow();
        QVERIFY(connectUnit());
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect on ports off"));
        QVERIFY(action(*m_window, "actionChange_MMSI")->isEnabled());
        // Looked for in the history, since the status bar has moved on to "Status: Ready" by the
        // time connectUnit() returns.
        QVERIFY(m_statuses.contains(QStringLiteral("Connected to Serial Port: AIS Virtual COM Port ...")));

        // The time field 123519 is hours, minutes and seconds, so the view must show 12:35:19.
        QVERIFY(m_unit->sendSentence("$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
        QTRY_COMPARE(utcField()->text(), QStringLiteral("UTC  12:35:19"));

        m_window->OnDisconnect();
        QCOMPARE(m_window->CurrentWindowState(), 0);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect on disconnect off ports on"));
        QVERIFY(!action(*m_window, "actionChange_MMSI")->isEnabled());
        QCOMPARE(status(), QStringLiteral("Status: "));
        QVERIFY(m_modals->seen.isEmpty());
    }

    // However often the link has been opened, a link error reaches the
    // window once.
    void linkErrorsReachTheWindowOnce()
    {
        makeWindow();
        QVERIFY(connectUnit());
        m_window->OnDisconnect();
        QVERIFY(connectUnit());
        // Created after the second connect, so that the earlier OnDisconnect() cannot add to its
        // count.
        QSignalSpy closed(m_window.get(), &MainWindow::SerialClosed);
        m_unit->hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentWindowState(), 0, 10000);
        QCOMPARE(closed.count(), 1);
        // If every opening of the link hooked up its error handler once more, two connects would
        // give two boxes here.
        QCOMPARE(m_modals->titles().count(QStringLiteral("Error sending to the Serial Port")), 1);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect on disconnect off ports on"));
    }

    void replayOfATrafficLog()
    {
        const QString log = m_dir->filePath(QStringLiteral("traffic.log"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One comment line and one sentence are enough: the replay has to pass over the first, and
        // it reaches the end of the file soon after the second.
        file.write("# a log\r\n$GPRMC,081500,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7F\r\n");
        file.close();
        makeWindow();
        m_modals->chooseFile = log;
        QSignalSpy opened(m_window.get(), &MainWindow::AisOpened);
        m_window->OnOpen();
        // Checked without running the event loop, so the log has to be open, and the window in
        // state 5, by the time OnOpen() returns.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(m_window->CurrentWindowState(), 5);
        QCOMPARE(status(), QStringLiteral("Reading Log File ") + log + QStringLiteral(" ..."));
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect off ports off"));
        QCOMPARE(app()->OpenFilename(), log);
        // At its end the link closes and the window can connect again.
        QTRY_COMPARE_WITH_TIMEOUT(m_window->CurrentWindowState(), 0, 5000);
        QCOMPARE(status(), QStringLiteral("Ready"));
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect on disconnect off ports on"));
        QCOMPARE(m_modals->titles(), QStringList{"Open Log File"});
        // For a file box the answerer records the name filter as the text.
        QCOMPARE(m_modals->seen.first().text, QStringLiteral("Text Log Files (*.txt *.log)"));
    }

    // A log is replayed only instead of a unit: asked for while connected,
    // or while a log is being read, it is refused and the status says why.
    void logNotOpenedBesideALink()
    {
        const QString log = m_dir->filePath(QStringLiteral("traffic.log"));
        QFile file(log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        for (int i = 0; i < 200; ++i)
            file.write("$GPRMC,081500,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*7F\r\n");
        file.close();
        m_modals->chooseFile = log;
        makeWindow();
        QVERIFY(connectUnit());
        QSignalSpy opened(m_window.get(), &MainWindow::AisOpened);
        action(*m_window, "actionOpenLogFile")->trigger();
        QCOMPARE(status(), QStringLiteral("Status: The log file was not opened: disconnect from the AIS first."));
        QCOMPARE(m_modals->seen.size(), 0);
        QCOMPARE(opened.count(), 0);
        QCOMPARE(m_window->CurrentWindowState(), 1);

        m_window->OnDisconnect();
        action(*m_window, "actionOpenLogFile")->trigger();
        QCOMPARE(m_window->CurrentWindowState(), 5);
        QCOMPARE(opened.count(), 1);
        action(*m_window, "actionOpenLogFile")->trigger();
        QCOMPARE(status(), QStringLiteral("Status: The log file was not opened: a log file is being read already."));
        QCOMPARE(m_modals->titles(), QStringList{"Open Log File"});
        QCOMPARE(opened.count(), 1);
        QCOMPARE(m_window->CurrentWindowState(), 5);
    }

    void replayOfAMissingLog()
    {
        makeWindow();
        app()->SetOpenFilename(m_dir->filePath(QStringLiteral("gone.log")));
        // With true the controller opens the stored log file name instead of the port; the failure
        // must come back as false as well as in the box.
        QVERIFY(!m_window->OpenSerialController(true));
        QCOMPARE(m_modals->titles(), QStringList{"Log File Error"});
        QVERIFY(m_modals->seen.first().text.startsWith(
            "An error was encountered in trying to open the log file\nplease check that the file exists ( "));
        QCOMPARE(m_window->CurrentWindowState(), 0);
    }

    void recordingTheTrafficLog()
    {
        makeWindow();
        QAction *save = action(*m_window, "actionSaveLogFile");
        // Cancelled: nothing recorded, the entry unticked.
        save->trigger();
        QVERIFY(!save->isChecked());
        QCOMPARE(m_modals->titles(), QStringList{"Save Log To File"});

        const QString log = m_dir->filePath(QStringLiteral("saved.log"));
        m_modals->chooseFile = log;
        save->trigger();
        QVERIFY(save->isChecked());
        QCOMPARE(app()->SaveFilename(), log);
        QVERIFY(connectUnit());
        QVERIFY(m_unit->sendSentence("$GPRMC,101010,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"));
        // Waiting for the field makes sure the sentence has passed through the engine before
        // recording stops; otherwise the log could be closed without it.
        QTRY_COMPARE(utcField()->text(), QStringLiteral("UTC  10:10:10"));
        // The same entry switches recording off. The file is read only after this, so that the
        // "Stopped" line is in it.
        save->trigger();
        QVERIFY(!save->isChecked());
        QFile file(log);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(text.contains("# Quaymark2 Started log file at "));
        QVERIFY(text.contains("$GPRMC,101010,"));
        QVERIFY(text.contains("# Quaymark2 Stopped log file at "));

        // A log that cannot be created: the box, and recording stays off.
        m_modals->chooseFile = m_dir->filePath(QStringLiteral("no-such-dir/x.log"));
        save->trigger();
        QVERIFY(!save->isChecked());
        QVERIFY(m_modals->titles().contains(QStringLiteral("Error creating Log File")));
    }

    void aboutAndAlertOption()
    {
        // Set before the window is built, because the menu entry takes its tick from the stored
        // setting at that time. Triggering it then flips the tick and stores the new value.
        app()->SetAisBeep(true);
        makeWindow();
        QAction *beep = action(*m_window, "actionBeepOnAISTransmission");
        QVERIFY(beep->isChecked());
        beep->trigger();
        QVERIFY(!app()->AisBeep());

        action(*m_window, "actionAbout")->trigger();
        QCOMPARE(m_modals->seen.size(), 1);
        QCOMPARE(m_modals->seen.first().className, QStringLiteral("AboutDialog"));

        // There is no manual beside the program.
        action(*m_window, "actionHelp")->trigger();
        QCOMPARE(m_modals->titles().last(), QStringLiteral("Could not open the User Manual"));
        QVERIFY(m_modals->seen.last().text.startsWith(
            "Could not open the User Manual in a PDF Viewer, the PDF viewer "));
    }

    void exitClosesTheWindow()
    {
        makeWindow();
        QVERIFY(connectUnit());
        action(*m_window, "actionExit")->trigger();
        QVERIFY(!m_window->isVisible());
    }

    // "Change MMSI": cancelled, refused by the file check, and run to its end
    // with the closing notice refused; each time the window is connected
    // afterwards, and no read starts while the update runs.
    void changeMmsi()
    {
        QVERIFY(setDecryptKey(VendorFile::testKey()));
        makeWindow();
        auto *updater = m_window->findChild<cUpdateByFile *>();
        // The updater accepts a file by its tag. The first file below carries PCA9999999, which is
        // not in this list, and is refused; the second carries the first tag and goes through.
        updater->SetTags({VendorFile::testFirstTag(), VendorFile::testSecondTag()});
        int notices = 0;
        // Takes the place of the closing notice's own dialog: it counts the calls and answers as a
        // user who refuses.
        engine().SetUpdateNoticeRunner([&](mmsiChangeNotice &) {
            ++notices;
            return int(QDialog::Rejected);
        });
        QVERIFY(connectUnit());

        QAction *change = action(*m_window, "actionChange_MMSI");
        // No file has been chosen for the answerer yet, so the file box is cancelled and the
        // window must stay as it was.
        change->trigger();
        QCOMPARE(m_window->CurrentWindowState(), 1);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect on ports off"));

        const QString other = VendorFile::write(m_dir->path(), QStringLiteral("other.cfg"),
                                                VendorFile::text(QStringLiteral("PCA9999999"), {"mmsi|0|3|8|5|987|"}));
        m_modals->chooseFile = other;
        change->trigger();
        QCOMPARE(m_window->CurrentWindowState(), 1);
        QCOMPARE(notices, 0);
        // A timeout of 0 only searches what has already arrived, and -1 means not found: the
        // refused file has sent nothing to the unit.
        QCOMPARE(m_unit->waitForCommand(QStringLiteral("nvdeli \"mmsi\""), 0), -1);

        const QString good = VendorFile::write(m_dir->path(), QStringLiteral("good.cfg"),
                                               VendorFile::text(VendorFile::testFirstTag(), {"mmsi|0|3|8|5|987|"}));
        m_modals->chooseFile = good;
        // Created after connectUnit(), so the read made on connecting is not counted and any count
        // means a read during the update.
        QSignalSpy reads(m_window.get(), &MainWindow::DataCollection);
        int stateDuringUpdate = -1;
        // These start at values the checks below reject, so the test also fails if the handler
        // never runs.
        bool changeEnabledDuringUpdate = true;
        bool machineMoved = true;
        int writeState = -1;
        QObject::connect(m_unit.get(), &FakeUnit::lineReceived, m_window.get(), [&](const QByteArray &line) {
            // The unit receives this command in the middle of the update, which makes it the
            // moment to look at the window and to try to disturb it.
            if (line.contains("nvdeli")) {
                stateDuringUpdate = m_window->CurrentWindowState();
                changeEnabledDuringUpdate = change->isEnabled();
                // The anti-tamper view's and the configuration view's
                // requests for a read, and one for a write, come to nothing.
                m_window->OnRestartDataCollection();
                auto *configuration = m_window->findChild<ConfigurationTab *>();
                auto *machine = m_window->findChild<StateMachine *>();
                const int idle = machine->GetState();
                emit configuration->StartGet();
                emit configuration->StartSet();
                // A refused request must leave the state machine both in the state it was in and
                // without a pending wait.
                machineMoved = machine->GetState() != idle || machine->IsWaiting();
                writeState = m_window->CurrentWindowState();
            }
        });
        change->trigger();
        // The update runs on from the event loop after trigger() returns, and the closing notice
        // marks its end. The failure text gives the last box seen and the number of commands sent.
        QTRY_VERIFY2_WITH_TIMEOUT(notices == 1, qPrintable(m_modals->seen.last().text + " sent: " + QString::number(m_unit->commands().size())), 15000);
        QCOMPARE(stateDuringUpdate, 4);
        QVERIFY(!changeEnabledDuringUpdate);
        QCOMPARE(reads.count(), 0);
        QVERIFY(!machineMoved);
        QCOMPARE(writeState, 4);
        // Sent even though the notice was refused, and the window stays connected.
        QVERIFY(m_unit->waitForCommand(QStringLiteral("bootcmd 0"), 1000) >= 0);
        QCOMPARE(m_window->CurrentWindowState(), 1);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect on ports off"));
        QVERIFY(change->isEnabled());
    }

    // A network-file transfer has the port while the engine and the views
    // stay attached; the port comes back at the rate handed over.
    void transferHandOver_data()
    {
        QTest::addColumn<int>("unitBaud");
        QTest::addColumn<int>("index");
        // The first number is the line speed set on the fake unit, the second the matching
        // BaudRateType value that the window must hand over.
        QTest::newRow("at 38400") << 38400 << int(BAUD38400);
        QTest::newRow("at 9600") << 9600 << int(BAUD9600);
    }

    void transferHandOver()
    {
        QFETCH(int, unitBaud);
        QFETCH(int, index);
        m_unit->setBaudRate(unitBaud);
        m_unit->addFault(FakeUnit::Fault::BaudSilent);
        makeWindow();
        playTheNetworkFileView();
        QVERIFY(connectUnit());

        QSignalSpy launch(m_window.get(), &MainWindow::launchMorventFileTransfer);
        QSignalSpy aisOpened(m_window.get(), &MainWindow::AisOpened);
        QSignalSpy aisClosed(m_window.get(), &MainWindow::AisClosed);
        QSignalSpy serialClosed(m_window.get(), &MainWindow::SerialClosed);
        QSignalSpy retryGet(m_window.get(), &MainWindow::retryFileTransferGet);
        QSignalSpy retrySet(m_window.get(), &MainWindow::retryFileTransferSet);
        QString stateWhileLent;
        int windowStateWhileLent = -1;
        // The handler runs inside the emit, where the view would take over the port, so it catches
        // the window at the very moment of lending.
        QObject::connect(m_window.get(), &MainWindow::launchMorventFileTransfer, this, [&] {
            stateWhileLent = controls(*m_window);
            windowStateWhileLent = m_window->CurrentWindowState();
        });
        m_window->onStartMorventFileTransfer();
        QCOMPARE(launch.count(), 1);
        QCOMPARE(launch.first().at(0).toString(), m_unit->portPath());
        QCOMPARE(int(launch.first().at(1).value<BaudRateType>()), index);
        QCOMPARE(stateWhileLent, QStringLiteral("write off connect off disconnect off ports off"));
        QCOMPARE(windowStateWhileLent, 4);

        m_window->onEndMorventFileTransferGet(true);
        // The views must not notice the loan: one AisOpened, AisClosed or SerialClosed would make
        // them treat it as a new connection. The signals are summed since each count has to be 0.
        QCOMPARE(aisOpened.count() + aisClosed.count() + serialClosed.count(), 0);
        QCOMPARE(retryGet.count(), 1);
        QCOMPARE(retrySet.count(), 0);
        QCOMPARE(retryGet.first().first().toBool(), true);
        QTRY_COMPARE(m_unit->lineSpeed(), unitBaud);
        QCOMPARE(m_window->CurrentWindowState(), 1);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect on ports off"));
        // The engine still talks to the unit on the reopened port.
        const int from = m_unit->commands().size();
        engine().GetVin(false);
        // Searching from the commands counted before the request keeps a "vin" sent during
        // detection from passing for this one.
        QVERIFY(m_unit->waitForCommand(QStringLiteral("vin"), 5000, from) >= 0);
    }

    // The port cannot be had back: the box, the views told the link is
    // closed, no retry into a closed link, and the window can connect again.
    void transferPortLost()
    {
        makeWindow();
        playTheNetworkFileView();
        QVERIFY(connectUnit());
        QSignalSpy aisClosed(m_window.get(), &MainWindow::AisClosed);
        QSignalSpy retryGet(m_window.get(), &MainWindow::retryFileTransferGet);
        m_window->onStartMorventFileTransfer();
        // The unit goes away while the port is lent, so the fault comes to light only when the
        // window tries to open the port again.
        m_unit->hangUp();
        m_window->onEndMorventFileTransferGet(false);
        QCOMPARE(m_modals->titles(), QStringList{"Serial Port Error"});
        QCOMPARE(aisClosed.count(), 1);
        QCOMPARE(retryGet.count(), 0);
        QCOMPARE(m_window->CurrentWindowState(), 0);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect on disconnect off ports on"));
    }

    // An end without a start (the unit announced no file) finds the link
    // open; the result still reaches the state machine.
    void transferEndWithoutStart()
    {
        makeWindow();
        QVERIFY(connectUnit());
        QSignalSpy retrySet(m_window.get(), &MainWindow::retryFileTransferSet);
        QSignalSpy aisOpened(m_window.get(), &MainWindow::AisOpened);
        // The end of a send must go out as retryFileTransferSet, with its result unchanged, and
        // the link must not be opened a second time.
        m_window->onEndMorventFileTransferSend(true);
        QCOMPARE(retrySet.count(), 1);
        QCOMPARE(retrySet.first().first().toBool(), true);
        QCOMPARE(aisOpened.count(), 0);
        QCOMPARE(m_window->CurrentWindowState(), 1);
        QVERIFY(m_modals->seen.isEmpty());
    }

    // The voyage-data worker gets the port by a full disconnect; meanwhile
    // the port cannot be opened from the window; afterwards a full connect
    // with a new detection.
    void retrievalHandOver()
    {
        makeWindow();
        playTheVoyageDataView();
        QVERIFY(connectUnit());
        QSignalSpy launch(m_window.get(), &MainWindow::LaunchVdrRetrieval);
        QSignalSpy aisClosed(m_window.get(), &MainWindow::AisClosed);
        QSignalSpy serialClosed(m_window.get(), &MainWindow::SerialClosed);
        const int deepSleepsBefore = m_unit->waitForCommand(QStringLiteral("deepsleep"), 0);
        m_window->OnLaunchVdrRetrieval();
        // Unlike the network-file transfer, this loan tells the views that the link is closed, and
        // does so before OnLaunchVdrRetrieval() returns.
        QCOMPARE(aisClosed.count(), 1);
        QCOMPARE(serialClosed.count(), 1);
        QCOMPARE(launch.count(), 1);
        QCOMPARE(launch.first().at(0).toString(), m_unit->portPath());
        QCOMPARE(int(launch.first().at(1).value<BaudRateType>()), int(BAUD38400));
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect off ports off"));
        QVERIFY(!action(*m_window, "actionChange_MMSI")->isEnabled());
        QCOMPARE(deepSleepsBefore, -1);

        QSignalSpy detected(&engine(), &AisController::AISDeviceType);
        QSignalSpy aisOpened(m_window.get(), &MainWindow::AisOpened);
        m_window->OnEndVdrRetrieval();
        QCOMPARE(aisOpened.count(), 1);
        // The link was really closed, so the unit has to be detected again, and that happens only
        // once the event loop runs.
        QVERIFY(detected.wait(15000));
        QCOMPARE(m_window->CurrentWindowState(), 1);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect on ports off"));
        // Searches all commands since the unit was created, so it covers both lending the port and
        // taking it back.
        QCOMPARE(m_unit->waitForCommand(QStringLiteral("deepsleep"), 0), -1);
    }

    // "Deep Sleep on Disconnect" sends the unit to sleep on the user's
    // Disconnect and at the program's end, never when the port is lent.
    void deepSleep_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("sleeps");
        QTest::newRow("Disconnect") << "disconnect" << true;
        QTest::newRow("program's end") << "closing" << true;
        QTest::newRow("voyage-data retrieval") << "retrieval" << false;
        QTest::newRow("network-file transfer") << "transfer" << false;
    }

    void deepSleep()
    {
        QFETCH(QString, how);
        QFETCH(bool, sleeps);
        // Replaces the unit made by init(); its port is a new one and has to be declared and
        // stored again before the window is built.
        m_unit = FakeUnit::vossik(FakeUnitProfile::buildCodes());
        SerialController::DeclareUnitPortForTesting(m_unit->portPath());
        app()->SetPortName(m_unit->portPath());
        makeWindow();
        playTheNetworkFileView();
        playTheVoyageDataView();
        QVERIFY(connectUnit());
        auto *tick = m_window->findChild<QCheckBox *>(QStringLiteral("checkBoxDeepSleep"));
        QVERIFY(tick);
        tick->setChecked(true);

        const int from = m_unit->commands().size();
        if (how == QLatin1String("disconnect"))
            m_window->findChild<QPushButton *>(QStringLiteral("pushButtonDisconnect"))->click();
        else if (how == QLatin1String("closing"))
            m_window->OnClosing();
        else if (how == QLatin1String("retrieval"))
            m_window->OnLaunchVdrRetrieval();
        else
            m_window->onStartMorventFileTransfer();
        // The command is on the line before the port closes.
        const int sleep = m_unit->waitForCommand(QStringLiteral("deepsleep"), sleeps ? 5000 : 500, from);
        // Covers both kinds of row: a found command gives an index of 0 or more, a missing one
        // gives -1. Rows that expect no command wait only 500 ms, since that wait runs out in full
        // when the test passes.
        QCOMPARE(sleep >= 0, sleeps);
        if (sleeps)
            QVERIFY(m_unit->commands().at(sleep).accessOk);

        // A unit connected anew starts with the tick cleared.
        if (how == QLatin1String("retrieval"))
            m_window->OnEndVdrRetrieval();
        else if (how == QLatin1String("transfer"))
            m_window->onEndMorventFileTransferGet(false);
        else
            QVERIFY(connectUnit());
        QTRY_VERIFY(m_window->CurrentWindowState() == 1);
        // Left out for the transfer because its link is handed back without a new detection, so
        // the unit does not count as connected anew.
        if (how != QLatin1String("transfer"))
            QTRY_VERIFY(!tick->isChecked());
    }

    // Every view belongs to the window, in the row or not, and goes with it.
    void everyViewIsOwned()
    {
        makeWindow();
        const QStringList names = {"tabConfiguration", "tabGpsStatus", "tabOtherVessels", "tabVossikConfig",
                                   "tabDiagnostics", "tabSerialData", "tabWiFi", "tabAntiTamper", "tabVDR",
                                   "tabOrbicast", "tabWiFiMorvent", "tabVDRMorvent"};
        // A QPointer turns null when its widget is destroyed, which makes it possible to ask after
        // the views once the window is gone.
        QList<QPointer<QWidget>> views;
        for (const QString &name : names) {
            QWidget *view = m_window->findChild<QWidget *>(name);
            QVERIFY2(view, qPrintable(name));
            views << view;
        }
        auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // Twelve views exist but only five have a tab before a unit is connected; the others must
        // still belong to the window and must not show.
        QCOMPARE(tabs->count(), 5);
        QVERIFY(!views.at(names.indexOf("tabWiFi"))->isVisible());
        m_window.reset();
        for (int i = 0; i < views.size(); ++i)
            QVERIFY2(views.at(i).isNull(), qPrintable(names.at(i)));
    }

    // The window state follows the views' edited states: any invalid edit
    // stops the write, a valid one allows it.
    void editedStates()
    {
        makeWindow();
        QVERIFY(connectUnit());
        auto *configuration = m_window->findChild<ConfigurationTab *>();
        auto *orbicast = m_window->findChild<OrbicastTab *>();
        // The states are set directly and only one view emits, so the window has to consult both.
        // With 1 (valid edit) and 2 (invalid edit) it goes to state 3, with 1 and 0 to state 2,
        // and with 0 and 0 back to state 1.
        configuration->editedState = 1;
        orbicast->m_edited_state = 2;
        emit orbicast->SetEditedState();
        QCOMPARE(m_window->CurrentWindowState(), 3);
        QCOMPARE(controls(*m_window), QStringLiteral("write off connect off disconnect on ports off"));
        orbicast->m_edited_state = 0;
        emit orbicast->SetEditedState();
        QCOMPARE(m_window->CurrentWindowState(), 2);
        QCOMPARE(controls(*m_window), QStringLiteral("write on connect off disconnect on ports off"));
        QCOMPARE(status(), QStringLiteral("Status: Ready"));
        configuration->editedState = 0;
        emit configuration->SetEditedState();
        QCOMPARE(m_window->CurrentWindowState(), 1);
    }

    // A locked unit: its anti-tamper view comes to the front, enabled, and
    // polls the lock while it shows; no configuration read starts.
    void lockedUnit()
    {
        FakeUnitProfile profile = FakeUnitProfile::tarvel(FakeUnitProfile::buildCodes());
        // The features have to be set on the profile before the unit is created from it.
        QVERIFY(profile.setFeatures(0x02, QStringLiteral("LOCKED")));
        m_unit.reset(new FakeUnit(profile));
        SerialController::DeclareUnitPortForTesting(m_unit->portPath());
        app()->SetPortName(m_unit->portPath());
        makeWindow();
        QSignalSpy detected(&engine(), &AisController::AISDeviceType);
        // connectUnit() cannot be used here, because it waits for "Status: Ready", which a locked
        // unit must not reach.
        m_window->findChild<QPushButton *>(QStringLiteral("pushButtonConnect"))->click();
        QVERIFY(detected.wait(15000));
        auto *tabs = m_window->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        QCOMPARE(tabs->currentWidget()->objectName(), QStringLiteral("tabAntiTamper"));
        QTRY_VERIFY(m_window->findChild<QLineEdit *>(QStringLiteral("lineEdit_unlockPassword"))->isEnabled());
        const int from = m_unit->commands().size();
        QVERIFY(m_unit->waitForCommand(QStringLiteral("getatstate"), 5000, from) >= 0);
        // The inner call finds where the first poll is and the outer one searches from the next
        // position. If the first is command 12, the search starts at 13, so only a second poll
        // satisfies it.
        QVERIFY(m_unit->waitForCommand(QStringLiteral("getatstate"), 5000,
                                       m_unit->waitForCommand(QStringLiteral("getatstate"), 0, from) + 1) >= 0);
        // This query belongs to the configuration read, so its absence shows that no read was
        // started.
        QCOMPARE(m_unit->waitForLine("$U0AIQ,SSD", 0), -1);
        QVERIFY(!status().startsWith(QStringLiteral("Status: Ready")));
    }

    // One job at a time: no "Change MMSI" while the configuration is read.
    void noUpdateWhileReading()
    {
        makeWindow();
        QAction *change = action(*m_window, "actionChange_MMSI");
        // Starts as true, so the test fails if the query never reaches the unit and the handler
        // never sets it.
        bool enabledWhileReading = true;
        QObject::connect(m_unit.get(), &FakeUnit::lineReceived, m_window.get(), [&](const QByteArray &line) {
            if (line.startsWith("$U0AIQ,SSD"))
                enabledWhileReading = change->isEnabled();
        });
        QVERIFY(connectUnit());
        QVERIFY(m_unit->waitForLine("$U0AIQ,SSD", 0) >= 0);
        QVERIFY(!enabledWhileReading);
        QVERIFY(change->isEnabled());
    }

    // The data-log requests go to the unit as sub-sentences.
    void dataLogRequests()
    {
        makeWindow();
        QVERIFY(connectUnit());
        // Counts raw lines, not commands: these requests are sentences, and received() is the list
        // searched below.
        const int from = m_unit->received().size();
        m_window->onStartMorventVdrLogCreation(1700000000, 1700086400, 1);
        m_window->onSendVdrFtr(QStringLiteral("/log/Quaymark2.log"));
        m_window->onSendUserLoggingControl(true);
        m_window->onSendUserLoggingControl(false);
        QVERIFY(m_unit->waitForLine("$PDXV,EPV,C,10,", 5000, from) >= 0);
        QStringList lines;
        // The macro evaluates the lambda again on every try, so the list is cleared first;
        // otherwise lines found earlier would be counted twice. Reading stops once all four
        // requests have arrived.
        QTRY_VERIFY([&] {
            lines.clear();
            for (int i = from; i < m_unit->received().size(); ++i) {
                const QByteArray line = m_unit->received().at(i);
                // Other traffic is skipped, and everything from the "*" on is cut off, so that the
                // last field can be checked with endsWith().
                if (line.startsWith("$PDXV,VDQ,") || line.startsWith("$PDXV,FTR,") || line.startsWith("$PDXV,EPV,C,"))
                    lines << QString::fromLatin1(line.left(line.indexOf('*')));
            }
            return lines.size() >= 4;
        }());
        QVERIFY2(lines.at(0).startsWith("$PDXV,VDQ,"), qPrintable(lines.join(" | ")));
        QVERIFY2(lines.at(1).startsWith("$PDXV,FTR,"), qPrintable(lines.join(" | ")));
        // The last field carries the switch: 1 for logging on, 0 for logging off. The fixed
        // positions also check that the requests arrive in the order they were made.
        QVERIFY2(lines.at(2).startsWith("$PDXV,EPV,C,10,") && lines.at(2).endsWith(",1"), qPrintable(lines.join(" | ")));
        QVERIFY2(lines.at(3).startsWith("$PDXV,EPV,C,10,") && lines.at(3).endsWith(",0"), qPrintable(lines.join(" | ")));
    }
};

int main(int argc, char *argv[])
{
    // Has to exist before any widget is created, and must be the program's own class, because
    // app() hands out this instance.
    Quaymark2Application application(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow.moc"
