#include "SerialController.h"

#include "BuildConfig.h"
#include "Quaymark2Application.h"
#include "Redaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QTimer>

#include <algorithm>
#include <cstring>

namespace {

const quint16 kUnitVendorId = QM2_UNIT_USB_VID;
const quint16 kUnitProductId = QM2_UNIT_USB_PID;

// A line read takes at most this many bytes and stops after a '\n'.
const int kMaxPieceLength = 255;
// Line reads per pass: keeps the event loop responsive under a steady stream.
const int kMaxPiecesPerPass = 100;
const int kReplayIntervalMs = 10;
const int kCloseWaitMs = 500;

// Friendly names under which the unit's USB serial chip shows up.
const char *const kUnitChipNamePrefixes[] = {"STMicroelectronics", "STM Virtual", "STM32"};

// Ports that are never the unit's: parallel ports and the computer's own
// Bluetooth service port.
const struct {
    const char *text;
    bool prefixOnly;
} kExcludedPortNames[] = {
    {"LPT", true},
    {"Bluetooth-Incoming-Port", false},
};

QString cutAtNul(const QString &text)
{
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

bool isExcludedPortName(const QString &portName)
{
    for (const auto &row : kExcludedPortNames) {
        const QLatin1String text(row.text);
        if (row.prefixOnly ? portName.startsWith(text) : portName.contains(text))
            return true;
    }
    return false;
}

QString &declaredUnitPort()
{
    static QString name;
    return name;
}

QString logTimestamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("hh:mm:ss yyyy/MM/dd"));
}

// One piece of text as read from the line: Latin-1, up to its first NUL byte.
// The piece's line end stays, so a NUL costs only the line it is in rather
// than gluing the stub onto the next line.
QString pieceText(const char *bytes, qint64 length)
{
    const int kept = int(::strnlen(bytes, size_t(length)));
    if (kept < length && length > 0 && bytes[length - 1] == '\n')
        return QString::fromLatin1(bytes, kept) + QLatin1Char('\n');
    return QString::fromLatin1(bytes, kept);
}

bool isSameFile(const QString &a, const QString &b)
{
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

} // namespace

const QString SerialController::aisPortFriendlyName = QObject::tr("AIS Virtual COM Port");
QList<SerialController::PortRecord> SerialController::ports;

SerialController::SerialController(QObject *parent)
    : QObject(parent)
{
}

SerialController::~SerialController()
{
    if (IsOpen())
        Close();
    if (m_captureFile)
        CloseSave();
}

// ---- port enumeration ------------------------------------------------------

QList<SerialController::PortEntry> SerialController::GetSerialPorts()
{
    QList<PortRecord> records;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        records.append({info.portName(), info.description(),
                        info.hasVendorIdentifier() && info.hasProductIdentifier(),
                        info.vendorIdentifier(), info.productIdentifier()});
    }
    const QString &declared = declaredUnitPort();
    if (!declared.isEmpty()) {
        auto it = std::find_if(records.begin(), records.end(),
                               [&](const PortRecord &r) { return r.portName == declared; });
        if (it == records.end())
            it = records.insert(records.end(), PortRecord{declared, QString(), false, 0, 0});
        it->hasUsbIds = true;
        it->vendorId = kUnitVendorId;
        it->productId = kUnitProductId;
    }
    ports = records;
    return PortEntriesFromRecords(records);
}

QList<SerialController::PortEntry>
SerialController::PortEntriesFromRecords(const QList<PortRecord> &records)
{
    QList<PortEntry> entries;
    for (const PortRecord &record : records) {
        PortEntry entry;
        entry.portName = cutAtNul(record.portName);
        entry.friendlyName = cutAtNul(record.friendlyName);
        entry.isUnitPort = record.hasUsbIds && record.vendorId == kUnitVendorId
            && record.productId == kUnitProductId;
        if (entry.friendlyName.isEmpty())
            entry.friendlyName = entry.isUnitPort ? aisPortFriendlyName : entry.portName;
        if (isSTVirtualComPort(entry.friendlyName))
            entry.friendlyName = aisPortFriendlyName;
        if (!isExcludedPortName(entry.portName))
            entries.append(entry);
    }
    return entries;
}

QString SerialController::GetPortFriendlyName(const QString &portName)
{
    const auto entries = GetSerialPorts();
    for (const PortEntry &entry : entries) {
        if (entry.portName == portName)
            return entry.friendlyName;
    }
    return QString();
}

