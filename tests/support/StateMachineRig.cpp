#include "StateMachineRig.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "BaudRate.h"
#include "FakeUnitNmea.h"
#include "MonotonicClock.h"
#include "Quaymark2Application.h"

namespace {
// The detection's pace: quick, so a test spends little time on it.
constexpr int kTickMs = 50;

// Strips line ends of either kind and number, so "get w\r\n" becomes "get w". A line that held
// nothing else comes back empty, which is how requestName() and lines() recognise a blank one.
QByteArray withoutLineEnd(QByteArray line)
{
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return line;
}
}  // namespace

StateMachineRig::StateMachineRig(std::unique_ptr<FakeUnit> unit, QWidget* window)
    : m_unit(std::move(unit))
{
    // Both work on the unit, so they are declared after m_unit and therefore destroyed before it.
    m_memory.reset(new FakeUnitMemory(*m_unit));
    m_files.reset(new FakeUnitFiles(*m_unit));

    const FakeUnitProfile::Codes codes = FakeUnitProfile::testCodes();
    m_engine.SetAccessCodes({codes.access.value(1), codes.access.value(2), codes.access.value(3)});
    m_engine.SetOlvanePhrases({codes.accessPhrase, codes.testModePhrase});
    m_engine.SetResultTimerIntervals(kTickMs, kTickMs);
    m_engine.SetInformationBox([](const QString&) {});
    m_engine.SetCommandModePauseMs(0);

    m_configuration.reset(new ConfigurationTab);
    m_vossik.reset(new VossikConfigTab);
    m_wifi.reset(new WiFiTab);
    m_wifiMorvent.reset(new WiFiTabMorvent);
    m_vdrMorvent.reset(new VdrTabMorvent);
    m_antiTamper.reset(new AntiTamperTab);
    m_collectVdr.reset(new CollectVdrLauncherTab);
    m_orbicast.reset(new OrbicastTab);
    // The machine gets plain pointers to views that the rig owns, so it has to be deleted before
    // them. The destructor does that in its body, ahead of the members' own destruction. `window`
    // may delete the machine earlier, which is why m_machine is a QPointer.
    m_machine = new StateMachine(m_configuration.get(), m_vossik.get(), m_wifi.get(), m_wifiMorvent.get(),
                                 m_vdrMorvent.get(), m_antiTamper.get(), m_collectVdr.get(), m_orbicast.get(),
                                 window);
    StateMachine::Waits waits;
    waits.afterWriteMs = 5;
    waits.afterStationWriteMs = 10;
    waits.afterAccessPointWriteMs = 15;
    waits.afterModuleSwitchOnMs = 5;
    waits.afterModuleResetMs = 5;
    waits.beforeResetMs = 5;
    m_machine->SetWaits(waits);

    // The machine is also the context object of these connections, so they end with it and the
    // lambdas do not outlive what they listen to. A red status goes into both lists, and every
    // status into the common event list as well.
    QObject::connect(m_machine, &StateMachine::SetStatusMessage, m_machine, [this](const QString& text, const QColor& c) {
        m_statuses << text;
        if (c == QColor(Qt::red))
            m_redStatuses << text;
        record(QStringLiteral("status ") + text);
    });
    QObject::connect(m_machine, &StateMachine::IsReadyChange, m_machine, [this](bool on) {
        m_ready << on;
        record(on ? QStringLiteral("ready true") : QStringLiteral("ready false"));
    });
    QObject::connect(m_machine, &StateMachine::IsReadyChangeWiFi, m_machine, [this](bool on) {
        m_readyWiFi << on;
        record(on ? QStringLiteral("wifi ready true") : QStringLiteral("wifi ready false"));
    });
    QObject::connect(m_machine, &StateMachine::SaveCompleted, m_machine, [this] {
        ++m_saveCompleted;
        record(QStringLiteral("saved"));
    });
    QObject::connect(m_machine, &StateMachine::SaveFailed, m_machine, [this] {
        ++m_saveFailed;
        record(QStringLiteral("save failed"));
    });

    // The main window's hand-over of its port to the network-file tab: the
    // link closes without telling the views, the tab takes the port, and
    // afterwards the link opens again and the result goes to the machine.
    WiFiTabMorvent* tab = m_wifiMorvent.get();
    // The connection is queued, so the link is closed from the event loop, after the code that
    // emitted the signal has returned. The engine is not told of the close: it stays attached to
    // m_link, which opens again later.
    QObject::connect(tab, &WiFiTabMorvent::startMorventFileTransfer, m_machine, [this, tab] {
        ++m_handOvers;
        m_link.Close();
        tab->onMorventFileTransferStartReceived(m_unit->portPath(), BAUD38400);
    }, Qt::QueuedConnection);
    // Does nothing when the link is already open. Both end handlers call it before they tell the
    // machine, so the machine goes on with the port back in the link's hands.
    auto reopen = [this] {
        if (!m_link.IsOpen())
            m_link.Open(m_unit->portPath(), SerialController::BAUD38400);
    };
    QObject::connect(tab, &WiFiTabMorvent::endMorventFileTransferReceive, m_machine, [this, reopen](bool retry) {
        reopen();
        m_machine->stateOnMorventFileTransferCompleteGet(retry);
    });
    QObject::connect(tab, &WiFiTabMorvent::endMorventFileTransferSend, m_machine, [this, reopen](bool retry) {
        reopen();
        m_machine->stateOnMorventFileTransferCompleteSet(retry);
    });
}

