#pragma once

#include "BaudRate.h"

#include <QList>
#include <QObject>
#include <QSerialPort>
#include <QString>

class QFile;
class QTimer;

// The program's one link to the unit: lists the computer's serial ports
// with names fit for the user, opens one port with the unit's line settings
// (8 data bits, no parity, 1 stop bit, no flow control, DTR raised), turns
// the received bytes into text lines, writes text to the port, records the
// received lines in a traffic log and replays such a log through the same
// path as if a unit were attached.
//
// Signals for the engine and for the views:
// - Received(QString): every completed line (with its line end) and every
//   prompt, unaltered. This is what the engine reads; it may carry secrets.
// - ReceivedForDisplay(QString): the same lines with secrets masked
//   (RedactSecrets). Views show this one, never Received.
// - Sent(QString): "> " and the text just written, with secrets masked. It
//   is for display only; a send that failed is not reported as Sent.
// - SendError(): a write failed, or the port went away. In the second case
//   Closed() follows at once and the link closes itself if its owner has
//   not closed it by then.
// - SaveError(): the traffic log could not be written; once per log file.
// - Closed(): the end of a replayed log (on every replay tick until the
//   owner closes the link), or the loss of the port.
//
// The traffic log stores the lines with secrets masked, written and read as
// Latin-1, the encoding of the line itself, so every byte survives a round
// trip through a log.
class SerialController : public QObject
{
    Q_OBJECT

public:
    // The link's baud rates; the values are those of BaudRateType.
    enum AISBuadRate {
        BAUD50 = ::BAUD50,
        BAUD75 = ::BAUD75,
        BAUD110 = ::BAUD110,
        BAUD134 = ::BAUD134,
        BAUD150 = ::BAUD150,
        BAUD200 = ::BAUD200,
        BAUD300 = ::BAUD300,
        BAUD600 = ::BAUD600,
        BAUD1200 = ::BAUD1200,
        BAUD1800 = ::BAUD1800,
        BAUD2400 = ::BAUD2400,
        BAUD4800 = ::BAUD4800,
        BAUD9600 = ::BAUD9600,
        BAUD14400 = ::BAUD14400,
        BAUD19200 = ::BAUD19200,
        BAUD38400 = ::BAUD38400,
        BAUD56000 = ::BAUD56000,
        BAUD57600 = ::BAUD57600,
        BAUD76800 = ::BAUD76800,
        BAUD115200 = ::BAUD115200,
        BAUD128000 = ::BAUD128000,
        BAUD256000 = ::BAUD256000
    };

    // One element of the port list.
    struct PortEntry
    {
        QString portName;     // the system's name; the key of the settings and of Open
        QString friendlyName; // the name shown to the user
        bool isUnitPort;      // the unit's own USB virtual COM port
    };

    // What the system reports of one port.
    struct PortRecord
    {
        QString portName;
        QString friendlyName;
        bool hasUsbIds;
        quint16 vendorId;
        quint16 productId;
    };

    // "AIS Virtual COM Port", the name shown for the unit's port.
    static const QString aisPortFriendlyName;

    explicit SerialController(QObject *parent = nullptr);
    ~SerialController() override;

    // The ports of the computer, enumerated afresh.
    static QList<PortEntry> GetSerialPorts();
    // The port list made of the given records, in their order.
    static QList<PortEntry> PortEntriesFromRecords(const QList<PortRecord> &records);
    // The friendly name of the port named exactly so; "" when there is none.
    static QString GetPortFriendlyName(const QString &portName);
    // Whether the port of the PortName setting is the unit's USB port; false
    // when the application object holds no settings.
    static bool isUsbPortUsed();
    // Whether a friendly name is that of the unit's USB serial chip.
    static bool isSTVirtualComPort(const QString &friendlyName);

    // Test seam: a pseudo-terminal is never enumerated. From now on the
    // enumeration lists a port of this name as the unit's USB port; an
    // empty name ends that.
    static void DeclareUnitPortForTesting(const QString &portName);

    bool Open(const QString &portName, SerialController::AISBuadRate baudRate);
    bool OpenFile(const QString &fileName);
    bool Close();
    void SetBaudRate(SerialController::AISBuadRate baudRate);
    bool IsOpen() const;
    bool IsFile() const;
    QString GetErrorMessage() const;
    // The port went away (unplugged, hung up) and the loss is being
    // reported; GetErrorMessage() gives the system's reason.
    bool IsPortLost() const { return m_portLost; }
    QString GetSaveErrorMessage() const;

    bool OpenSaveFile(const QString &fileName);
    bool CloseSave();

    // The longest text kept while waiting for a line end. Past it the
    // partial line is dropped, up to and including its line end.
    static constexpr int kMaxPendingLine = 4096;

signals:
    void SendError();
    void SaveError();
    void Sent(QString sent);
    void Received(QString received);
    void ReceivedForDisplay(QString received);
    void Closed();

public slots:
    void OnSend(QString text);
    void OnReceived();

private slots:
    void OnPortError(QSerialPort::SerialPortError error);

private:
    void ReadPortPieces();
    void ReadReplayPiece();
    void ScheduleReadPass();
    void HandleNewString(const QString &piece);
    void CompleteLine(const QString &line);
    void ReportPortFailure(quint64 generation);
    bool WriteToSaveFile(const QString &text);

    // Records of the last enumeration.
    static QList<PortRecord> ports;

    QSerialPort *m_port = nullptr;
    QFile *m_replayFile = nullptr;
    QFile *m_captureFile = nullptr;
    QString m_lineBuffer;
    QTimer *m_replayTimer = nullptr;

    // Counts opens and closes, so that work queued for one link is not
    // done on the next.
    quint64 m_generation = 0;
    bool m_discardingLine = false;
    bool m_readPassQueued = false;
    bool m_failureReportQueued = false;
    bool m_sendFailed = false;
    bool m_portLost = false;
    bool m_saveErrorReported = false;
    bool m_inReadPass = false;
    bool m_readPassDeferred = false;
    QString m_errorText;
    QString m_saveErrorText;
};