bool SerialController::isUsbPortUsed()
{
    const Quaymark2Application *app = Quaymark2Application::instance();
    if (!app)
        return false;
    const QString portName = app->PortName();
    const auto entries = GetSerialPorts();
    for (const PortEntry &entry : entries) {
        if (entry.portName == portName)
            return entry.isUnitPort;
    }
    return false;
}

bool SerialController::isSTVirtualComPort(const QString &friendlyName)
{
    for (const char *prefix : kUnitChipNamePrefixes) {
        if (friendlyName.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

void SerialController::DeclareUnitPortForTesting(const QString &portName)
{
    declaredUnitPort() = portName;
}

// ---- open and close --------------------------------------------------------

bool SerialController::Open(const QString &portName, SerialController::AISBuadRate baudRate)
{
    if (IsOpen() || portName.isEmpty())
        return false;
    m_errorText.clear();
    auto *port = new QSerialPort(portName, this);
    if (!port->open(QIODevice::ReadWrite)) {
        m_errorText = port->errorString();
        delete port;
        return false;
    }
    port->setBaudRate(BaudRateToBitsPerSecond(baudRate));
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);
    port->setDataBits(QSerialPort::Data8);
    port->setStopBits(QSerialPort::OneStop);
    port->setDataTerminalReady(true);
    // A pseudo-terminal, or an adapter without modem lines, refuses DTR. The
    // link works without it; the error must not stay on the port, where it
    // would make every later send look failed.
    port->clearError();

    m_port = port;
    ++m_generation;
    m_portLost = false;
    m_sendFailed = false;
    m_lineBuffer.clear();
    m_discardingLine = false;
    connect(port, &QSerialPort::readyRead, this, &SerialController::OnReceived);
    connect(port, &QSerialPort::errorOccurred, this, &SerialController::OnPortError);
    return true;
}

bool SerialController::OpenFile(const QString &fileName)
{
    if (IsOpen())
        return false;
    m_errorText.clear();
    // Every replayed line would be appended to the file being read, which
    // would then never end.
    if (m_captureFile && isSameFile(fileName, m_captureFile->fileName())) {
        m_errorText = tr("This file is the traffic log being recorded; stop the log before replaying it.");
        return false;
    }
    auto *file = new QFile(fileName);
    if (!file->open(QIODevice::ReadOnly)) {
        m_errorText = file->errorString();
        delete file;
        return false;
    }
    m_replayFile = file;
    ++m_generation;
    m_lineBuffer.clear();
    m_discardingLine = false;
    m_replayTimer = new QTimer(this);
    m_replayTimer->setInterval(kReplayIntervalMs);
    connect(m_replayTimer, &QTimer::timeout, this, &SerialController::OnReceived);
    m_replayTimer->start();
    return true;
}

bool SerialController::Close()
{
    bool wasOpen = false;
    // Close may be called by a receiver of one of our signals while the port
    // or the timer is still emitting: both are released with deleteLater.
    if (m_port) {
        QSerialPort *port = m_port;
        m_port = nullptr;
        port->disconnect(this);
        if (port->isOpen()) {
            port->setDataTerminalReady(false);
            QElapsedTimer waited;
            waited.start();
            while (port->bytesToWrite() > 0) {
                const qint64 left = kCloseWaitMs - waited.elapsed();
                if (left <= 0 || !port->waitForBytesWritten(int(left)))
                    break;
            }
            port->close();
        }
        port->deleteLater();
        wasOpen = true;
    }
    if (m_replayFile) {
        m_replayTimer->stop();
        m_replayTimer->disconnect(this);
        m_replayTimer->deleteLater();
        m_replayTimer = nullptr;
        m_replayFile->close();
        delete m_replayFile;
        m_replayFile = nullptr;
        wasOpen = true;
    }
    if (wasOpen)
        ++m_generation;
    // Work queued for the link just closed is void.
    m_readPassQueued = false;
    m_failureReportQueued = false;
    m_portLost = false;
    m_sendFailed = false;
    return wasOpen;
}

void SerialController::SetBaudRate(SerialController::AISBuadRate baudRate)
{
    if (m_port && m_port->isOpen())
        m_port->setBaudRate(BaudRateToBitsPerSecond(baudRate));
}

bool SerialController::IsOpen() const
{
    return m_port || m_replayFile;
}

bool SerialController::IsFile() const
{
    return m_replayFile;
}

QString SerialController::GetErrorMessage() const
{
    if (m_replayFile)
        return m_replayFile->errorString();
    if (m_port)
        return m_errorText.isEmpty() ? m_port->errorString() : m_errorText;
    if (!m_errorText.isEmpty())
        return m_errorText;
    return tr("Unknown error");
}

// ---- port failures ---------------------------------------------------------

void SerialController::OnPortError(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::ResourceError: // the device went away (unplugged, hung up)
    case QSerialPort::ReadError:
        if (m_portLost)
            return;
        m_portLost = true;
        break;
    case QSerialPort::WriteError: // the buffered output could not be written
        m_sendFailed = true;
        break;
    default:
        // Among them the refusal of modem-line requests on a port without
        // modem lines, which the link does without.
        return;
    }
    if (m_port) {
        m_errorText = m_port->errorString();
        // A line closed at the unit's end often comes with no reason of the
        // system's at all, only the device's placeholder for none.
        if (m_portLost && (m_errorText.isEmpty()
                           || m_errorText == QCoreApplication::translate("QIODevice", "Unknown error")))
            m_errorText = tr("The port was closed at the unit's end, as when it is unplugged or switched off.");
    }
    if (m_failureReportQueued)
        return;
    // The port is in the middle of its own notification: report from the
    // event loop, where receivers may close the link or open a message box.
    m_failureReportQueued = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this, [this, generation] { ReportPortFailure(generation); }, Qt::QueuedConnection);
}

