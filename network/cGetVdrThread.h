#pragma once

#include "BaudRate.h"
#include "VdrFileEntry.h"
#include "VdrRecord.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>

#include <memory>

class cSerialPort;
class QFile;
class QElapsedTimer;
class ProgressThrottle;

// Fetches a unit's voyage-data day files of a date range over a port of its
// own and turns their position records into "$GPRMC," lines in
// "vdrrmc.log" in the chosen folder. Runs on its own thread while the main
// window has handed the unit's port over; it touches no widget and reports
// through signals only. Every wait on the unit is bounded, so run() always
// returns.
class cGetVdrThread : public QThread
{
    Q_OBJECT

public:
    // Codes of updateStatus().
    enum Status {
        StatusListing = 0,     // the run begins: listing the day files
        StatusFetching = 1,    // size: total bytes of the files found
        StatusConverting = 2,  // size: valid records kept
        StatusComplete = 3,    // everything found was fetched and written
        StatusFailed = 4,      // the run did not complete (port, silent unit, a file, the folder)
        StatusNoFiles = 5,     // the range holds no day file
    };

    // The waits on the unit. The defaults are the unit's; tests shorten them.
    struct Timing {
        int lineMs = 1000;            // a size answer, a prompt, a line of the shell
        int shellReplyMs = 5000;      // the whole wait for a command's echo and "Return:" line
        int headerByteMs = 1000;      // each byte while waiting for a block header
        int firstHeaderMs = 300;      // from 'C' to the first header
        int blockMs = 7000;           // from a header to the end of its block
        int nextHeaderMs = 10000;     // from an answer to the next header
        int blockByteMs = 100;        // each byte of a block
        int repeatedBlockMs = 1000;   // the rest of a block sent again
        int returnTextMs = 1000;      // for "Return: " after a file
    };

    cGetVdrThread(QString portName, BaudRateType baudRate, long start, long end, QString outputFolder,
                  QObject *parent = nullptr);
    ~cGetVdrThread() override;

    // Before start().
    void setTiming(const Timing &timing) { m_timing = timing; }

signals:
    void updateStatus(int status, int size);
    // Days handled while listing, bytes fetched while retrieving, lines
    // written while converting; thinned to what a progress bar needs, the
    // last value of a phase always sent.
    void updateProgressBar(int update);
    void noFilesFound();

protected:
    void run() override;

private:
    enum class Fault { None, PortNotOpened, UnitSilent, NoPrompt, FileFailed, PortLost, OutputFailed };

    bool createFileList();
    bool queryDaySize(const QByteArray &command, int &size, bool &answered);
    long retrieve(long start, long end, bool reportProgress);
    bool enterShell();
    bool fetchFile(const VdrFileEntry &entry);
    qint64 receiveBlocks(QFile &file, const QElapsedTimer &sinceRequest);
    void waitForReturnText();
    void keepRecords(const QString &path, int size);
    int output(const char *path);
    void report(ProgressThrottle &throttle, qint64 value, bool last);
    void nak(bool &nakPending, bool markPending);

    QList<VdrRecord> m_records;
    qint64 m_start;
    qint64 m_end;
    int m_total = 0;
    QList<VdrFileEntry> m_files;
    QString m_portName;
    BaudRateType m_baud;
    QString m_outputFolder;
    std::unique_ptr<cSerialPort> m_port;
    Timing m_timing;
    Fault m_fault = Fault::None;
};

// Writes a shell command line (ending in CR LF) and, when asked, waits for
// its echo and for the unit's "Return:" line. Both waits together last at
// most `replyMs`; each line is read with `lineMs`.
void sendShellCommand(cSerialPort *port, const QByteArray &line, bool waitForEcho, bool waitForReturn,
                      int lineMs = 1000, int replyMs = 5000);
