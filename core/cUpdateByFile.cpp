#include "cUpdateByFile.h"

#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

#include "AisController.h"
#include "BuildConfig.h"
#include "MonotonicClock.h"
#include "Quaymark2Application.h"

// ---- descrambling --------------------------------------------------------

namespace {
constexpr int kKeyLength = 8;

QByteArray& DecryptKey()
{
    static QByteArray key = decryptKeyFromBuild();
    return key;
}

int& KeyIndex()
{
    static int index = 0;
    return index;
}
}  // namespace

QByteArray decryptKeyFromBuild()
{
    return QByteArray::fromHex(QByteArrayLiteral(QM2_VENDOR_FILE_KEY));
}

bool setDecryptKey(const QByteArray& key)
{
    if (key.size() != kKeyLength)
        return false;
    DecryptKey() = key;
    return true;
}

void resetKeyIndex()
{
    KeyIndex() = 0;
}

void decrypt(char* buffer, unsigned short length)
{
    const QByteArray& key = DecryptKey();
    int& index = KeyIndex();
    for (unsigned short i = 0; i < length; ++i) {
        buffer[i] = char(buffer[i] ^ key.at(index));
        index = (index + 1) % kKeyLength;
    }
}

// ---- the file's format ---------------------------------------------------

namespace {
// The first line ends with this; it is no part of the serial number.
const char kFirstLineEnd[] = "|\r\n";
constexpr char kFieldSeparator = '|';
constexpr char kChecksumMark = '#';
constexpr int kChecksumDigits = 3;

enum EntryField { NameField = 0, TypeField = 1, Number1Field = 2, Number2Field = 3, Number3Field = 4, ValueField = 5 };
constexpr int kEntryFields = 6;

// The kinds of item an entry may set, by its type field; an entry of any
// other type is skipped.
struct ItemKind {
    int type;
    const char* command;
    bool quotedValue;
};
const ItemKind kItemKinds[] = {
    {0, "nvseti ", false},  // integer item
    {1, "nvsets ", true},   // text item
};

// The item whose entry first deletes the unit's old value.
const char kMmsiItem[] = "mmsi";

const char kDeleteMmsi[] = "nvdeli \"mmsi\"";
const char kPause[] = "delay 100";
const char kRestart[] = "bootcmd 0";

// Characters that, inside a field, would change the command's arguments:
// the quotes around names and texts, and the separator of arguments.
bool HoldsArgumentCharacters(const QString& field)
{
    return field.contains(QLatin1Char('"')) || field.contains(QLatin1Char(','));
}

bool HoldsLineEnd(const QString& field)
{
    return field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
}

const ItemKind* ItemKindOf(const QString& typeField)
{
    bool ok = false;
    const int type = typeField.toInt(&ok, 10);
    if (!ok)
        return nullptr;
    for (const ItemKind& kind : kItemKinds) {
        if (kind.type == type)
            return &kind;
    }
    return nullptr;
}

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The command word, the name quoted, the value (quoted for a text item),
// the first and the third number as written, and the second number divided
// by four (0 when it is no number).
QString EntryCommand(const QStringList& fields, const ItemKind& kind)
{
    const QString& value = fields.at(ValueField);
    const int quarter = fields.at(Number2Field).toInt() >> 2;
    return QLatin1String(kind.command) + Quoted(fields.at(NameField)) + QLatin1String(", ")
        + (kind.quotedValue ? Quoted(value) : value) + QLatin1String(", ") + fields.at(Number1Field)
        + QLatin1String(", ") + fields.at(Number3Field) + QLatin1String(", ")
        + QString::number(quarter);
}
}  // namespace

// ---- construction --------------------------------------------------------

cUpdateByFile::Tags cUpdateByFile::Tags::FromBuild()
{
    return Tags{QStringLiteral(QM2_VENDOR_FILE_TAG_1), QStringLiteral(QM2_VENDOR_FILE_TAG_2)};
}

cUpdateByFile::cUpdateByFile(QObject* parent)
    : QObject(parent)
    , m_tags(Tags::FromBuild())
{
    m_resultTimer = new QTimer(this);
    m_resultTimer->setSingleShot(true);
    m_resultTimer->setTimerType(Qt::PreciseTimer);
    connect(m_resultTimer, &QTimer::timeout, this, &cUpdateByFile::OnResultTimeout);

    m_fileChooser = [](const QString& caption, const QString& startPath, const QString& filter) {
        return QFileDialog::getOpenFileName(nullptr, caption, startPath, filter);
    };
    m_errorReporter = [](const QString& text) {
        QMessageBox::warning(nullptr, tr("Change MMSI"), text);
    };
}