void SerialController::ReportPortFailure(quint64 generation)
{
    if (generation != m_generation || !m_port)
        return;
    m_failureReportQueued = false;
    if (m_portLost) {
        // Stop the dead device's notifications before anyone runs the event
        // loop again; the link itself stays open until its owner, told by
        // Closed(), closes it.
        m_port->disconnect(this);
        m_port->close();
        emit SendError();
        if (generation == m_generation)
            emit Closed();
        if (generation == m_generation)
            Close();
    } else if (m_sendFailed) {
        m_sendFailed = false;
        emit SendError();
    }
}

// ---- sending ---------------------------------------------------------------

void SerialController::OnSend(QString text)
{
    // Nothing goes out during a replay, with nothing open, or once the port
    // is known to be gone (that loss is being reported already).
    if (!m_port || m_portLost)
        return;
    const QByteArray bytes = text.toLatin1();
    m_port->clearError();
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size() || m_port->error() != QSerialPort::NoError) {
        m_errorText = m_port->errorString();
        m_port->clearError();
        emit SendError();
        return;
    }
    emit Sent(RedactSecrets(QStringLiteral("> ") + text));
}

// ---- reception -------------------------------------------------------------

void SerialController::OnReceived()
{
    // A receiver that runs the event loop (a message box) must not start a
    // second pass in the middle of this one: lines would change order.
    if (m_inReadPass) {
        m_readPassDeferred = true;
        return;
    }
    m_inReadPass = true;
    if (m_replayFile)
        ReadReplayPiece();
    else if (m_port)
        ReadPortPieces();
    m_inReadPass = false;
    // The replay timer ticks again anyway; a port signals only for new bytes.
    if (m_readPassDeferred) {
        m_readPassDeferred = false;
        if (m_port)
            ScheduleReadPass();
    }
}

void SerialController::ReadPortPieces()
{
    const quint64 generation = m_generation;
    QSerialPort *const port = m_port;
    char piece[kMaxPieceLength + 1];
    for (int i = 0; i < kMaxPiecesPerPass; ++i) {
        if (generation != m_generation || port->bytesAvailable() <= 0)
            return;
        const qint64 length = port->readLine(piece, sizeof piece);
        if (length <= 0)
            return;
        HandleNewString(pieceText(piece, length));
    }
    // The port has read everything into its buffer already and will not
    // signal again until new bytes arrive: take the rest in another pass.
    if (generation == m_generation && port->bytesAvailable() > 0)
        ScheduleReadPass();
}

void SerialController::ScheduleReadPass()
{
    if (m_readPassQueued)
        return;
    m_readPassQueued = true;
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation != m_generation)
                return;
            m_readPassQueued = false;
            OnReceived();
        },
        Qt::QueuedConnection);
}

