#pragma once

#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QStringList>

class PtyPair;
class QSocketNotifier;

// A unit that keeps voyage-data day files, played on the master of a
// pseudo-terminal from the test's event loop. It answers the day-file size
// query (the command sentence, checked for its checksum), enters its shell
// on "+++", shows the prompt ">" for an empty line, echoes shell commands,
// serves "fsget" by XMODEM-1K (1024-byte blocks filled with 0x1A) and leaves
// the shell on "exit". Faults are chosen by name.
class ScriptedVdrUnit : public QObject
{
    Q_OBJECT

public:
    enum Fault {
        NoFault,
        Silent,            // answers nothing at all
        NoPrompt,          // answers the size queries but never enters its shell
        CancelFile,        // answers "fsget" of the fault file with CAN
        CorruptBlockOnce,  // the first sending of block 2 carries a wrong CRC
        RepeatBlockOnce,   // block 2 is sent twice, as after a lost ACK
        HangUpInFile,      // the line goes dead when the fault file is to be sent
    };

    explicit ScriptedVdrUnit(PtyPair &pty, QObject *parent = nullptr);
    ~ScriptedVdrUnit() override;

    void addDayFile(const QString &name, const QByteArray &content) { m_files.insert(name, content); }
    // Answers the size query for `name` with `size` instead of the content's.
    void setAnnouncedSize(const QString &name, const QByteArray &size) { m_announced.insert(name, size); }
    void setFault(Fault fault, const QString &file = QString());

    // Names in the size queries that came with a sound checksum, in order.
    QStringList sizeQueries() const { return m_queries; }
    // Every sentence with a sound checksum, as it came (without its line end).
    QList<QByteArray> sentences() const { return m_sentences; }
    int badSentences() const { return m_badSentences; }
    // Names of the "fsget" commands, in order.
    QStringList fetches() const { return m_fetches; }
    // Blocks sent more than once.
    int blocksResent() const { return m_resent; }

private:
    enum Mode { Lines, AwaitingC, AwaitingAnswer, AwaitingEotAck };

    void onReadable();
    void onWritable();
    void send(const QByteArray &bytes);
    void handleByte(char byte);
    void handleLine(const QByteArray &line);
    void handleSentence(const QByteArray &line);
    void startFile(const QString &name);
    void sendBlock(bool again);
    void endFile(int code);
    void hangUp();
    QByteArray block(int index, bool corrupt) const;

    PtyPair &m_pty;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    QByteArray m_out;
    QByteArray m_line;
    QMap<QString, QByteArray> m_files;
    QMap<QString, QByteArray> m_announced;
    Fault m_fault = NoFault;
    QString m_faultFile;
    bool m_inShell = false;
    Mode m_mode = Lines;
    QString m_sending;
    int m_block = 0;
    bool m_corrupted = false;
    bool m_repeated = false;
    QStringList m_queries;
    QList<QByteArray> m_sentences;
    QStringList m_fetches;
    int m_badSentences = 0;
    int m_resent = 0;
    int m_keeper = -1;
};