// Nothing of an update is kept outside the object, so nothing is left to
// remove when it goes, whatever the update was doing.
cUpdateByFile::~cUpdateByFile() = default;

void cUpdateByFile::ConnectEngine(AisController* engine)
{
    const auto unique = Qt::UniqueConnection;
    connect(engine, &AisController::PCASerialNumber, this, &cUpdateByFile::OnPCASerialNumber, unique);
    connect(engine, &AisController::ProductSerialNumber, this,
            &cUpdateByFile::OnProductSerialNumber, unique);
    connect(this, &cUpdateByFile::requestSerialNumbers, engine, &AisController::GetPCASerno, unique);
    connect(this, &cUpdateByFile::requestSerialNumbers, engine, &AisController::GetProductSerno,
            unique);
    connect(this, &cUpdateByFile::sendUpdateByFileCommand, engine,
            &AisController::onSendUpdateByFileCommand, unique);
    connect(engine, &AisController::updateByFileResponse, this,
            &cUpdateByFile::OnUpdateByFileResponse, unique);
    connect(this, &cUpdateByFile::endUpdateByFile, engine, &AisController::onEndUpdateByFile, unique);
}

void cUpdateByFile::SetTags(const Tags& tags)
{
    m_tags = tags;
}

void cUpdateByFile::SetFileChooser(FileChooser chooser)
{
    m_fileChooser = std::move(chooser);
}

void cUpdateByFile::SetErrorReporter(ErrorReporter reporter)
{
    m_errorReporter = std::move(reporter);
}

void cUpdateByFile::SetClockCheckIntervalMs(int ms)
{
    m_clockCheckIntervalMs = std::max(0, ms);
}

int cUpdateByFile::CheckIntervalFor(qint64 remainingMs) const
{
    const qint64 due = std::max<qint64>(1, remainingMs);
    if (m_clockCheckIntervalMs > 0)
        return int(std::min<qint64>(due, m_clockCheckIntervalMs));
    return int(due);
}

void cUpdateByFile::ReportError(const QString& text)
{
    if (m_errorReporter)
        m_errorReporter(text);
}

// ---- serial numbers ------------------------------------------------------

void cUpdateByFile::OnPCASerialNumber(QString sn)
{
    m_pcaSerialNumber = sn;
    if (m_serialNumberWait && SerialNumberWaitIsOver())
        m_serialNumberWait->quit();
}

void cUpdateByFile::OnProductSerialNumber(QString sn)
{
    m_productSerialNumber = sn;
    if (m_serialNumberWait && SerialNumberWaitIsOver())
        m_serialNumberWait->quit();
}

bool cUpdateByFile::SerialNumbersKnown() const
{
    return !m_pcaSerialNumber.isEmpty() && !m_productSerialNumber.isEmpty();
}

bool cUpdateByFile::SerialNumberWaitIsOver() const
{
    return SerialNumbersKnown() || MatchOf(FirstLine()) == KeySerialNumber;
}

void cUpdateByFile::ReadUnitSerialNumbers()
{
    // Asked afresh for every file: numbers kept from earlier reports may be
    // those of a unit connected before this one.
    m_pcaSerialNumber.clear();
    m_productSerialNumber.clear();
    emit requestSerialNumbers();
    if (SerialNumberWaitIsOver())
        return;

    // The answers come through the event loop. The user's input waits
    // meanwhile, as during the rest of the preparation.
    QEventLoop wait;
    QTimer clock;
    clock.setSingleShot(true);
    clock.setTimerType(Qt::PreciseTimer);
    const qint64 deadline = MonotonicClock::NowMs() + SerialNumberWaitMs;
    connect(&clock, &QTimer::timeout, &wait, [&]() {
        const qint64 remaining = deadline - MonotonicClock::NowMs();
        if (remaining <= 0)
            wait.quit();
        else
            clock.start(CheckIntervalFor(remaining));
    });
    clock.start(CheckIntervalFor(SerialNumberWaitMs));
    m_serialNumberWait = &wait;
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    m_serialNumberWait = nullptr;
}