void SerialController::ReadReplayPiece()
{
    if (m_replayFile->atEnd()) {
        emit Closed();
        return;
    }
    char piece[kMaxPieceLength + 1];
    const qint64 length = m_replayFile->readLine(piece, sizeof piece);
    if (length <= 0) {
        // Unreadable: the log ends here.
        emit Closed();
        return;
    }
    HandleNewString(pieceText(piece, length));
}

void SerialController::HandleNewString(const QString &piece)
{
    // A line longer than one read comes in several pieces; only the first
    // can be a comment line of a traffic log or a sent line of a replay. A
    // later piece that happens to begin with '#' or '>' is part of its line.
    const bool startsLine = m_lineBuffer.isEmpty() && !m_discardingLine;
    if (startsLine && piece.startsWith(QLatin1Char('#')))
        return;
    if (startsLine && m_replayFile && piece.startsWith(QLatin1Char('>'))) {
        emit Sent(RedactSecrets(piece));
        return;
    }
    // The shell's prompt comes without a line end; it is passed on at once
    // and leaves any partial line alone.
    if (piece.size() < 3 && piece.endsWith(QLatin1Char('>'))) {
        emit Received(piece);
        emit ReceivedForDisplay(RedactSecrets(piece));
        return;
    }
    if (!piece.endsWith(QLatin1Char('\n'))) {
        if (m_discardingLine)
            return;
        if (m_lineBuffer.size() + piece.size() > kMaxPendingLine) {
            // No unit sends such a line: noise or a wrong baud rate. Drop
            // it, up to its line end, rather than grow.
            m_lineBuffer.clear();
            m_discardingLine = true;
            return;
        }
        m_lineBuffer += piece;
        return;
    }
    if (m_discardingLine) {
        m_discardingLine = false;
        return;
    }
    if (m_lineBuffer.isEmpty()) {
        CompleteLine(piece);
    } else {
        const QString line = m_lineBuffer + piece;
        m_lineBuffer.resize(0); // keeps the capacity for the next line
        CompleteLine(line);
    }
}

void SerialController::CompleteLine(const QString &line)
{
    const QString shown = RedactSecrets(line);
    if (m_captureFile)
        WriteToSaveFile(shown);
    emit Received(line);
    emit ReceivedForDisplay(shown);
}

// ---- traffic log -----------------------------------------------------------

bool SerialController::OpenSaveFile(const QString &fileName)
{
    if (m_captureFile)
        return false;
    m_saveErrorText.clear();
    // Opening for writing would empty the log that is being replayed.
    if (m_replayFile && isSameFile(fileName, m_replayFile->fileName())) {
        m_saveErrorText = tr("This file is the traffic log being replayed.");
        return false;
    }
    auto *file = new QFile(fileName);
    // Unbuffered, so that a full disk shows at the line that did not fit.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        m_saveErrorText = file->errorString();
        delete file;
        return false;
    }
    m_captureFile = file;
    m_saveErrorReported = false;
    WriteToSaveFile(QStringLiteral("#\r\n") + QObject::tr("# Quaymark2 Started log file at ")
                    + logTimestamp() + QStringLiteral("\r\n#\r\n"));
    return true;
}

bool SerialController::CloseSave()
{
    if (!m_captureFile)
        return false;
    WriteToSaveFile(QStringLiteral("#\r\n") + QObject::tr("# Quaymark2 Stopped log file at ")
                    + logTimestamp() + QStringLiteral("\r\n#\r\n"));
    if (!m_captureFile)
        return true; // a receiver of SaveError closed it already
    m_captureFile->close();
    delete m_captureFile;
    m_captureFile = nullptr;
    return true;
}

QString SerialController::GetSaveErrorMessage() const
{
    if (m_captureFile)
        return m_captureFile->errorString();
    if (!m_saveErrorText.isEmpty())
        return m_saveErrorText;
    return tr("Unknown error");
}

bool SerialController::WriteToSaveFile(const QString &text)
{
    // Latin-1, the encoding of the line: every received byte is kept as it
    // came and reads back the same in a replay.
    const QByteArray bytes = text.toLatin1();
    if (m_captureFile->write(bytes) == bytes.size())
        return true;
    // One report per log file; the owner decides whether to stop it.
    if (!m_saveErrorReported) {
        m_saveErrorReported = true;
        emit SaveError();
    }
    return false;
}
