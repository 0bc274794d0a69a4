// Feeds every line of the input to the engine's receive slot, as the serial
// link hands lines over, once in each device kind (0 runs the detection) and
// with an answer of every kind pending. The first byte of the input chooses
// the rest of the engine's state: the network module in command mode, an
// update from a vendor file under way, silent requests, a literal secret
// registered for masking, the shape of the user secrets (as they are, or
// marked by a sentinel between or around their characters) and whether the
// module's echoes follow its prompt.
//
// On the way it checks what the line views and the traffic log rely on:
// - redacting any text twice gives what redacting it once gave, and a
//   registered secret survives in no redacted text;
// - every line the engine sends shows with its access code, phrase,
//   password or passphrase masked and nothing else changed;
// - secrets built from the line's own bytes, put where a unit or the
//   network module carries them (the shell's echo of a command, its reply
//   that repeats the anti-tamper password, the module's echo of a set
//   command and its listings), are masked whole;
// - no text the engine hands to a view (its reports, its errors, the
//   answers it reads) carries a secret: not the access codes or phrases
//   unless the input itself held them, not a user secret at all.

#include <QCoreApplication>
#include <QDialog>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>

#include "AisController.h"
#include "AisControllerTestAccess.h"
#include "FuzzCheck.h"
#include "Redaction.h"
#include "SerialController.h"
#include "cNmeaSentence.h"
#include "mmsiChangeNotice.h"

namespace {

// Stands in every user secret, when the input asks for such a shape,
// between its characters (so that any piece of it holds one) or around
// them (so that the secret's own text stays whole, and can hold the words
// the engine looks for): it is in no text of the engine's own, so when the
// input does not hold it either, a text handed to a view that holds it
// holds a piece of a secret. (A piece without it is caught by the exact
// checks.)
const QChar kSentinel(0xA4);

// What the first byte chooses.
struct Options {
    bool commandMode;
    bool updateByFile;
    bool silentPending;
    bool registerSecret;
    bool sentinelShape;
    bool modulePrompt;
    bool sentinelAround;  // rather than between
};

Options OptionsOf(uint8_t first)
{
    return Options{(first & 0x01) != 0, (first & 0x02) != 0, (first & 0x04) != 0,
                   (first & 0x08) != 0, (first & 0x10) != 0, (first & 0x20) != 0, (first & 0x40) != 0};
}

uint32_t Fnv1a(const uint8_t* data, size_t size)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    return hash;
}