// ---- choosing and preparing ----------------------------------------------

bool cUpdateByFile::startUpdateFromFile()
{
    if (m_state != State::Idle)
        return false;
    return findFile();
}

bool cUpdateByFile::findFile()
{
    Quaymark2Application* application = Quaymark2Application::instance();
    const QString remembered = application ? application->UpdateFilename() : QString();
    const QString chosen = m_fileChooser
        ? m_fileChooser(tr("Open the vendor supplied file and start the update."), remembered,
                        tr("Vendor supplied file (*.cfg )"))
        : QString();
    if (chosen.isEmpty())
        return false;
    if (application)
        application->SetUpdateFilename(chosen);
    return processFile(chosen);
}

bool cUpdateByFile::processFile(QString fileName)
{
    if (m_state != State::Idle)
        return false;
    m_state = State::Preparing;

    QString refusal;
    if (!Prepare(fileName, refusal)) {
        Discard();
        if (!refusal.isEmpty())
            ReportError(refusal);
        return false;
    }
    m_state = State::Sending;
    m_nextCommand = 0;
    m_mmsiDeleted = false;
    sendNextCommand();
    return true;
}

bool cUpdateByFile::Prepare(const QString& fileName, QString& refusal)
{
    // Every refusal says why: "Change MMSI" must never seem to do nothing.
    if (!openAndTestFile(fileName)) {
        refusal = m_readFailure.isEmpty()
            ? tr("The vendor supplied file was not used: it is damaged (its check does not match its "
                 "contents). Nothing was sent to the unit.")
            : m_readFailure;
        return false;
    }
    if (!IsTag(FirstLine()))
        ReadUnitSerialNumbers();
    const eCfgKeyType keyType = checkSerialNumberMatch();
    if (keyType == KeyNoMatch) {
        refusal = SerialNumbersKnown()
            ? tr("The vendor supplied file was not used: it is meant for another AIS unit. Nothing was "
                 "sent to the unit.")
            : tr("The vendor supplied file could not be checked against the AIS unit: the "
                 "unit did not report its serial numbers. Nothing was sent to the unit.");
        return false;
    }
    refusal = FindUnsafeEntry();
    if (!refusal.isEmpty())
        return false;
    if (createCommands(keyType) > 0)
        return true;
    refusal = tr("The vendor supplied file was not used: it holds no settings for the AIS unit. Nothing "
                 "was sent to the unit.");
    return false;
}

bool cUpdateByFile::openAndTestFile(QString fileName)
{
    resetKeyIndex();
    m_descrambled.clear();
    m_readFailure.clear();
    QFile vendorFile(fileName);
    if (!vendorFile.open(QIODevice::ReadOnly)) {
        m_readFailure = tr("The vendor supplied file could not be read (%1). Nothing was sent to the unit.")
                            .arg(vendorFile.errorString());
        return false;
    }
    const QString tooLarge = tr("The vendor supplied file was not used: it is far larger than any vendor "
                                "file. Nothing was sent to the unit.");
    if (vendorFile.size() > MaxFileSize) {
        m_readFailure = tooLarge;
        return false;
    }
    m_descrambled = vendorFile.read(MaxFileSize + 1);
    if (m_descrambled.size() > MaxFileSize) {
        m_descrambled.clear();
        m_readFailure = tooLarge;
        return false;
    }
    // decrypt() takes at most an unsigned short's worth at a time.
    for (int done = 0; done < m_descrambled.size();) {
        const int piece = std::min(m_descrambled.size() - done, 0xFFFF);
        decrypt(m_descrambled.data() + done, static_cast<unsigned short>(piece));
        done += piece;
    }
    return testFileCheckSum();
}

bool cUpdateByFile::testFileCheckSum()
{
    // The XOR of every byte up to and including the first "#" must equal
    // the number written after it (at most three characters, read as atoi
    // reads them), taken to its low eight bits.
    const int mark = m_descrambled.indexOf(kChecksumMark);
    // Without the mark there is no checksum, and a file that merely XORs
    // to zero must not pass for a checked one.
    if (mark < 0)
        return false;
    unsigned char sum = 0;
    for (int i = 0; i <= mark; ++i)
        sum ^= static_cast<unsigned char>(m_descrambled.at(i));
    const QByteArray digits = m_descrambled.mid(mark + 1, kChecksumDigits);
    const int written = std::atoi(digits.constData());
    return sum == static_cast<unsigned char>(written & 0xFF);
}

