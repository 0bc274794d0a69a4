#pragma once

#include "FakeUnitProfile.h"
#include "PtyPair.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

class QSocketNotifier;

// A unit on the far end of a pseudo-terminal, for tests that drive the
// program's real serial link.
//
//   auto unit = FakeUnit::tarvel(codes);     // one factory per family
//   unit->addFault(FakeUnit::Fault::NoReply, "vin", 0, 1);  // first "vin" unanswered
//   ... the program's serial link opens unit->portPath() ...
//   ... make the program ask ...
//   const int i = unit->waitForCommand("appver", 2000);
//   QVERIFY(i >= 0 && unit->commands().at(i).accessOk);
//   unit->sendSentence("$GPRMC,...");         // and the unit talks by itself
//
// A unit answers at any line speed unless one of the baud faults is set;
// then it answers only at its profile's rate (setBaudRate()).
//
// The unit reads what the program writes as lines, records each line exactly
// as received (received(), commands()), and answers by its profile: command
// sentences of the shell from the shell table, every other line from the
// line table. It runs on the test's own event loop, driven by socket
// notifiers, so a test must let the loop run while it waits (waitFor...(),
// QTRY_*, QSignalSpy::wait); a blocking wait such as
// QSerialPort::waitForReadyRead() starves the unit.
//
// Close the program's port before the unit goes (create the unit first):
// the serial library gives up its port lock only after the terminal is
// gone, and a test running beside this one that gets the same terminal
// number in that moment cannot open its port.
//
// The access codes and the test-mode phrase are given to the profile
// (FakeUnitProfile::Codes): a test of the program passes the build's values,
// a test of this equipment its own.
//
// Faults make the unit misbehave, for every line or only for lines whose
// command text (for a command sentence: the command with its escapes
// removed; otherwise the line as a profile row matches it) begins with a
// given text, for ever or a given number of times.
class FakeUnit : public QObject
{
    Q_OBJECT
public:
    enum class Fault {
        NoReply,        // "no-reply": the line is heard, nothing comes back
        LateReply,      // "late-reply": the answer after `param` ms (7000 when 0)
        DuplicateReply, // "duplicate-reply": every answer line twice
        Ignored,        // "reply-254": shell result code 254, empty value
        NotExecuted,    // "reply-1": shell result code 1, empty value
        EmptyValue,     // "empty-value": shell reply with an empty value field
        Noise,          // "noise": binary garbage before each line sent
        LongLine,       // "long-line": a sentence of `param` characters (1000 when 0) first
        WrongSequence,  // "wrong-sequence": shell reply numbered `param` (1 when 0) too high
        BadChecksum,    // "bad-checksum": every sentence sent with a wrong checksum
        BaudGarbage,    // "baud-garbage": away from the profile's rate, garbage comes back
        BaudSilent,     // "baud-silent": away from the profile's rate, nothing comes back
        HangUp,         // "hang-up": the line is hung up instead of answered
    };

    struct FaultSpec
    {
        Fault fault;
        // The baud faults take neither: they hold for every line, always.
        QString match;     // empty: every line
        int param = 0;
        int times = -1;    // how many answers it spoils; -1: all
        QByteArray bytes;  // Noise: the garbage to use instead of defaultNoise()
    };

    // One command sentence as the unit read it.
    struct Command
    {
        QByteArray line;       // exactly as received, CR LF included
        bool wellFormed = false; // seven fields, numbers where numbers belong, nothing left unescaped
        bool checksumOk = false;
        int level = -1;
        QString accessCode;
        bool accessOk = false;   // the code is the one of that level
        int returnType = 0;
        QString escaped;         // the command field as received
        QString text;            // the same with its escapes removed
        qint64 sequence = -1;
        int replyCode = -1;      // the result code answered; -1 when no answer went out
    };

    explicit FakeUnit(const FakeUnitProfile &profile, QObject *parent = nullptr);
    ~FakeUnit() override;

    static std::unique_ptr<FakeUnit> tarvel(const FakeUnitProfile::Codes &codes = FakeUnitProfile::testCodes());
    static std::unique_ptr<FakeUnit> tarvelIICS(const FakeUnitProfile::Codes &codes = FakeUnitProfile::testCodes());
    static std::unique_ptr<FakeUnit> tarvelIISO(const FakeUnitProfile::Codes &codes = FakeUnitProfile::testCodes());
    static std::unique_ptr<FakeUnit> vossik(const FakeUnitProfile::Codes &codes = FakeUnitProfile::testCodes());
    static std::unique_ptr<FakeUnit> olvaneIII(const FakeUnitProfile::Codes &codes = FakeUnitProfile::testCodes());
    static std::unique_ptr<FakeUnit> classA(const FakeUnitProfile::Codes &codes = FakeUnitProfile::testCodes());

