// fakeunit: serves a simulated unit on a pseudo-terminal so that a person can
// point the program at it.
//
//   fakeunit [--profile NAME] [--features BITS] [--lock STATE] [--password TEXT] [--traffic STATIONS]
//            [--full-rate] [--fault NAME[:PARAM][@COMMAND]]... [--baud BPS]
//            [--codes FILE] [--verbose]
//
// Prints the path of the terminal to open and serves until interrupted. The
// unit takes the access codes and phrases the program was built with, so the
// program can be pointed at it; --codes gives others.

#include "FakeUnit.h"
#include "FakeUnitKit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler writes to end 1 and the notifier in main watches end 0. They are at file
// scope because a handler gets no context pointer.
int g_signalPipe[2] = {-1, -1};

// Ends the program by way of the event loop: write may be called from a signal handler, while
// quitting a Qt loop there is not allowed. The byte wakes the notifier in main, which quits in
// normal code.
void onSignal(int)
{
    const char c = 1;
    const ssize_t ignored = ::write(g_signalPipe[1], &c, 1);
    (void)ignored;
}

// NAME[:PARAM][@COMMAND]
bool parseFault(const QString &text, FakeUnit::FaultSpec *fault)
{
    // The command is cut off first, so a colon inside it is not taken for the parameter's:
    // "x:5@a:b" gives the match "a:b", the parameter 5 and the name "x".
    QString rest = text;
    const int at = rest.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        fault->match = rest.mid(at + 1);
        rest.truncate(at);
    }
    const int colon = rest.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        fault->param = rest.mid(colon + 1).toInt(&ok);
        // A colon with no number after it, as in "x:", fails the whole fault. The match may be
        // filled in by then, so the caller must drop the fault when this returns false.
        if (!ok)
            return false;
        rest.truncate(colon);
    }
    return FakeUnit::faultFromName(rest, &fault->fault);
}

// One code a line, for the access levels 0 to 3, then the test-mode phrase
// and the Olvane access phrase.
// Read from a file rather than the command line, where every user of the
// machine could see them.
bool readCodes(const QString &path, FakeUnitProfile::Codes *codes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Lines count by position and an empty one counts too, so a value cannot be left out by
    // skipping its line.
    QStringList lines;
    while (!file.atEnd())
        lines << QString::fromLatin1(file.readLine()).trimmed();
    // Nothing in codes has changed up to here, so a file that is too short leaves them as they
    // were. Lines five and six are optional: without them the phrases that the caller put in codes
    // stay.
    if (lines.size() < 4)
        return false;
    codes->access = lines.mid(0, 4);
    if (lines.size() > 4)
        codes->testModePhrase = lines.at(4);
    if (lines.size() > 5)
        codes->accessPhrase = lines.at(5);
    return true;
}

// A command sentence's access code and the phrase of an Olvane access or
// test-mode sentence are not shown on the console.
QByteArray masked(const QByteArray &line)
{
    // Index of the field to hide after a split at the commas, with the sentence name as field 0.
    // In "$PDXV,0,x,code" the code is field 3; in "$PEHX,012,a,b,phrase*5A" the phrase is field 4
    // and comes out as "*****5A", four stars and then the checksum with its own star.
    int secretField = -1;
    if (line.startsWith("$PDXV,0,"))
        secretField = 3;
    else if (line.startsWith("$PEHX,012,") || line.startsWith("$PDXV,012,") || line.startsWith("$PEHX,007,"))
        secretField = 4;
    if (secretField < 0)
        return line;
    QList<QByteArray> fields = line.split(',');
    // A sentence with fewer fields is joined again just as it came.
    if (fields.size() > secretField) {
        // The phrase is the last field: its checksum stays.
        const int star = fields[secretField].indexOf('*');
        fields[secretField] = "****" + (star >= 0 ? fields[secretField].mid(star) : QByteArray());
    }
    return fields.join(',');
}