// Disconnects first, while the views and the machine still exist to be told. The test clock, the
// declared unit port and the application's port name are shared beyond this object, so they are
// reset here lest they carry over into the next test.
StateMachineRig::~StateMachineRig()
{
    disconnectUnit();
    MonotonicClock::ClearTestTime();
    SerialController::DeclareUnitPortForTesting(QString());
    if (Quaymark2Application* app = Quaymark2Application::instance())
        app->SetPortName(QString());
    // Unless the window has taken it with it already.
    delete m_machine.data();
}

bool StateMachineRig::connectUnit(bool usbPort, int timeoutMs)
{
    QSignalSpy reports(&m_engine, &AisController::AISDeviceType);
    if (!openUnit(usbPort))
        return false;
    if (!QTest::qWaitFor([&] { return !reports.isEmpty(); }, timeoutMs))
        return false;
    m_kind = reports.first().at(0).toInt();
    m_features = reports.first().at(1).toInt();
    // From here on requests expire only when the test says so.
    MonotonicClock::SetTestTime(MonotonicClock::NowMs());
    // The detection's last answers are in; what follows is the test's.
    QTest::qWait(2 * kTickMs);
    clearRequests();
    clearRecords();
    return true;
}

bool StateMachineRig::openUnit(bool usbPort)
{
    if (!m_unit || !m_unit->isOpen())
        return false;
    const QString port = m_unit->portPath();
    SerialController::DeclareUnitPortForTesting(usbPort ? port : QString());
    if (Quaymark2Application* app = Quaymark2Application::instance())
        app->SetPortName(port);

    if (!m_link.Open(port, SerialController::BAUD38400))
        return false;
    // As the main window emits SerialOpened and then AisOpened: the engine
    // attaches, then the views connect, then the machine.
    m_engine.OnSerialOpened(&m_link);
    m_configuration->OnAisOpened(&m_engine);
    m_vossik->OnAisOpened(&m_engine);
    m_wifi->OnAisOpened(&m_engine);
    m_wifiMorvent->OnAisOpened(&m_engine);
    m_vdrMorvent->OnAisOpened(&m_engine);
    m_antiTamper->OnAisOpened(&m_engine);
    m_collectVdr->OnAisOpened(&m_engine);
    m_orbicast->OnAisOpened(&m_engine);
    m_machine->StateOnAisOpened(&m_engine);
    m_connected = true;
    return true;
}

// Tells the views and the machine before the engine loses its link, and closes the port last. A
// second call returns at once, so a test may disconnect by itself before the destructor does. The
// machine may already be gone with its window.
void StateMachineRig::disconnectUnit()
{
    if (!m_connected)
        return;
    m_connected = false;
    m_configuration->OnAisClosed(&m_engine);
    m_vossik->OnAisClosed(&m_engine);
    m_wifi->OnAisClosed(&m_engine);
    m_wifiMorvent->OnAisClosed(&m_engine);
    m_vdrMorvent->OnAisClosed(&m_engine);
    m_antiTamper->OnAisClosed(&m_engine);
    m_collectVdr->OnAisClosed(&m_engine);
    m_orbicast->OnAisClosed(&m_engine);
    if (m_machine)
        m_machine->StateOnAisClosed(&m_engine);
    m_engine.OnSerialClosed(&m_link);
    m_link.Close();
}