    bool isOpen() const { return m_pty.isOpen(); }
    QString portPath() const { return m_portPath; }

    FakeUnitProfile &profile() { return m_profile; }
    const FakeUnitProfile &profile() const { return m_profile; }
    // The rate the unit talks at (meaningful with the baud faults).
    void setBaudRate(int bitsPerSecond) { m_profile.baudRate = bitsPerSecond; }
    // The rate the program's end of the line is set to; 0 when unknown.
    int lineSpeed() const { return m_pty.slaveSpeed(); }
    // Answers `command` (exact text) with `values` in turn, ahead of every
    // row of the profile.
    void setShellReply(const QString &command, const QStringList &values, int code = 255);
    // The state of the unit's line table ("idle" at the start).
    QString state() const { return m_state; }

    void addFault(Fault fault, const QString &match = QString(), int param = 0, int times = -1);
    void addFault(const FaultSpec &fault);
    void clearFaults() { m_faults.clear(); }
    static QString faultName(Fault fault);
    static bool faultFromName(const QString &name, Fault *fault);
    static QStringList faultNames();
    static QByteArray defaultNoise();

    // What the program sent.
    QList<QByteArray> received() const { return m_received; }
    QList<Command> commands() const { return m_commands; }
    QByteArray pendingInput() const { return m_partial; }
    void clearReceived();
    // Index of the first line from `from` on that begins with `prefix` or
    // satisfies `match`, waiting up to `timeoutMs` for it; -1 when none came.
    int waitForLine(const QByteArray &prefix, int timeoutMs, int from = 0);
    int waitForLineMatching(const std::function<bool(const QByteArray &)> &match, int timeoutMs, int from = 0);
    // Index into commands() of the first command from `from` on whose text
    // (escapes removed) equals `text`; -1 when none came in time.
    int waitForCommand(const QString &text, int timeoutMs, int from = 0);

    // What the unit sent, one entry per write.
    QList<QByteArray> sent() const { return m_sent; }
    // Bytes sent that the line has not taken yet (nobody reads it, or slowly).
    int pendingOutputSize() const { return m_pendingOut.size(); }

    // Bytes towards the program, unchanged (GNSS sentences, banners, noise).
    bool send(const QByteArray &bytes);
    // `text` from its start character through its last data character,
    // completed with checksum and CR LF.
    bool sendSentence(const QByteArray &text);

    // The unit's end of the line, for equipment that takes the line over for
    // a while (a file transfer on a thread of its own), and whether the unit
    // reads it meanwhile.
    int masterFd() const { return m_pty.masterFd(); }
    void setReading(bool on);

    // Hangs up the line; the unit is closed afterwards. The terminal's
    // number stays taken until the unit goes, so that no other test gets it
    // while the program still holds the dead port.
    void hangUp();

signals:
    // A complete line has arrived; the unit has not answered it yet.
    void lineReceived(const QByteArray &line);
    // The unit is done with the line: it has answered, or decided not to.
    void lineHandled();
    void bytesSent(const QByteArray &bytes);

private:
    struct Outgoing
    {
        QByteArray text;
        bool sentence;
    };

    static Outgoing outgoing(const QString &line);
    int waitUntilFound(const std::function<int()> &find, int timeoutMs);
    void onReadable();
    void onWritable();
    void handleLine(const QByteArray &line);
    void handleCommand(const QByteArray &line, const QByteArray &text, bool checksumOk);
    void handleOtherLine(const QByteArray &line);
    QVector<FaultSpec> takeFaults(const QString &key, bool shellCommand);
    void deliver(const QVector<Outgoing> &out, const QVector<FaultSpec> &faults);
    void transmit(const QByteArray &bytes);
    bool rateFaultActive(Fault *which) const;
    bool atWrongRate() const;
    void writeOut(const QByteArray &bytes);
    QByteArray shellReply(int code, const QString &echo, const QString &sequence, const QString &value) const;

    FakeUnitProfile m_profile;
    PtyPair m_pty;
    QString m_portPath;
    QString m_state = QStringLiteral("idle");
    QVector<FaultSpec> m_faults;
    QByteArray m_partial;
    QByteArray m_pendingOut;
    QList<QByteArray> m_received;
    QList<Command> m_commands;
    QList<QByteArray> m_sent;
    int m_heldSlave = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
};
