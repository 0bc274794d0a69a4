#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class AisController;
class QEventLoop;
class QTimer;

// Descrambling of vendor configuration files. Each byte of a file is stored
// XORed with the key byte at the byte's position in the file modulo 8. The
// key index carries over from one call to the next, so a file can be
// descrambled in pieces of any size; reset it before each file.
void decrypt(char* buffer, unsigned short length);
void resetKeyIndex();
// The key (eight bytes) is the build's until this replaces it; a key of
// another length is refused and the old one kept.
bool setDecryptKey(const QByteArray& key);
QByteArray decryptKeyFromBuild();

// Applies a vendor configuration file to the connected unit.
//
// The maker scrambles the file for one unit: its first line names the unit
// by serial number (or carries one of two fixed tags), the following lines
// are entries "name|type|a|b|c|value|" for non-volatile items of the unit,
// and a "#" followed by a number checks the text. The updater descrambles
// the file, checks it and that it is meant for this unit, turns the entries
// into shell commands and hands them to the engine one by one, each after
// the unit acknowledged the one before. The last command restarts the unit.
//
// The descrambled text and the commands are kept in memory only: nothing
// of the vendor's data is written to disk.
class cUpdateByFile : public QObject
{
    Q_OBJECT

public:
    // What the file's first line matched.
    enum eCfgKeyType {
        KeySerialNumber = 0,  // one of the unit's serial numbers
        KeyFirstTag = 1,
        KeySecondTag = 2,
        KeyNoMatch = 3
    };
    Q_ENUM(eCfgKeyType)

    // The tags a file may carry in place of a serial number.
    struct Tags {
        QString first;
        QString second;
        static Tags FromBuild();
    };

    // Asks the user for the vendor file, starting at `startPath` (a folder,
    // or a file to preselect); returns the chosen path, empty when cancelled.
    using FileChooser =
        std::function<QString(const QString& caption, const QString& startPath, const QString& filter)>;
    // Tells the user why a file was refused.
    using ErrorReporter = std::function<void(const QString& text)>;

    // How long the unit has to acknowledge each command.
    static constexpr int ResultTimeoutMs = 2000;
    // How long the unit has to report its serial numbers.
    static constexpr int SerialNumberWaitMs = 2000;
    // A vendor file is a few kilobytes; anything larger is not one.
    static constexpr qint64 MaxFileSize = 1024 * 1024;

    explicit cUpdateByFile(QObject* parent = nullptr);
    ~cUpdateByFile() override;

    // Makes every connection between the updater and the engine: the serial
    // numbers and the question for them, the commands, their
    // acknowledgements and the end of the update.
    void ConnectEngine(AisController* engine);

    void SetTags(const Tags& tags);
    // The default chooser is the toolkit's file dialog.
    void SetFileChooser(FileChooser chooser);
    // The default reporter shows a warning box.
    void SetErrorReporter(ErrorReporter reporter);
    // The waits for the unit end by MonotonicClock; they look at it when
    // they are due, or every `ms` milliseconds when this is set (tests that
    // move the clock by hand).
    void SetClockCheckIntervalMs(int ms);

    // "Change MMSI": asks for the file and starts the update. False when
    // nothing was started (cancelled, or the file refused).
    bool startUpdateFromFile();
    bool findFile();
    // Prepares the command list from the file and sends the first command.
    bool processFile(QString fileName);

    // The steps of the preparation, in order.
    bool openAndTestFile(QString fileName);
    bool testFileCheckSum();
    eCfgKeyType checkSerialNumberMatch();
    int createCommands(cUpdateByFile::eCfgKeyType keyType);
    void sendNextCommand();

    // No update is being prepared or sent.
    bool IsIdle() const { return m_state == State::Idle; }

public slots:
    // Every report of the engine replaces the number; an empty one means unknown.
    void OnPCASerialNumber(QString sn);
    void OnProductSerialNumber(QString sn);
    void OnUpdateByFileResponse(bool ok);
    void OnResultTimeout();

signals:
    void sendUpdateByFileCommand(QString command);
    // The update has ended. `failure` says why when it did not complete.
    void endUpdateByFile(bool completed, QString failure);
    // The file names a unit: the updater needs the connected unit's serial numbers.
    void requestSerialNumbers();

private:
    enum class State { Idle, Preparing, Sending };
    // What a command does to the unit's MMSI, for the report of a failure.
    enum class MmsiStep { None, Delete, Set };
    struct Command {
        QString text;
        MmsiStep mmsi;
    };
    // One line of the file with six fields or more.
    struct Entry {
        int lineNumber;  // in the file, from 1
        QStringList fields;
    };

    bool Prepare(const QString& fileName, QString& refusal);
    QString FirstLine() const;
    bool IsTag(const QString& line) const;
    eCfgKeyType MatchOf(const QString& line) const;
    bool SerialNumbersKnown() const;
    bool SerialNumberWaitIsOver() const;
    void ReadUnitSerialNumbers();
    QVector<Entry> Entries() const;
    QString FindUnsafeEntry() const;
    void NoteAcknowledged(const Command& command);
    QString FailureReport(const QString& what) const;
    void Finish(bool completed, const QString& failure);
    void Discard();
    int CheckIntervalFor(qint64 remainingMs) const;
    void ReportError(const QString& text);

    QString m_pcaSerialNumber;
    QString m_productSerialNumber;
    QByteArray m_descrambled;
    QVector<Command> m_commands;
    int m_nextCommand = 0;
    QTimer* m_resultTimer = nullptr;
    qint64 m_resultDeadlineMs = 0;
    bool m_awaitingResponse = false;
    bool m_mmsiDeleted = false;
    State m_state = State::Idle;
    QEventLoop* m_serialNumberWait = nullptr;
    int m_clockCheckIntervalMs = 0;
    Tags m_tags;
    FileChooser m_fileChooser;
    ErrorReporter m_errorReporter;
    // Why the last file could not be read; empty when it was read.
    QString m_readFailure;
};