// Keeps one message on one console line: CR and LF are dropped, and other bytes outside 0x20 to
// 0x7E become two hex digits, so 0x07 shows as \x07 and 0xB5 as \xb5.
QByteArray printable(const QByteArray &bytes)
{
    QByteArray out;
    for (const char c : bytes) {
        // Where char is signed, 0xB5 would be negative and count as a control character with the
        // wrong number; unsigned it is 181.
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r' || c == '\n')
            continue;
        if (u < 0x20 || u >= 0x7F)
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fakeunit"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves a simulated unit on a pseudo-terminal."));
    parser.addHelpOption();
    const QCommandLineOption profileOption(QStringLiteral("profile"),
        QStringLiteral("Unit family: %1.").arg(FakeUnitProfile::familyNames().join(QStringLiteral(", "))),
        QStringLiteral("name"), QStringLiteral("tarvel"));
    const QCommandLineOption faultOption(QStringLiteral("fault"),
        QStringLiteral("Fault NAME[:PARAM][@COMMAND], repeatable: %1.").arg(FakeUnit::faultNames().join(QStringLiteral(", "))),
        QStringLiteral("fault"));
    const QCommandLineOption baudOption(QStringLiteral("baud"),
        QStringLiteral("The unit's own line speed (with the baud faults)."), QStringLiteral("bps"));
    const QCommandLineOption codesOption(QStringLiteral("codes"),
        QStringLiteral("File with the access codes of levels 0 to 3, the test-mode phrase and the Olvane access phrase, one a line."),
        QStringLiteral("file"));
    const QCommandLineOption featuresOption(QStringLiteral("features"),
        QStringLiteral("Feature bits the unit reports (0x01 network module, 0x02 anti-tamper lock, 0x04 logging, "
                       "0x08 Orbicast, 0x10 Morvent board, 0x20 BeiDou, 0x40 Morvent log, which needs 0x10)."),
        QStringLiteral("bits"));
    const QCommandLineOption lockOption(QStringLiteral("lock"),
        QStringLiteral("State of the anti-tamper lock with 0x02: LOCKED, UNMOUNTED or UNLOCKED."),
        QStringLiteral("state"), QStringLiteral("UNLOCKED"));
    const QCommandLineOption passwordOption(QStringLiteral("password"),
        QStringLiteral("With 0x02, the anti-tamper password that unlocks the unit."), QStringLiteral("text"),
        QStringLiteral("Quay42"));
    const QCommandLineOption trafficOption(QStringLiteral("traffic"),
        QStringLiteral("Talk by itself: the GNSS fix and satellites once a second and this many AIS stations around."),
        QStringLiteral("stations"));
    const QCommandLineOption fullRateOption(QStringLiteral("full-rate"),
        QStringLiteral("With --traffic, fill the line at the unit's own rate (--baud, 38400 by default)."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the traffic."));
    parser.addOptions({profileOption, featuresOption, lockOption, passwordOption, trafficOption, fullRateOption, faultOption,
                       baudOption, codesOption, verboseOption});
    parser.process(app);

    QTextStream err(stderr);
    // The built-in codes are the base that a codes file overwrites. They must be final before
    // byName, which takes them to make the profile.
    FakeUnitProfile::Codes codes = FakeUnitProfile::buildCodes();
    if (parser.isSet(codesOption) && !readCodes(parser.value(codesOption), &codes)) {
        err << "fakeunit: cannot read codes from " << parser.value(codesOption) << '\n';
        return 2;
    }
    FakeUnitProfile profile;
    if (!FakeUnitProfile::byName(parser.value(profileOption), codes, &profile)) {
        err << "fakeunit: unknown profile " << parser.value(profileOption) << '\n';
        return 2;
    }
    if (parser.isSet(baudOption))
        profile.baudRate = parser.value(baudOption).toInt();
    if (parser.isSet(featuresOption) || parser.isSet(lockOption)) {
        bool ok = false;
        // Base 0 goes by the prefix, so 0x50 and 80 give the same bits. With --lock alone the text
        // is empty, ok stays false and 0 bits go to setFeatures, which then decides whether that
        // lock state is possible.
        const int bits = parser.value(featuresOption).toInt(&ok, 0);
        if ((parser.isSet(featuresOption) && !ok) || !profile.setFeatures(ok ? bits : 0, parser.value(lockOption))) {
            err << "fakeunit: the " << profile.name << " profile cannot report features "
                << parser.value(featuresOption) << " with the lock " << parser.value(lockOption) << '\n';
            return 2;
        }
    }

    int stations = 0;
    if (parser.isSet(trafficOption)) {
        bool ok = false;
        stations = parser.value(trafficOption).toInt(&ok);
        // Given explicitly, 0 stations is refused; without the option the count stays 0.
        if (!ok || stations < 1) {
            err << "fakeunit: --traffic needs a number of stations\n";
            return 2;
        }
    }
    // Ten bits a character on the line.
    const int bytesPerSecond = parser.isSet(fullRateOption) ? profile.baudRate / 10 : 0;
    // The kit gets the profile with its speed and features already applied. With --full-rate at
    // 38400 baud the rate passed is 3840 bytes a second, otherwise 0.
    FakeUnitKit kit(profile, stations, bytesPerSecond, parser.value(passwordOption));
    FakeUnit &unit = kit.unit;
    // Exit code 1 stands for something the system did not provide, 2 for a bad option.
    if (!unit.isOpen()) {
        err << "fakeunit: cannot open a pseudo-terminal\n";
        return 1;
    }
    for (const QString &text : parser.values(faultOption)) {
        // parseFault overwrites the match and the parameter only when the text has them; otherwise
        // the values given here stand.
        FakeUnit::FaultSpec fault{FakeUnit::Fault::NoReply, QString(), 0, -1, QByteArray()};
        if (!parseFault(text, &fault)) {
            err << "fakeunit: unknown fault " << text << '\n';
            return 2;
        }
        unit.addFault(fault);
    }
    if (parser.isSet(verboseOption)) {
        // The lambdas hold err by reference. It is declared before kit, so it is destroyed after
        // the unit whose signals use it.
        QObject::connect(&unit, &FakeUnit::lineReceived, [&err](const QByteArray &line) {
            err << "< " << printable(masked(line)) << '\n';
            err.flush();
        });
        QObject::connect(&unit, &FakeUnit::bytesSent, [&err](const QByteArray &bytes) {
            err << "> " << printable(bytes) << '\n';
            err.flush();
        });
    }

    // The pair must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and be lost. Once it exists, a signal that arrives before exec leaves its byte
    // waiting, and the notifier fires as soon as the loop runs.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return 1;
    // The byte is never read, so the notifier would keep firing; that does no harm because its
    // first activation already quits the loop.
    QSocketNotifier stop(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&stop, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    QTextStream out(stdout);
    // A parent process can wait for this line to learn the port, so it is flushed at once instead
    // of staying in the stream's buffer while exec runs. The messages and the traffic go to
    // stderr, which leaves the path alone on stdout.
    out << unit.portPath() << '\n';
    out.flush();
    return app.exec();
}