QString cUpdateByFile::FirstLine() const
{
    // Converted by length: the toolkit's conversion of a whole byte array
    // would stop at a NUL byte and compare only the text before it.
    const int lineFeed = m_descrambled.indexOf('\n');
    const int length = lineFeed < 0 ? m_descrambled.size() : lineFeed + 1;
    QString line = QString::fromLatin1(m_descrambled.constData(), length);
    line.remove(QLatin1String(kFirstLineEnd));
    return line;
}

bool cUpdateByFile::IsTag(const QString& line) const
{
    return (!m_tags.first.isEmpty() && line == m_tags.first)
        || (!m_tags.second.isEmpty() && line == m_tags.second);
}

cUpdateByFile::eCfgKeyType cUpdateByFile::checkSerialNumberMatch()
{
    return MatchOf(FirstLine());
}

cUpdateByFile::eCfgKeyType cUpdateByFile::MatchOf(const QString& line) const
{
    // Compared exactly; a serial number not (yet) reported matches nothing.
    if (!m_pcaSerialNumber.isEmpty() && line == m_pcaSerialNumber)
        return KeySerialNumber;
    if (!m_productSerialNumber.isEmpty() && line == m_productSerialNumber)
        return KeySerialNumber;
    if (!m_tags.first.isEmpty() && line == m_tags.first)
        return KeyFirstTag;
    if (!m_tags.second.isEmpty() && line == m_tags.second)
        return KeySecondTag;
    return KeyNoMatch;
}

QVector<cUpdateByFile::Entry> cUpdateByFile::Entries() const
{
    // A line runs up to and including its line feed; the line end stays in
    // the last field of the line.
    QVector<Entry> entries;
    int start = m_descrambled.indexOf('\n');
    if (start < 0)
        return entries;
    ++start;
    for (int lineNumber = 2; start < m_descrambled.size(); ++lineNumber) {
        const int lineFeed = m_descrambled.indexOf('\n', start);
        const int end = lineFeed < 0 ? m_descrambled.size() : lineFeed + 1;
        const QString line = QString::fromLatin1(m_descrambled.constData() + start, end - start);
        start = end;
        const QStringList fields = line.split(QLatin1Char(kFieldSeparator));
        if (fields.size() >= kEntryFields)
            entries.append(Entry{lineNumber, fields});
    }
    return entries;
}

QString cUpdateByFile::FindUnsafeEntry() const
{
    // Every field that goes into a command is checked before anything is
    // sent: a stray quote or comma would hand the unit other arguments than
    // the file means, and a value that runs into the line end would carry
    // the line break into the command.
    for (const Entry& entry : Entries()) {
        if (!ItemKindOf(entry.fields.at(TypeField))) {
            // The old MMSI is deleted before the entry that sets the new one;
            // an entry that sets nothing would leave the unit without one.
            if (entry.fields.at(NameField) == QLatin1String(kMmsiItem))
                return tr("The vendor supplied file cannot be applied: the MMSI entry on line %1 "
                          "has an unknown type, so the new MMSI would not be set. Nothing was "
                          "sent to the AIS unit.")
                    .arg(entry.lineNumber);
            continue;
        }
        if (entry.fields.size() == kEntryFields && HoldsLineEnd(entry.fields.at(ValueField)))
            return tr("The vendor supplied file cannot be applied: the value on line %1 is not "
                      "closed by \"|\" before the line end. Nothing was sent to the AIS unit.")
                .arg(entry.lineNumber);
        for (int field : {int(NameField), int(Number1Field), int(Number3Field), int(ValueField)}) {
            if (HoldsArgumentCharacters(entry.fields.at(field)))
                return tr("The vendor supplied file cannot be applied: line %1 holds a quote or a "
                          "comma that would change the command sent to the AIS unit. Nothing was "
                          "sent to the unit.")
                    .arg(entry.lineNumber);
        }
    }
    return QString();
}