// Tries the sentence form first and treats whatever does not split as a plain command. A blank
// line gives an empty name, which requests() leaves out.
QString StateMachineRig::requestName(const QByteArray& line)
{
    const QByteArray bare = withoutLineEnd(line);
    if (bare.isEmpty())
        return QString();
    QByteArray text;
    bool checksumOk = false;
    if (FakeUnitNmea::split(line, &text, &checksumOk)) {
        const QList<QByteArray> f = text.split(',');
        // A shell command wrapped in a sentence is named by the command in its sixth field:
        // "$PDXV,0,a,b,c,appver,d" gives "appver". With another number of fields it falls through
        // and is named "$PDXV,0".
        if (text.startsWith("$PDXV,0,") && f.size() == 7) {
            const QString command = FakeUnitNmea::unescape(QString::fromLatin1(f.at(5)));
            return command.startsWith(QLatin1String("nvget")) ? command : command.section(QLatin1Char(' '), 0, 0);
        }
        const QString address = QString::fromLatin1(f.first());
        static const QStringList withField{"$U0AIQ", "$DUAIQ", "$EIEPV", "$AIEPV", "$PDXV", "$PEHX"};
        if (withField.contains(address) && f.size() > 1)
            return address + QLatin1Char(',') + QString::fromLatin1(f.at(1));
        return address;
    }
    const QString command = QString::fromLatin1(bare);
    // Keeps three words, so "set wlan join 1" gives "set wlan join" and the value does not matter
    // to a comparison.
    if (command.startsWith(QLatin1String("set ")))
        return command.section(QLatin1Char(' '), 0, 2);
    if (command.startsWith(QLatin1String("get ")))
        return command.section(QLatin1Char(' '), 0, 1);
    return command.section(QLatin1Char(' '), 0, 0);
}

QStringList StateMachineRig::requests() const
{
    QStringList names;
    const QList<QByteArray> received = m_unit->received();
    for (int i = m_receivedFrom; i < received.size(); ++i) {
        const QString name = requestName(received.at(i));
        if (!name.isEmpty())
            names << name;
    }
    return names;
}

QStringList StateMachineRig::lines() const
{
    QStringList out;
    const QList<QByteArray> received = m_unit->received();
    for (int i = m_receivedFrom; i < received.size(); ++i) {
        const QByteArray bare = withoutLineEnd(received.at(i));
        if (!bare.isEmpty())
            out << QString::fromLatin1(bare);
    }
    return out;
}

// Only moves the mark to the end of the unit's list; the unit keeps the older lines.
void StateMachineRig::clearRequests()
{
    m_receivedFrom = m_unit->received().size();
}

void StateMachineRig::clearRecords()
{
    m_statuses.clear();
    m_redStatuses.clear();
    m_ready.clear();
    m_readyWiFi.clear();
    m_saveCompleted = 0;
    m_saveFailed = 0;
    m_events.clear();
}

// Counts from the last clearRequests(), not from this call, so requests already sent satisfy it at
// once. More than `count` is accepted too.
bool StateMachineRig::waitForRequest(const QString& name, int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return requests().count(name) >= count; }, timeoutMs);
}

bool StateMachineRig::waitForStatus(const QString& text, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_statuses.contains(text); }, timeoutMs);
}

bool StateMachineRig::waitForStatusCount(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_statuses.size() >= count; }, timeoutMs);
}

// Calling the handler directly applies the new time at once, without waiting for the timer's next
// tick.
void StateMachineRig::expire(int ms)
{
    MonotonicClock::AdvanceTestTime(ms);
    m_engine.OnResultTimeout();
}

// The state alone is not enough, since a wait may still be running in one of the resting states.
// Failed counts as rest too, so true does not mean success. If the machine has not left its
// resting state yet, this returns immediately.
bool StateMachineRig::waitUntilIdle(int timeoutMs)
{
    return QTest::qWaitFor([&] {
        const int s = m_machine->GetState();
        return (s == StateMachine::Idle || s == StateMachine::Done || s == StateMachine::Failed)
            && !m_machine->IsWaiting();
    }, timeoutMs);
}
