// windowdriver: starts the program through its own entry, in a settings store
// of its own, connects it to a fake unit and drives it as a user would.
//
//   windowdriver shots DIR      a PNG of the window on each view, into DIR
//   windowdriver timing [RUNS]  start to shown window, Connect to "Ready"
//   windowdriver load SECONDS [BAUD]
//                               CPU of the program while connected to a unit
//                               that fills its line (a fakeunit process)
//   windowdriver rss SECONDS VIEW [BAUD]
//                               the program's resident memory and CPU every
//                               30 seconds on one view (its object name, such
//                               as tabSerialData), the unit filling its line
//
// Prints one line per result. Runs on any platform plugin (offscreen, or a
// display such as xvfb-run's).

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>

#include "AisController.h"
#include "FakeUnitKit.h"
#include "FccWarnDialog.h"
#include "MainWindow.h"
#include "ModalAnswerer.h"
#include "ProgramEntry.h"
#include "Quaymark2Application.h"
#include "SerialController.h"

namespace {

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void say(const QString &line)
{
    out() << line << '\n';
    out().flush();
}

// The unit's end of the line: one in this process, or a fakeunit process.
struct Unit
{
    std::unique_ptr<FakeUnitKit> kit;
    std::unique_ptr<QProcess> process;
    QString port;
};

std::unique_ptr<Unit> unitInProcess(const FakeUnitProfile &profile, int stations)
{
    auto unit = std::make_unique<Unit>();
    unit->kit.reset(new FakeUnitKit(profile, stations));
    unit->port = unit->kit->unit.portPath();
    return unit;
}

std::unique_ptr<Unit> unitProcess(const QStringList &arguments)
{
    auto unit = std::make_unique<Unit>();
    unit->process.reset(new QProcess);
    unit->process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    unit->process->start(QCoreApplication::applicationDirPath() + QStringLiteral("/fakeunit"), arguments);
    if (!unit->process->waitForStarted(5000))
        return nullptr;
    if (!QTest::qWaitFor([&] { return unit->process->canReadLine(); }, 10000))
        return nullptr;
    unit->port = QString::fromLatin1(unit->process->readLine()).trimmed();
    return unit->port.isEmpty() ? nullptr : std::move(unit);
}

QString statusOf(MainWindow &window)
{
    return window.findChild<QLabel *>(QStringLiteral("labelStatusText"))->text();
}

// Picks the unit's port in the list and connects; true once the read of the
// configuration has ended with "Ready".
bool connectTo(MainWindow &window, const Unit &unit, int timeoutMs, qint64 *detectedMs = nullptr,
               qint64 *readyMs = nullptr)
{
    SerialController::DeclareUnitPortForTesting(unit.port);
    window.OnSerialDropdown();
    auto *ports = window.findChild<QComboBox *>(QStringLiteral("comboBoxSerialPort"));
    ports->setCurrentIndex(ports->findData(unit.port));

    auto *engine = window.findChild<AisController *>();
    bool detected = false;
    QElapsedTimer clock;
    QMetaObject::Connection c = QObject::connect(engine, &AisController::AISDeviceType, &window, [&] {
        if (!detected && detectedMs)
            *detectedMs = clock.elapsed();
        detected = true;
    });
    // An event loop of its own, ended by the status bar: a polling wait
    // would add its own pauses to every exchange with the unit.
    QEventLoop loop;
    bool ready = false;
    QMetaObject::Connection s = QObject::connect(&window, &MainWindow::StatusShown, &loop,
                                                 [&](const QString &text) {
        if (detected && text.startsWith(QStringLiteral("Status: Ready"))) {
            ready = true;
            if (readyMs)
                *readyMs = clock.elapsed();
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    clock.start();
    window.findChild<QPushButton *>(QStringLiteral("pushButtonConnect"))->click();
    if (!ready)
        loop.exec();
    QObject::disconnect(c);
    QObject::disconnect(s);
    return ready;
}

void disconnectFrom(MainWindow &window)
{
    window.findChild<QPushButton *>(QStringLiteral("pushButtonDisconnect"))->click();
    SerialController::DeclareUnitPortForTesting(QString());
}

// ---- shots -----------------------------------------------------------------------

int shots(MainWindow &window, const QString &dirPath)
{
    QDir dir;
    if (!dir.mkpath(dirPath)) {
        say(QStringLiteral("cannot make %1").arg(dirPath));
        return 1;
    }
    struct Case
    {
        const char *name;
        FakeUnitProfile profile;
        int features;
    };
    const FakeUnitProfile::Codes codes = FakeUnitProfile::buildCodes();
    const Case cases[] = {
        {"tarvel", FakeUnitProfile::tarvel(codes), 0x7F},
        {"vossik", FakeUnitProfile::vossik(codes), 0},
    };
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    int failures = 0;
    int picture = 0;
    for (const Case &c : cases) {
        FakeUnitProfile profile = c.profile;
        if (c.features)
            profile.setFeatures(c.features);
        auto unit = unitInProcess(profile, 40);
        if (!connectTo(window, *unit, 90000)) {
            say(QStringLiteral("%1: no \"Ready\" (%2)").arg(QLatin1String(c.name), statusOf(window)));
            ++failures;
        }
        for (int i = 0; i < tabs->count(); ++i) {
            tabs->setCurrentIndex(i);
            // Time for the view's polls and the unit's next fix to come in.
            QTest::qWait(2500);
            const QString file = QStringLiteral("%1/%2-%3-%4.png")
                                     .arg(dirPath)
                                     .arg(++picture, 2, 10, QLatin1Char('0'))
                                     .arg(QLatin1String(c.name), tabs->widget(i)->objectName());
            if (!window.grab().save(file)) {
                say(QStringLiteral("cannot write %1").arg(file));
                ++failures;
                continue;
            }
            say(QStringLiteral("%1 %2x%3 %4")
                    .arg(file)
                    .arg(window.width())
                    .arg(window.height())
                    .arg(tabs->widget(i)->objectName()));
        }
        disconnectFrom(window);
    }
    return failures ? 1 : 0;
}

// ---- timing ----------------------------------------------------------------------

int timing(MainWindow &window, int runs)
{
    const FakeUnitProfile::Codes codes = FakeUnitProfile::buildCodes();
    for (int run = 0; run < runs; ++run) {
        // A unit that answers and nothing more: the exchange itself is timed.
        auto unit = unitInProcess(FakeUnitProfile::tarvel(codes), 0);
        qint64 detected = -1;
        qint64 ready = -1;
        const bool ok = connectTo(window, *unit, 90000, &detected, &ready);
        // What went over the line meanwhile, and what it takes at 38400 baud
        // (ten bits a character) on a real line.
        qint64 toUnit = 0;
        for (const QByteArray &line : unit->kit->unit.received())
            toUnit += line.size();
        qint64 fromUnit = 0;
        for (const QByteArray &bytes : unit->kit->unit.sent())
            fromUnit += bytes.size();
        say(QStringLiteral("connect-to-detected %1 ms, connect-to-ready %2 ms%3; %4 lines to the unit, %5 bytes "
                           "to and %6 bytes from it, %7 ms of line time at 38400 baud")
                .arg(detected)
                .arg(ready)
                .arg(ok ? QString() : QStringLiteral(" (no Ready: ") + statusOf(window) + QLatin1Char(')'))
                .arg(unit->kit->unit.received().size())
                .arg(toUnit)
                .arg(fromUnit)
                .arg((toUnit + fromUnit) * 10 * 1000 / 38400));
        disconnectFrom(window);
    }
    return 0;
}

// ---- load ------------------------------------------------------------------------

// Runs the event loop as the program does, without a polling wait's pauses.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The program's resident memory in kB, as the kernel counts it.
qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// A fakeunit process with 3000 stations filling its line at `baud`, and the
// program connected to it; null after saying why not.
std::unique_ptr<Unit> fullLine(MainWindow &window, int baud)
{
    QStringList arguments = {QStringLiteral("--traffic"), QStringLiteral("3000"), QStringLiteral("--full-rate"),
                             QStringLiteral("--baud"), QString::number(baud)};
    if (baud != 38400)
        arguments << QStringLiteral("--fault") << QStringLiteral("baud-silent");
    auto unit = unitProcess(arguments);
    if (!unit) {
        say(QStringLiteral("cannot start fakeunit"));
        return nullptr;
    }
    if (!connectTo(window, *unit, 120000)) {
        say(QStringLiteral("no \"Ready\" (%1)").arg(statusOf(window)));
        return nullptr;
    }
    return unit;
}

void endFullLine(MainWindow &window, Unit &unit)
{
    disconnectFrom(window);
    unit.process->terminate();
    unit.process->waitForFinished(5000);
}

// The answerer of modal boxes looks for them a hundred times a second, which
// would count as the program's own load; while measuring, once a second does.
void answerModalsSlowly(MainWindow &window, bool slowly)
{
    if (auto *modals = window.findChild<ModalAnswerer *>()) {
        if (auto *poll = modals->findChild<QTimer *>())
            poll->setInterval(slowly ? 1000 : 10);
    }
}

int load(MainWindow &window, int seconds, int baud)
{
    auto unit = fullLine(window, baud);
    if (!unit)
        return 1;
    answerModalsSlowly(window, true);
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    // What the program takes from the line, to show the line is full.
    qint64 received = 0;
    QObject::connect(window.findChild<SerialController *>(), &SerialController::Received, &window,
                     [&received](const QString &line) { received += line.size(); });
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        runFor(1000);
        const double cpu0 = cpuSeconds();
        const qint64 received0 = received;
        QElapsedTimer wall;
        wall.start();
        runFor(seconds * 1000);
        const double elapsed = wall.elapsed() / 1000.0;
        const double cpu = cpuSeconds() - cpu0;
        say(QStringLiteral("%1 baud, view %2: CPU %3 % of one core, %4 bytes/s from the unit")
                .arg(baud)
                .arg(tabs->widget(i)->objectName())
                .arg(100.0 * cpu / elapsed, 0, 'f', 1)
                .arg(qRound((received - received0) / elapsed)));
    }
    answerModalsSlowly(window, false);
    endFullLine(window, *unit);
    return 0;
}

int rss(MainWindow &window, int seconds, const QString &view, int baud)
{
    auto unit = fullLine(window, baud);
    if (!unit)
        return 1;
    auto *tabs = window.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    QWidget *page = tabs->findChild<QWidget *>(view);
    if (!page || tabs->indexOf(page) < 0) {
        say(QStringLiteral("no view %1").arg(view));
        endFullLine(window, *unit);
        return 1;
    }
    tabs->setCurrentWidget(page);
    answerModalsSlowly(window, true);
    const int sampleMs = 30000;
    QElapsedTimer wall;
    wall.start();
    const qint64 first = residentKb();
    qint64 highest = first;
    qint64 last = first;
    double cpu0 = cpuSeconds();
    qint64 wall0 = 0;
    say(QStringLiteral("%1 baud, view %2: 0 s RSS %3 kB").arg(baud).arg(view).arg(first));
    for (qint64 done = 0; done < seconds * 1000LL;) {
        const int step = int(qMin<qint64>(sampleMs, seconds * 1000LL - done));
        runFor(step);
        done += step;
        last = residentKb();
        highest = qMax(highest, last);
        const double cpu = cpuSeconds();
        const qint64 now = wall.elapsed();
        say(QStringLiteral("%1 baud, view %2: %3 s RSS %4 kB, CPU %5 % of one core")
                .arg(baud)
                .arg(view)
                .arg(done / 1000)
                .arg(last)
                .arg(100.0 * (cpu - cpu0) * 1000.0 / qMax<qint64>(1, now - wall0), 0, 'f', 1));
        cpu0 = cpu;
        wall0 = now;
    }
    say(QStringLiteral("%1 baud, view %2: RSS first %3 kB, highest %4 kB, last %5 kB over %6 s")
            .arg(baud)
            .arg(view)
            .arg(first)
            .arg(highest)
            .arg(last)
            .arg(wall.elapsed() / 1000));
    answerModalsSlowly(window, false);
    endFullLine(window, *unit);
    return 0;
}

// Runs `work` once the program's own event loop runs, so exiting ends the
// program. The FCC warning runs its loop before that one, at the same level:
// until its dialog is gone, a timer may still fire in the warning's loop.
void onceInTheProgramsLoop(QObject *context, const std::function<void()> &work)
{
    QTimer::singleShot(20, context, [context, work] {
        if (QThread::currentThread()->loopLevel() > 1 || QApplication::activeModalWidget()
            || context->findChild<FccWarnDialog *>())
            onceInTheProgramsLoop(context, work);
        else
            work();
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QElapsedTimer sinceStart;
    sinceStart.start();

    // A settings store of its own: the user's is never touched.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const QString mode = arguments.value(0);
    if (mode != QLatin1String("shots") && mode != QLatin1String("timing") && mode != QLatin1String("load")
        && mode != QLatin1String("rss")) {
        std::fprintf(stderr, "usage: windowdriver shots DIR | timing [RUNS] | load SECONDS [BAUD] | "
                             "rss SECONDS VIEW [BAUD]\n");
        return 2;
    }

    int result = 0;
    int programArgc = 1;
    char *programArgv[] = {argv[0], nullptr};
    const int exitCode = ProgramEntry(programArgc, programArgv, [&](MainWindow &window) {
        // The wall clock too, so a caller can add the time to load the program.
        say(QStringLiteral("start-to-shown %1 ms (clock %2 ms)")
                .arg(sinceStart.elapsed())
                .arg(QDateTime::currentMSecsSinceEpoch()));
        auto *modals = new ModalAnswerer(&window);
        modals->answer = [](QWidget *modal) {
            return ModalAnswerer::clickButton(modal, QStringLiteral("Accept"));
        };
        onceInTheProgramsLoop(&window, [&window, &result, mode, arguments, &sinceStart] {
            say(QStringLiteral("start-to-event-loop %1 ms").arg(sinceStart.elapsed()));
            if (mode == QLatin1String("shots"))
                result = shots(window, arguments.value(1, QStringLiteral("screenshots")));
            else if (mode == QLatin1String("timing"))
                result = timing(window, arguments.value(1, QStringLiteral("3")).toInt());
            else if (mode == QLatin1String("load"))
                result = load(window, arguments.value(1, QStringLiteral("10")).toInt(),
                              arguments.value(2, QStringLiteral("38400")).toInt());
            else
                result = rss(window, arguments.value(1, QStringLiteral("600")).toInt(), arguments.value(2),
                             arguments.value(3, QStringLiteral("115200")).toInt());
            QCoreApplication::exit(0);
        });
    });
    return exitCode ? exitCode : result;
}