int cUpdateByFile::createCommands(cUpdateByFile::eCfgKeyType keyType)
{
    // Which key matched makes no difference to the commands.
    Q_UNUSED(keyType);
    m_commands.clear();
    for (const Entry& entry : Entries()) {
        const bool isMmsi = entry.fields.at(NameField) == QLatin1String(kMmsiItem);
        if (isMmsi) {
            m_commands.append(Command{QLatin1String(kDeleteMmsi), MmsiStep::Delete});
            m_commands.append(Command{QLatin1String(kPause), MmsiStep::None});
        }
        const ItemKind* kind = ItemKindOf(entry.fields.at(TypeField));
        if (!kind)
            continue;
        m_commands.append(Command{EntryCommand(entry.fields, *kind), isMmsi ? MmsiStep::Set : MmsiStep::None});
    }
    if (!m_commands.isEmpty()) {
        m_commands.append(Command{QLatin1String(kPause), MmsiStep::None});
        m_commands.append(Command{QLatin1String(kRestart), MmsiStep::None});
    }
    return m_commands.size();
}

// ---- sending -------------------------------------------------------------

void cUpdateByFile::sendNextCommand()
{
    if (m_state != State::Sending)
        return;
    if (m_nextCommand >= m_commands.size()) {
        Finish(true, QString());
        return;
    }
    QString line = m_commands.at(m_nextCommand).text;
    line.remove(QLatin1Char('\r'));
    line.remove(QLatin1Char('\n'));
    ++m_nextCommand;
    m_awaitingResponse = true;
    m_resultDeadlineMs = MonotonicClock::NowMs() + ResultTimeoutMs;
    m_resultTimer->start(CheckIntervalFor(ResultTimeoutMs));
    emit sendUpdateByFileCommand(line);
}

void cUpdateByFile::OnUpdateByFileResponse(bool ok)
{
    if (m_state != State::Sending || !m_awaitingResponse)
        return;
    m_resultTimer->stop();
    m_awaitingResponse = false;
    if (!ok) {
        Finish(false, FailureReport(tr("The AIS unit did not accept command %1 of %2, so the "
                                       "update was stopped.")
                                        .arg(m_nextCommand)
                                        .arg(m_commands.size())));
        return;
    }
    NoteAcknowledged(m_commands.at(m_nextCommand - 1));
    sendNextCommand();
}

void cUpdateByFile::OnResultTimeout()
{
    if (m_state != State::Sending || !m_awaitingResponse)
        return;
    const qint64 remaining = m_resultDeadlineMs - MonotonicClock::NowMs();
    if (remaining > 0) {
        m_resultTimer->start(CheckIntervalFor(remaining));
        return;
    }
    m_awaitingResponse = false;
    Finish(false, FailureReport(tr("The AIS unit did not acknowledge command %1 of %2 within %3 "
                                   "seconds, so the update was stopped.")
                                    .arg(m_nextCommand)
                                    .arg(m_commands.size())
                                    .arg(ResultTimeoutMs / 1000)));
}

void cUpdateByFile::NoteAcknowledged(const Command& command)
{
    if (command.mmsi == MmsiStep::Delete)
        m_mmsiDeleted = true;
    else if (command.mmsi == MmsiStep::Set)
        m_mmsiDeleted = false;
}

QString cUpdateByFile::FailureReport(const QString& what) const
{
    // What the failure means for the unit's MMSI, which the file deletes
    // before it sets the new one.
    const Command& failed = m_commands.at(m_nextCommand - 1);
    QString report = what;
    if (failed.mmsi == MmsiStep::Delete)
        report += QLatin1Char(' ')
            + tr("It was the command that deletes the unit's MMSI: the AIS unit may have no MMSI "
                 "now. Apply the vendor supplied file again.");
    else if (m_mmsiDeleted)
        // Whether the unit refused the new MMSI or its answer was lost, the
        // safe thing to tell is that the old one is gone.
        report += QLatin1Char(' ')
            + tr("The MMSI was deleted from the AIS unit but the new MMSI was not set: the unit has "
                 "no MMSI now. Apply the vendor supplied file again.");
    return report;
}

void cUpdateByFile::Finish(bool completed, const QString& failure)
{
    // Back to idle before the end is announced: the notice that follows may
    // end the program while it is shown.
    m_resultTimer->stop();
    Discard();
    emit endUpdateByFile(completed, failure);
}

void cUpdateByFile::Discard()
{
    m_descrambled.clear();
    m_commands.clear();
    m_nextCommand = 0;
    m_awaitingResponse = false;
    m_mmsiDeleted = false;
    m_state = State::Idle;
}