QString CodeText(uint32_t value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

// A phrase as the build allows one (printable ASCII without the sentence's
// reserved characters, quotes or backslashes), made of the input's bytes
// from `from` on, between two fixed ends.
QString PhraseOf(const uint8_t* data, size_t size, size_t from, const char* ends)
{
    static const QLatin1String refused(",*$!^~\\\"");
    QString phrase = QLatin1String(ends);
    for (size_t i = from; i < size && phrase.size() < 12; ++i) {
        const QChar c = QLatin1Char(char(data[i]));
        if (data[i] >= 0x20 && data[i] <= 0x7E && !refused.contains(c))
            phrase += c;
    }
    return phrase + QLatin1String(ends);
}

// The engine's own secrets for this input.
struct EngineSecrets {
    AisController::AccessCodes codes;
    AisController::OlvanePhrases phrases;

    QString Code(int level) const
    {
        switch (level) {
        case 1: return codes.level1;
        case 2: return codes.level2;
        case 3: return codes.level3;
        default: return QStringLiteral("0");
        }
    }
    QStringList All() const
    {
        return {codes.level1, codes.level2, codes.level3, phrases.access, phrases.testMode};
    }
};

EngineSecrets SecretsOf(const uint8_t* data, size_t size)
{
    const uint32_t hash = Fnv1a(data, size);
    EngineSecrets secrets;
    secrets.codes = {CodeText(hash), CodeText(hash * 2654435761u + 1), CodeText(hash ^ 0x5A5A5A5Au)};
    secrets.phrases = {PhraseOf(data, size, 1, "(-"), PhraseOf(data, size, 11, "%%")};
    return secrets;
}

// The literal secret registered for this input, if any.
QString g_registered;
// The texts whose redaction this input has checked already, against an
// expected form and alone: the engines of the seven kinds mostly send and
// are given the same lines.
QSet<QString> g_checkedAgainst;
QSet<QString> g_checked;

// Redacts with the program's rules and checks what every redaction must
// keep: a second pass changes nothing, and no registered secret is left.
QString Redacted(const QString& text)
{
    const QString once = RedactSecrets(text);
    CHECK(RedactSecrets(once) == once);
    if (!g_registered.isEmpty()) {
        QString escaped = g_registered;
        cNmeaSentence::EscapeReservedCharacters(escaped);
        CHECK(!once.contains(g_registered));
        CHECK(!once.contains(escaped));
    }
    return once;
}

// `line` must show as `expected`, the same line with each secret replaced
// by the mask by hand. With a registered secret about, the registry masks
// more in both; they must still agree.
void CheckShownAs(const QString& line, const QString& expected)
{
    if (g_checkedAgainst.contains(line))
        return;
    g_checkedAgainst.insert(line);
    const QString shown = Redacted(line);
    CHECK(shown == Redacted(expected));
    if (g_registered.isEmpty())
        CHECK(shown == expected);
}

// What a line the engine sent must show as: its secrets, found at the
// places the engine puts them, masked. `password` is the anti-tamper
// password of the command being sent, `passphrase` the module's.
QString ExpectedSent(const QString& sent, const EngineSecrets& secrets, const QString& password,
                     const QString& passphrase)
{
    const QString mask = RedactionMask();
    const QLatin1String shell("$PDXV,0,");
    if (sent.startsWith(shell)) {
        // "$PDXV,0,<level>,<code>,<return type>,<command>,<sequence>*HH"
        const QStringList fields = sent.section(QLatin1Char('*'), 0, 0).split(QLatin1Char(','));
        CHECK(fields.size() == 7);
        const int level = fields.at(2).toInt();
        CHECK(level >= 0 && level <= 3 && fields.at(3) == secrets.Code(level));
        QString expected = sent;
        if (level != 0)
            expected.replace(shell.size() + 2, fields.at(3).size(), mask);
        const QLatin1String setPassword("setatsecret ");
        if (fields.at(5).startsWith(setPassword)) {
            QString argument = QLatin1Char('"') + password + QLatin1Char('"');
            cNmeaSentence::EscapeReservedCharacters(argument);
            CHECK(fields.at(5) == setPassword + argument);
            const int at = expected.indexOf(setPassword) + setPassword.size();
            expected.replace(at, argument.size(), mask);
        }
        return expected;
    }
    struct PhraseForm {
        const char* prefix;
        const QString* phrase;
    };
    const PhraseForm phraseForms[] = {
        {"$PEHX,012,,,", &secrets.phrases.access},
        {"$PDXV,012,,,", &secrets.phrases.access},
        {"$PEHX,007,,,", &secrets.phrases.testMode},
    };
    for (const PhraseForm& form : phraseForms) {
        const QLatin1String prefix(form.prefix);
        if (!sent.startsWith(prefix))
            continue;
        CHECK(sent.midRef(prefix.size(), form.phrase->size()) == *form.phrase);
        CHECK(sent.at(prefix.size() + form.phrase->size()) == QLatin1Char('*'));
        return prefix + mask + sent.mid(prefix.size() + form.phrase->size());
    }
    for (const char* command : {"set wlan pass ", "set apmode passphrase "}) {
        const QLatin1String prefix(command);
        if (!sent.startsWith(prefix))
            continue;
        CHECK(sent == prefix + passphrase + QLatin1String("\r\n"));
        return prefix + mask + QLatin1String("\r\n");
    }
    return sent;
}

// A line that carries `secret` between a fixed head and tail, as a sentence
// (framed with its checksum) or as a plain line of the module, and how it
// must show.
struct CarrierLine {
    QString line;
    QString expected;
};

CarrierLine Sentence(const QString& head, const QString& secret, const QString& tail)
{
    const QString line = cNmeaSentence::Framed(head + secret + tail);
    return {line, head + RedactionMask() + line.mid(head.size() + secret.size())};
}

CarrierLine ModuleLine(const QString& head, const QString& secret)
{
    return {head + secret + QLatin1String("\r\n"), head + RedactionMask() + QLatin1String("\r\n")};
}

// Everything the engine emits, as it comes.
struct Recorder {
    QStringList sent;
    // Texts that views show; the module's passphrases, which the network
    // form reads by design, are left out.
    QStringList shown;
    // The reports of unexpected replies, also among `shown`.
    QStringList unexpected;

    void Attach(AisController& engine)
    {
        using E = AisController;
        QObject::connect(&engine, &E::Send, [this](const QString& s) { sent << s; });
        QObject::connect(&engine, &E::UnexpectedResult, [this](const QString& s) {
            unexpected << s;
            shown << s;
        });
        void (E::*texts[])(QString) = {
            &E::Error, &E::Ack, &E::Version, &E::Variant, &E::BootloaderVersion, &E::PCASerialNumber,
            &E::ProductSerialNumber, &E::VendorID, &E::DestinationMMSI, &E::Msg25Text, &E::Msg14Text,
            &E::unlock1Response, &E::unlock2Response, &E::AntiTamperState, &E::vdrRecevied_start,
            &E::vdrRecevied_end, &E::orbicastEnabledReceived, &E::orbicastEnabledVDOReceived,
            &E::TextMessageReceived, &E::MMSI, &E::SettingMMSI, &E::networkAppVersion,
            &E::networkBootVersion, &E::wirelessVersion, &E::networkSerialNumber,
        };
        for (auto signal : texts)
            QObject::connect(&engine, signal, [this](const QString& s) { shown << s; });
        QObject::connect(&engine, &E::AISDeviceType, [this](int, int, const QString& s) { shown << s; });
        QObject::connect(&engine, &E::wiFiRecevied_get_i,
                         [this](const QString& a, const QString& b, const QString& c, const QString& d,
                                const QString& e) { shown << a << b << c << d << e; });
        QObject::connect(&engine, &E::wiFiRecevied_get_w,
                         [this](const QString& ssid, const QString& channel, const QString& join,
                                const QString&) { shown << ssid << channel << join; });
        QObject::connect(&engine, &E::wiFiRecevied_get_a,
                         [this](const QString& ssid, const QString&) { shown << ssid; });
        QObject::connect(&engine, &E::wiFiReceived_scan, [this](const QStringList& scan) { shown << scan; });
    }
    void Clear()
    {
        sent.clear();
        shown.clear();
        unexpected.clear();
    }
};

struct Run {
    const EngineSecrets& secrets;
    const Options& options;
    // The engine's secrets that the input does not hold, raw or unescaped:
    // one of these in a text for a view came from the engine.
    const QStringList& secretsNotInInput;
    // The sentinel shape was asked for and the input holds no sentinel:
    // one in a text for a view is a piece of a user secret.
    bool sentinelIsSecret;
    AisController& engine;
    Recorder& recorder;

    void CheckSent(const QString& password = QString(), const QString& passphrase = QString())
    {
        for (const QString& sent : recorder.sent) {
            if (g_checkedAgainst.contains(sent))
                continue;
            const QString expected = ExpectedSent(sent, secrets, password, passphrase);
            CheckShownAs(QStringLiteral("> ") + sent, QStringLiteral("> ") + expected);
            CheckShownAs(sent, expected);
        }
    }

    void CheckShown()
    {
        for (const QString& text : recorder.shown) {
            for (const QString& secret : secretsNotInInput)
                CHECK(!text.contains(secret));
            if (sentinelIsSecret)
                CHECK(!text.contains(kSentinel));
        }
        // A reply that repeats the password command, reported as
        // unexpected, shows the command word and the mask, no more.
        const QLatin1String setPassword("setatsecret ");
        for (const QString& text : recorder.unexpected) {
            if (g_registered.isEmpty() && text.startsWith(setPassword) && text.size() > setPassword.size())
                CHECK(text == setPassword + RedactionMask());
        }
    }

    // Sent lines are checked and dropped; what the views got is checked.
    void Settle(const QString& password = QString(), const QString& passphrase = QString())
    {
        CheckSent(password, passphrase);
        CheckShown();
        recorder.Clear();
    }

    void Feed(const QString& line)
    {
        if (!g_checked.contains(line)) {
            g_checked.insert(line);
            Redacted(line);
            // A redacted text puts masks beside the line's own characters.
            Redacted(RedactionMask() + line);
            Redacted(line + RedactionMask());
        }
        engine.OnReceived(line);
        Settle();
    }

    void FeedCarrier(const CarrierLine& carrier)
    {
        CheckShownAs(carrier.line, carrier.expected);
        Feed(carrier.line);
    }

    // The anti-tamper password: sent, repeated by the shell, answered, and
    // answered once more (a late duplicate, reported as unexpected in every
    // kind that reads the shell's replies).
    void PasswordRoundTrip(const QString& password)
    {
        engine.AntiTamperSetPassword(password);
        const QStringList sent = recorder.sent;
        Settle(password);
        if (sent.size() != 1)
            return;  // dropped (command mode) or refused
        const QString command = sent.first();
        CHECK(command.startsWith(QLatin1String("$PDXV,0,0,0,")));
        const QString sequence = command.section(QLatin1Char('*'), 0, 0).section(QLatin1Char(','), 6, 6);
        QString argument = QLatin1Char('"') + password + QLatin1Char('"');
        cNmeaSentence::EscapeReservedCharacters(argument);

        // The shell repeats the line it was given (checked as sent above).
        Feed(QStringLiteral("> ") + command);

        const CarrierLine reply =
            Sentence(QStringLiteral("$PDXV,255,setatsecret "), argument, QLatin1Char(',') + sequence + QLatin1Char(','));
        FeedCarrier(reply);
        Feed(reply.line);
    }

    // A network passphrase: set, echoed by the module, and read back in the
    // module's listings.
    void PassphraseRoundTrip(const QString& passphrase)
    {
        const QString prompt = options.modulePrompt ? QStringLiteral("<4.41> ") : QString();
        struct SetCommand {
            void (AisController::*set)(QString);
            const char* echo;
        };
        const SetCommand commands[] = {
            {&AisController::SetWlanPass, "set wlan pass "},
            {&AisController::SetApmodePass, "set apmode passphrase "},
        };
        for (const SetCommand& command : commands) {
            (engine.*command.set)(passphrase);
            Settle(QString(), passphrase);
            FeedCarrier(ModuleLine(prompt + QLatin1String(command.echo), passphrase));
            Feed(QStringLiteral("AOK\r\n"));
        }
        engine.sendGetW();
        Settle();
        Feed(prompt + QStringLiteral("get w\r\n"));
        FeedCarrier(ModuleLine(QStringLiteral("Passphrase="), passphrase));
        Feed(QStringLiteral("<4.41> \r\n"));
        engine.sendGetA();
        Settle();
        Feed(prompt + QStringLiteral("get a\r\n"));
        FeedCarrier(ModuleLine(QStringLiteral("Pass="), passphrase));
        Feed(QStringLiteral("<4.41> \r\n"));
    }
};

// A user secret made of the line's bytes: without line ends, double quotes
// (which the engine refuses) and the sentinel; in the sentinel shapes with
// the sentinel before and after it, and between its characters too unless
// `around`.
QString UserSecretOf(const QString& line, bool sentinelShape, bool around)
{
    QString core;
    for (const QChar c : line) {
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n') && c != QLatin1Char('"') && c != kSentinel)
            core += c;
        if (core.size() == 40)
            break;
    }
    if (!sentinelShape)
        return core;
    if (around)
        return kSentinel + core + kSentinel;
    QString shaped = kSentinel;
    for (const QChar c : core)
        shaped += c + QString(kSentinel);
    return shaped;
}

// The lines of the input as the link hands them over: each up to and with
// its line feed; the last without one when the input does not end in one.
QStringList LinesOf(const QString& input)
{
    QStringList lines;
    int start = 0;
    while (start < input.size()) {
        int end = input.indexOf(QLatin1Char('\n'), start);
        end = end < 0 ? input.size() : end + 1;
        lines << input.mid(start, end - start);
        start = end;
    }
    return lines;
}

void RunEngine(int kind, const Options& options, const EngineSecrets& secrets,
               const QStringList& secretsNotInInput, bool sentinelIsSecret, const QStringList& lines,
               int firstSecretLine)
{
    SerialController link;
    Recorder recorder;
    AisController engine;
    engine.SetInformationBox([](const QString&) {});
    engine.SetUpdateNoticeRunner([](mmsiChangeNotice&) { return int(QDialog::Rejected); });
    engine.SetAccessCodes(secrets.codes);
    engine.SetOlvanePhrases(secrets.phrases);
    engine.SetCommandModePauseMs(0);
    recorder.Attach(engine);
    Run run{secrets, options, secretsNotInInput, sentinelIsSecret, engine, recorder};

    // The link is attached but not open: the engine's lines go nowhere, and
    // the detection's first probes are sent.
    engine.OnSerialOpened(&link);
    if (kind != AisController::Unknown)
        AisControllerTestAccess::SetDeviceKind(engine, kind);
    for (int level = AisController::AccessLevel1; level <= AisController::AccessLevel3; ++level)
        engine.SendTarvelCommand(AisController::AccessLevel(level), AisController::ReturnNumber,
                                 QStringLiteral("vin"), true);
    if (options.updateByFile)
        engine.onSendUpdateByFileCommand(QStringLiteral("nvseti \"mmsi\" 235000001"));
    for (int type = AisController::ResultShellCommand; type <= AisController::ResultPdxvVDQ; ++type)
        AisControllerTestAccess::AppendPendingRequest(engine, AisController::ResultType(type), 0,
                                                      options.silentPending);
    for (int key : {1, 2, 3, 4, 9, 10, 106})
        AisControllerTestAccess::AppendPendingRequest(engine, AisController::ResultEPV, key,
                                                      options.silentPending);
    for (int key : {1, 2, 3, 4, 9, 10})
        AisControllerTestAccess::AppendPendingRequest(engine, AisController::ResultPdxvEPV, key,
                                                      options.silentPending);
    if (options.commandMode)
        engine.ChangeToWiFiConnection(true);
    // The shell repeats the lines with the access codes.
    const QStringList setup = recorder.sent;
    run.Settle();
    for (const QString& sent : setup) {
        if (sent.startsWith(QLatin1String("$PDXV,0,")))
            run.Feed(QStringLiteral("> ") + sent);
    }

    // Each line's secrets go round in one kind, a different one from line
    // to line: in all seven they would cost seven times the time for little
    // more.
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        run.Feed(line);
        if ((i + firstSecretLine) % 7 != kind)
            continue;
        const QString secret = UserSecretOf(line, options.sentinelShape, options.sentinelAround);
        // An empty passphrase leaves nothing to mask.
        if (options.commandMode && !secret.isEmpty())
            run.PassphraseRoundTrip(secret);
        else if (!options.commandMode)
            run.PasswordRoundTrip(secret);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const Options options = OptionsOf(data[0]);
    const EngineSecrets secrets = SecretsOf(data, size);
    const QString input = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    QString inputUnescaped = input;
    cNmeaSentence::RemoveEscapeCharacters(inputUnescaped);
    const QStringList lines = LinesOf(input);

    g_registered.clear();
    if (options.registerSecret) {
        // The first line after the first byte.
        const QString literal = UserSecretOf(lines.first().mid(1), false, false).left(16);
        RegisterSecret(literal);
        // Texts of asterisks alone are not taken.
        if (literal.count(QLatin1Char('*')) != literal.size())
            g_registered = literal;
    }

    QStringList secretsNotInInput;
    for (const QString& secret : secrets.All()) {
        if (!input.contains(secret) && !inputUnescaped.contains(secret))
            secretsNotInInput << secret;
    }
    const bool sentinelIsSecret = options.sentinelShape && !input.contains(kSentinel);

    for (int kind = AisController::Unknown; kind <= AisController::LogReplay; ++kind)
        RunEngine(kind, options, secrets, secretsNotInInput, sentinelIsSecret, lines, int(size % 7));

    ForgetAllSecrets();
    g_registered.clear();
    g_checkedAgainst.clear();
    g_checked.clear();
    return 0;
}
