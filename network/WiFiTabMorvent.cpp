#include "WiFiTabMorvent.h"

#include "AisController.h"
#include "SerialController.h"
#include "cMorventPasswordChange.h"
#include "cSerialPort.h"
#include "ui_WiFiTabMorvent.h"

#include <QDir>
#include <QLayout>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QMessageBox>
#include <QRegExp>
#include <QRegExpValidator>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using MorventNetworkFile::Key;

// Static because morventPortRead() and morventPortWrite() are plain functions that receive no tab:
// they find the port here. It is null outside a transfer, and there can be just one transfer at a
// time.
cSerialPort *WiFiTabMorvent::m_port = nullptr;
// Counts failed fetches in a row across calls of retreiveData(); a successful fetch sets it back
// to 0.
int WiFiTabMorvent::m_retry_count = 0;

namespace {

// How often one call of retreiveData() starts the receive again on the same open port.
// kRetriesInARow instead limits how many failed calls in a row ask for a whole new fetch.
const int kReceiveAttempts = 5;
const int kRetriesInARow = 5;
const unsigned long kWritePiece = 32;
const QString kAddressShownEmpty = QStringLiteral("000.000.000.000");

// One octet from 0 to 255 that may be padded with blanks or zeros. "192", "010", " 10", "10 " and
// "1" fit. A two-digit number needs a blank or a zero beside it, so a bare "10" does not fit, and
// "256" matches no alternative.
const QString kOctet = QStringLiteral(
    "(([ 0]+)|([ 0]*[0-9] *)|([0-9][0-9] )|([ 0][0-9][0-9])|(1[0-9][0-9])|([2][0-4][0-9])|(25[0-5]))");

QString addressPattern()
{
    return QLatin1Char('^') + kOctet + QLatin1String("\\.") + kOctet + QLatin1String("\\.") + kOctet
        + QLatin1String("\\.") + kOctet + QLatin1Char('$');
}

// A folder of the user's alone for one transfer's file, removed with all
// it holds when the transfer ends.
std::unique_ptr<QTemporaryDir> createPrivateFolder()
{
    return std::unique_ptr<QTemporaryDir>(new QTemporaryDir(QDir::tempPath() + QLatin1String("/qm2-network-file-XXXXXX")));
}

// Creates an empty file in `folder` that only the user may read or write,
// under a name no other file has; empty when that fails.
QString createPrivateFile(const QTemporaryDir &folder, const QString &stem)
{
    QTemporaryFile file(folder.path() + QLatin1Char('/') + stem + QLatin1String("-XXXXXX"));
    // The file must outlive this object, since just its name is handed on. Leaving the function
    // closes it, and the transfer then opens it again by name.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return file.fileName();
}

// Makes sure that `path` is a file that only the user may read or write,
// creating it so when it is missing; false when that fails. A file that is
// there already is one that this tab created so.
bool ensurePrivateFile(const QString &path)
{
    const QByteArray local = QFile::encodeName(path);
    const int fd = ::open(local.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

}  // namespace

// ---- the transfer channel --------------------------------------------------

unsigned long morventPortRead(unsigned char *buffer, unsigned long count, unsigned int timeoutMs)
{
    // Returns the number of bytes actually read, which is less than `count` when the time runs out
    // or the port closes, and 0 without a port or buffer.
    cSerialPort *port = WiFiTabMorvent::m_port;
    if (!port || !buffer)
        return 0;
    char *const out = reinterpret_cast<char *>(buffer);
    // Started once, so `timeoutMs` covers the whole count and does not begin anew with each byte
    // that arrives.
    QElapsedTimer timer;
    timer.start();
    unsigned long got = 0;
    while (got < count) {
        const int n = port->read(out + got, int(count - got), -1);
        if (n > 0) {
            got += static_cast<unsigned long>(n);
            continue;
        }
        // Looked at after a read that brought nothing; bytes collected before the port closed are
        // still returned.
        if (!port->isOpen())
            break;
        // With 250 ms allowed and 100 elapsed, 150 are left and a blocking read is used; with 180
        // elapsed, 70 are left and the loop sleeps 1 ms between reads until the time is up.
        const qint64 left = qint64(timeoutMs) - timer.elapsed();
        if (left <= 0)
            break;
        if (left >= 100) {
            // A blocking read sleeps on the device until the bytes come.
            const int m = port->read(out + got, int(count - got), int(left));
            if (m > 0)
                got += static_cast<unsigned long>(m);
        } else {
            // The device's waits come in tenths of a second; a shorter one
            // is slept away in small steps instead of spinning.
            QThread::msleep(1);
        }
    }
    return got;
}

// Hands the data to the port in pieces of at most 32 bytes: 100 bytes go out as 32, 32, 32 and 4.
// The unnamed last parameter, the timeout, is not used.
unsigned long morventPortWrite(unsigned char const *buffer, unsigned long count, unsigned int)
{
    cSerialPort *port = WiFiTabMorvent::m_port;
    if (!port || !buffer)
        return 0;
    unsigned long written = 0;
    while (written < count) {
        const unsigned long piece = qMin(kWritePiece, count - written);
        port->write(reinterpret_cast<const char *>(buffer) + written, int(piece));
        written += piece;
    }
    return written;
}

// The transfer calls take a progress function; this tab shows no progress, so it passes one that
// does nothing.
void ignoreTransferProgress(int)
{
}

// ---- construction ----------------------------------------------------------

WiFiTabMorvent::WiFiTabMorvent(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::WiFiTabMorvent)
{
    m_addressValidator = new QRegExpValidator(QRegExp(addressPattern(), Qt::CaseSensitive), this);
    // A name needs at least one character and may not contain white space anywhere.
    m_nameValidator = new QRegExpValidator(QRegExp(QStringLiteral("^\\S+$"), Qt::CaseSensitive), this);
    ui->setupUi(this);

    for (QLineEdit *field : {ui->lineEdit_AP_IP_address, ui->lineEdit_AP_IP_subnet, ui->lineEdit_AP_IP_gateway,
                             ui->lineEdit_S_IP_address, ui->lineEdit_S_IP_subnet, ui->lineEdit_S_IP_gateway})
        field->setValidator(m_addressValidator);
    for (QLineEdit *field : {ui->lineEdit_AP_SSID, ui->lineEdit_host_name, ui->lineEdit_S_network_SSID})
        field->setValidator(m_nameValidator);

    // The label is reserved for a failed read and stays hidden until setFileState() has that to
    // report.
    ui->label_file_state->hide();
    // The form's size is the least the tab takes; larger fonts than the
    // form was drawn with make it larger rather than cut its texts.
    setMinimumSize(minimumSize().expandedTo(layout()->minimumSize()));
    // Nothing is known of a unit before one is connected.
    disableAll();
    emit SetEditedState();
}

WiFiTabMorvent::~WiFiTabMorvent()
{
    // m_port is static and would outlive the tab, leaving the device open.
    releasePort();
}

// ---- selection -------------------------------------------------------------

void WiFiTabMorvent::TabSelected()
{
    m_selected = true;
    if (SerialController::isUsbPortUsed())
        return;
    // Done before the box opens, because exec() blocks until the user has closed it.
    enableControlsUsb(false);
    QMessageBox box(QMessageBox::Information, QString(),
                    tr("WiFi configuration can only be carried out via a USB connection."), QMessageBox::Ok);
    box.setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/Quaymark2.ico")));
    box.exec();
}

void WiFiTabMorvent::TabDeselected()
{
    m_selected = false;
}

bool WiFiTabMorvent::IsSelected() const
{
    return m_selected;
}

void WiFiTabMorvent::UpdateTab()
{
}

// ---- link and readiness ----------------------------------------------------

void WiFiTabMorvent::OnAisOpened(AisController *aisController)
{
    m_engine = aisController;
    m_ready = false;
    m_edited_state = 0;
    emit SetEditedState();
    m_updating = false;
    if (aisController) {
        connect(aisController, &AisController::morventFtaReceived, this, &WiFiTabMorvent::onMorventFtaReceived,
                Qt::UniqueConnection);
        connect(aisController, &AisController::morventPowerStateReceived, this,
                &WiFiTabMorvent::onMorventPowerStateReceived, Qt::UniqueConnection);
    }
    // A new unit: its file has not been read yet, and what the tab shows may
    // be another unit's, so nothing can be edited until it has been.
    m_powerReported = false;
    m_outgoing.clear();
    m_unfinished.clear();
    // Short hand-overs of an earlier unit do not use up this one's retries.
    m_retry_count = 0;
    setFileState(FileNotRead);
    disableAll();
}

void WiFiTabMorvent::OnAisClosed(AisController *aisController)
{
    if (aisController) {
        disconnect(aisController, &AisController::morventFtaReceived, this, &WiFiTabMorvent::onMorventFtaReceived);
        disconnect(aisController, &AisController::morventPowerStateReceived, this,
                   &WiFiTabMorvent::onMorventPowerStateReceived);
    }
    // Without an engine enableControls() allows nothing, so a late call cannot open the fields of
    // a unit that is gone.
    m_engine = nullptr;
    m_ready = false;
    m_edited_state = 0;
    emit SetEditedState();
    m_updating = false;
    m_powerReported = false;
    m_outgoing.clear();
    m_unfinished.clear();
    disableAll();
}

void WiFiTabMorvent::OnIsReadyChange(bool ready)
{
    // A change of readiness in either direction drops the edited mark, while m_settings keeps its
    // values.
    m_ready = ready;
    m_edited_state = 0;
    emit SetEditedState();
    m_updating = false;
    // Locking the unit's other tabs passes through here: locked, nothing
    // can be changed; unlocked, what fits the module's state comes back.
    if (!ready) {
        disableAll();
        return;
    }
    // The power switch is offered once the unit has reported its power state; before that, its
    // position would be a guess. enableControls() does not touch this button, so it is set here.
    ui->radioButton_wireless_PCA_off->setEnabled(m_engine && m_powerReported);
    enableControls(false);
}

// ---- the unit's answers ----------------------------------------------------

void WiFiTabMorvent::onMorventPowerStateReceived(bool state)
{
    // m_wireless_off also follows the user's clicks on the power switch, whereas
    // m_wireless_off_reported is set here from what the unit said.
    m_wireless_off = state;
    m_wireless_off_reported = state;
    m_powerReported = true;
    // setChecked() does not emit clicked(), so the unit's report does not reach the slot that
    // handles the user's switching.
    ui->radioButton_wireless_PCA_off->setChecked(state);
    ui->radioButton_wireless_PCA_off->setEnabled(m_engine && SerialController::isUsbPortUsed());
    enableControls(false);
}

void WiFiTabMorvent::onMorventFtaReceived(int file_size, bool received)
{
    // The direction is kept because the port arrives later, in
    // onMorventFileTransferStartReceived(), which chooses between receiving and sending by it. The
    // size is stored for that direction and the other one is set to 0.
    m_receiving = received;
    m_receiveSize = received ? file_size : 0;
    m_sendSize = received ? 0 : file_size;
    if (received) {
        if (file_size > 0) {
            emit startMorventFileTransfer();
            return;
        }
        // The unit has no file to give.
        fetchFailed();
        // False means that no new fetch is wanted: a unit without a file would give the same
        // answer again.
        emit endMorventFileTransferReceive(false);
        return;
    }
    // Sending needs both a positive size from the unit and content frozen by getSendFileDetails().
    // The flag of endMorventFileTransferSend() is true for a failure.
    if (file_size > 0 && !m_outgoing.isEmpty()) {
        emit startMorventFileTransfer();
        return;
    }
    // The unit will take no file, or the tab has none to give: the file did
    // not reach the unit.
    m_outgoing.clear();
    emit endMorventFileTransferSend(true);
}

void WiFiTabMorvent::onMorventFileTransferStartReceived(QString port, BaudRateType baud_rate)
{
    if (!acquireSerialPort(port, baud_rate)) {
        // A failed open leaves the new port object in m_port, so it has to be deleted here. Each
        // direction then reports its failure through its own end signal, as when the transfer was
        // refused.
        releasePort();
        if (m_receiving) {
            fetchFailed();
            emit endMorventFileTransferReceive(false);
        } else {
            m_outgoing.clear();
            emit endMorventFileTransferSend(true);
        }
        return;
    }
    if (m_receiving)
        retreiveData();
    else
        sendData();
}

// ---- the transfer ----------------------------------------------------------

bool WiFiTabMorvent::acquireSerialPort(QString port, BaudRateType baud_rate)
{
    m_portName = port;
    m_baudRate = baud_rate;
    // A port left from an earlier transfer is closed first; overwriting the pointer would leak it
    // and could keep the same device occupied.
    releasePort();
    m_port = new cSerialPort;
    if (!m_port->open(port.toLatin1().constData(), baud_rate))
        return false;
    // Input waiting from before the transfer would otherwise be read as the start of its first
    // block.
    m_port->flushInput();
    return true;
}

void WiFiTabMorvent::releasePort()
{
    // May be called at any time and repeatedly: without a port it does nothing, and the pointer is
    // null afterwards, which makes the channel functions return 0.
    if (!m_port)
        return;
    m_port->close();
    delete m_port;
    m_port = nullptr;
}

void WiFiTabMorvent::retreiveData()
{
    std::unique_ptr<QTemporaryDir> folder = createPrivateFolder();
    m_transferPath = folder->isValid() ? createPrivateFile(*folder, QStringLiteral("rec_usernet")) : QString();

    int got = 0;
    if (!m_transferPath.isEmpty() && m_port && m_receiveSize > 0) {
        const QByteArray local = m_transferPath.toLocal8Bit();
        cXmodem1K xmodem(morventPortRead, morventPortWrite);
        xmodem.setTiming(m_timing);
        for (int attempt = 0; attempt < kReceiveAttempts && got < m_receiveSize; ++attempt) {
            // An attempt that failed removed the file, and the engine would
            // create the next one with the default mode.
            if (!ensurePrivateFile(m_transferPath))
                break;
            got = xmodem.receiveFile(local.constData(), m_receiveSize, ignoreTransferProgress);
            if (got == -1) {
                m_port->flushInput();
                break;
            }
        }
    }

    bool retry = false;
    // A file is read only when every announced byte has arrived.
    if (got == m_receiveSize && m_receiveSize > 0 && readReceivedFile()) {
        m_retry_count = 0;
    } else {
        retry = m_retry_count < kRetriesInARow;
        m_retry_count = retry ? m_retry_count + 1 : 0;
        fetchFailed();
    }

    if (!m_transferPath.isEmpty())
        QFile::remove(m_transferPath);
    m_transferPath.clear();
    folder.reset();
    releasePort();
    emit endMorventFileTransferReceive(retry);
}

void WiFiTabMorvent::sendData()
{
    std::unique_ptr<QTemporaryDir> folder = createPrivateFolder();
    int size = 0;
    int sent = 0;
    if (folder->isValid()) {
        m_transferPath = createPrivateFile(*folder, QStringLiteral("usernet"));
        // Returns the bytes written, or 0 on failure, in which case nothing is sent and the end
        // signal below reports the failure.
        size = m_transferPath.isEmpty() ? 0 : createOutputFile();
    }
    if (size > 0 && m_port) {
        const QByteArray local = m_transferPath.toLocal8Bit();
        cXmodem1K xmodem(morventPortRead, morventPortWrite);
        xmodem.setTiming(m_timing);
        sent = xmodem.sendFile(local.constData(), ignoreTransferProgress);
    }

    if (!m_transferPath.isEmpty())
        QFile::remove(m_transferPath);
    m_transferPath.clear();
    folder.reset();
    // Emptied whatever the outcome: another send needs a new call of getSendFileDetails(), and
    // until then onMorventFtaReceived() refuses.
    m_outgoing.clear();
    releasePort();
    // True reports a failure. For a file of 600 bytes with 600 announced, sending 600 gives false
    // and sending 512 gives true; so does a file that could not be written.
    emit endMorventFileTransferSend(size == 0 || sent < size || sent < m_sendSize);
}

int WiFiTabMorvent::createOutputFile()
{
    if (m_transferPath.isEmpty() || m_outgoing.isEmpty())
        return 0;
    QFile file(m_transferPath);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        return 0;
    // flush() is part of the test because write() may just fill a buffer, and a full disk would
    // show up when that is written out. An incomplete file counts as size 0.
    const bool complete = file.write(m_outgoing) == m_outgoing.size() && file.flush();
    const qint64 size = file.size();
    file.close();
    return complete ? int(size) : 0;
}

QString WiFiTabMorvent::getSendFileDetails(int &size)
{
    // Only a file read from this unit in this connection is sent back: any
    // other values could be another unit's, or defaults that would
    // overwrite this unit's settings.
    m_outgoing.clear();
    // The text is frozen here, so edits made between the announced size and the transfer do not
    // change what is sent. Without a file read, `size` is 0 and there is nothing to send.
    if (m_fileState == FileRead)
        m_outgoing = MorventNetworkFile::write(m_settings);
    size = m_outgoing.size();
    return QString::fromLatin1(kUnitNetworkFilePath);
}

// ---- reading the received file ---------------------------------------------

void WiFiTabMorvent::processReceivedData()
{
    readReceivedFile();
}

bool WiFiTabMorvent::readReceivedFile()
{
    QFile file(m_transferPath);
    if (m_transferPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    // Setting the widgets from the file must not look like edits, so the change slots are kept
    // quiet while the lines are processed.
    m_updating = true;
    int keys = 0;
    const QString text = QString::fromUtf8(file.readAll());
    file.close();
    for (QString line : text.split(QLatin1Char('\n'))) {
        // Splitting at line feeds leaves the carriage return of a CR LF ending on the line, where
        // it would become part of the value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (readLine(line))
            ++keys;
    }
    m_updating = false;
    // A file that sets no key is no network file.
    if (keys > 0) {
        m_unfinished.clear();
        setFileState(FileRead);
    }
    // Comes after the state is set, because enableControls() opens the fields by m_fileState and
    // by the mode just read.
    enableControls(false);
    return keys > 0;
}

bool WiFiTabMorvent::readLine(const QString &line)
{
    QString value;
    const Key key = MorventNetworkFile::parseLine(line, &value);
    // KeyCount is one past the last real key and here means that the line sets none; such a line
    // changes nothing and is not counted.
    if (key == MorventNetworkFile::KeyCount)
        return false;
    processValue(key, value);
    return true;
}

void WiFiTabMorvent::processLine(QString line)
{
    readLine(line);
}

void WiFiTabMorvent::processValue(Key key, const QString &value)
{
    // Stored first, because showValue() takes what it shows from m_settings and not from `value`.
    MorventNetworkFile::store(key, value, m_settings);
    showValue(key);
}

void WiFiTabMorvent::process_apssid(QString value)
{
    // This and the following process_ methods give a single value the same path as a line of the
    // file: into m_settings, then onto its widget, without marking the tab as edited.
    processValue(MorventNetworkFile::ApSsid, value);
}

void WiFiTabMorvent::process_appasswd(QString value)
{
    processValue(MorventNetworkFile::ApPasswd, value);
}

void WiFiTabMorvent::process_apipaddr(QString value)
{
    processValue(MorventNetworkFile::ApIpAddr, value);
}

void WiFiTabMorvent::process_apsubnet(QString value)
{
    processValue(MorventNetworkFile::ApSubnet, value);
}

void WiFiTabMorvent::process_apgateway(QString value)
{
    processValue(MorventNetworkFile::ApGateway, value);
}

void WiFiTabMorvent::process_port(QString value)
{
    processValue(MorventNetworkFile::Port, value);
}

void WiFiTabMorvent::process_wifimode(QString value)
{
    processValue(MorventNetworkFile::WifiMode, value);
}

void WiFiTabMorvent::process_networkssid(QString value)
{
    processValue(MorventNetworkFile::NetworkSsid, value);
}

void WiFiTabMorvent::process_networkauth(QString value)
{
    processValue(MorventNetworkFile::NetworkAuth, value);
}

void WiFiTabMorvent::process_networkpasswd(QString value)
{
    processValue(MorventNetworkFile::NetworkPasswd, value);
}

void WiFiTabMorvent::process_networkprotocol(QString value)
{
    processValue(MorventNetworkFile::NetworkProtocol, value);
}

void WiFiTabMorvent::process_listenerport(QString value)
{
    processValue(MorventNetworkFile::ListenerPort, value);
}

void WiFiTabMorvent::process_stationdchpmode(QString value)
{
    processValue(MorventNetworkFile::StationDchpMode, value);
}

void WiFiTabMorvent::process_stationipaddress(QString value)
{
    processValue(MorventNetworkFile::StationIpAddr, value);
}

void WiFiTabMorvent::process_stationsubnet(QString value)
{
    processValue(MorventNetworkFile::StationSubnet, value);
}

void WiFiTabMorvent::process_stationgateway(QString value)
{
    processValue(MorventNetworkFile::StationGateway, value);
}

void WiFiTabMorvent::process_hostname(QString value)
{
    processValue(MorventNetworkFile::HostName, value);
}

// ---- showing the settings --------------------------------------------------

void WiFiTabMorvent::showValue(Key key)
{
    // The earlier value is put back at the end instead of false, since readReceivedFile() comes
    // through here with the flag already set and needs it to stay so for the remaining lines.
    const bool was = m_updating;
    m_updating = true;
    const MorventNetworkSettings &s = m_settings;
    switch (key) {
    case MorventNetworkFile::ApSsid:
        ui->lineEdit_AP_SSID->setText(s.apssid);
        break;
    case MorventNetworkFile::ApPasswd:
        ui->lineEdit_AP_password->setText(s.appasswd);
        break;
    case MorventNetworkFile::ApIpAddr:
        ui->lineEdit_AP_IP_address->setText(s.apipaddr);
        break;
    case MorventNetworkFile::ApSubnet:
        ui->lineEdit_AP_IP_subnet->setText(s.apsubnet);
        break;
    case MorventNetworkFile::ApGateway:
        ui->lineEdit_AP_IP_gateway->setText(s.apgateway);
        break;
    case MorventNetworkFile::Port:
        ui->spinBox_AP_port->setValue(s.port);
        break;
    case MorventNetworkFile::WifiMode: {
        // The values 0, 1 and 2 have a button each; any other value gives null.
        QRadioButton *mode = s.wifimode == 0 ? ui->radioButtonNone
                             : s.wifimode == 1 ? ui->radioButton_AccessMode
                             : s.wifimode == 2 ? ui->radioButton_StationMode
                                               : nullptr;
        if (mode) {
            mode->setChecked(true);
        } else {
            // No button stands for the value: all three are cleared.
            for (QRadioButton *button : {ui->radioButtonNone, ui->radioButton_AccessMode, ui->radioButton_StationMode}) {
                // A checked button in an exclusive group cannot be unchecked by setChecked(false),
                // so exclusiveness is lifted for the moment of clearing.
                button->setAutoExclusive(false);
                button->setChecked(false);
                button->setAutoExclusive(true);
            }
        }
        break;
    }
    case MorventNetworkFile::NetworkSsid:
        ui->lineEdit_S_network_SSID->setText(s.networkssid);
        break;
    case MorventNetworkFile::NetworkAuth:
        // Checked for 2 and unchecked for anything else; on_radioButton_auth_toggled() stores 2
        // and 1 in the same sense.
        ui->radioButton_auth->setChecked(s.networkauth == 2);
        break;
    case MorventNetworkFile::NetworkPasswd:
        ui->lineEdit_S_password->setText(s.networkpasswd);
        break;
    case MorventNetworkFile::NetworkProtocol:
        // A value other than 2 is shown as TCP, so one of the two buttons is checked whatever the
        // file holds.
        if (s.networkprotocol == 2)
            ui->radioButton_udp->setChecked(true);
        else
            ui->radioButton_tcp->setChecked(true);
        break;
    case MorventNetworkFile::ListenerPort:
        ui->spinBox_NET_port->setValue(s.listenerport);
        break;
    case MorventNetworkFile::StationDchpMode:
        ui->radioButton_dchp->setChecked(s.stationdchpmode == 2);
        break;
    case MorventNetworkFile::StationIpAddr:
        ui->lineEdit_S_IP_address->setText(s.stationipaddr);
        break;
    case MorventNetworkFile::StationSubnet:
        ui->lineEdit_S_IP_subnet->setText(s.stationsubnet);
        break;
    case MorventNetworkFile::StationGateway:
        ui->lineEdit_S_IP_gateway->setText(s.stationgateway);
        break;
    case MorventNetworkFile::HostName:
        ui->lineEdit_host_name->setText(s.hostname);
        break;
    case MorventNetworkFile::KeyCount:
        break;
    }
    m_updating = was;
}

void WiFiTabMorvent::showSettings()
{
    // Walks the keys from 0 up to KeyCount, which works because KeyCount comes after them in the
    // enumeration.
    for (int i = 0; i < MorventNetworkFile::KeyCount; ++i)
        showValue(Key(i));
    // Empty addresses look as they do before any file has been read.
    const bool was = m_updating;
    m_updating = true;
    for (QLineEdit *field : {ui->lineEdit_AP_IP_address, ui->lineEdit_AP_IP_subnet, ui->lineEdit_AP_IP_gateway,
                             ui->lineEdit_S_IP_address, ui->lineEdit_S_IP_subnet, ui->lineEdit_S_IP_gateway}) {
        // The zeros are for display alone: m_settings keeps its empty address, so the placeholder
        // does not reach a file that is written.
        if (field->text().isEmpty())
            field->setText(kAddressShownEmpty);
    }
    m_updating = was;
}

void WiFiTabMorvent::setFileState(FileState state)
{
    // This state decides elsewhere too: FileRead is the condition for editing in enableControls()
    // and for sending in getSendFileDetails(). Callers refresh the controls themselves.
    m_fileState = state;
    if (state == FileReadFailed) {
        ui->label_file_state->setText(tr("The network configuration file could not be read from the unit."));
        ui->label_file_state->show();
    } else {
        ui->label_file_state->clear();
        ui->label_file_state->hide();
    }
}

void WiFiTabMorvent::fetchFailed()
{
    // Nothing of an earlier unit, or of an earlier read, stays to be shown,
    // edited or sent.
    m_settings = MorventNetworkSettings();
    m_outgoing.clear();
    m_unfinished.clear();
    showSettings();
    setFileState(FileReadFailed);
    enableControls(false);
}

bool WiFiTabMorvent::isFileReadFailed() const
{
    return m_fileState == FileReadFailed;
}

bool WiFiTabMorvent::isApModeBeingSet() const
{
    // Asks for state 1 exactly: with an unfinished address the state is 2, and the mode does not
    // count as being set.
    return m_edited_state == 1 && m_settings.wifimode == 1;
}

bool WiFiTabMorvent::isStationModeBeingSet() const
{
    return m_edited_state == 1 && m_settings.wifimode == 2;
}

// ---- enabling --------------------------------------------------------------

void WiFiTabMorvent::enableControls(bool disable)
{
    // The settings can be changed only for a module that is on and whose
    // file has been read from the unit connected now.
    const bool allowed = !disable && !m_wireless_off && m_engine && m_fileState == FileRead;
    ui->radioButton_AccessMode->setEnabled(allowed);
    ui->radioButton_StationMode->setEnabled(allowed);
    ui->radioButtonNone->setEnabled(allowed);
    if (allowed) {
        // At most one group opens: mode 1 opens the access point's fields, mode 2 the station's,
        // and mode 0 neither. The slots that change the mode therefore call this method after
        // storing it.
        enableAccessPointControls(m_settings.wifimode == 1);
        enableStationControls(m_settings.wifimode == 2);
    } else {
        enableAccessPointControls(false);
        enableStationControls(false);
    }
}

void WiFiTabMorvent::enableAccessPointControls(bool enable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->lineEdit_AP_SSID, ui->pushButton_new_AP_password,
                                                       ui->lineEdit_AP_IP_address, ui->lineEdit_AP_IP_subnet,
                                                       ui->lineEdit_AP_IP_gateway, ui->spinBox_AP_port})
        w->setEnabled(enable);
}

void WiFiTabMorvent::enableStationControls(bool enable)
{
    for (QWidget *w : std::initializer_list<QWidget *>{ui->lineEdit_host_name, ui->lineEdit_S_network_SSID,
                                                       ui->pushButton_new_S_password, ui->radioButton_dchp,
                                                       ui->radioButton_auth, ui->spinBox_NET_port,
                                                       ui->radioButton_tcp, ui->radioButton_udp})
        w->setEnabled(enable);
    // The station's addresses can be typed when stationdchpmode is 1, the value stored when the
    // DHCP button is off. With 2 they stay locked even though the other station fields are open.
    const bool addresses = enable && m_settings.stationdchpmode == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{ui->lineEdit_S_IP_address, ui->lineEdit_S_IP_subnet,
                                                       ui->lineEdit_S_IP_gateway})
        w->setEnabled(addresses);
}

void WiFiTabMorvent::enableControlsUsb(bool enable)
{
    // Sets the controls without looking at the module or file state, and includes the power
    // switch, which enableControls() leaves alone.
    ui->radioButton_wireless_PCA_off->setEnabled(enable);
    ui->radioButton_AccessMode->setEnabled(enable);
    ui->radioButton_StationMode->setEnabled(enable);
    ui->radioButtonNone->setEnabled(enable);
    enableAccessPointControls(enable);
    enableStationControls(enable);
}

void WiFiTabMorvent::disableAll()
{
    enableControlsUsb(false);
}

// ---- the user's edits ------------------------------------------------------

void WiFiTabMorvent::userChanged()
{
    // State 2 marks an address that is not complete yet. The set is read here, so typedAddress()
    // has to run first in the slots that use it.
    m_edited_state = m_unfinished.isEmpty() ? 1 : 2;
    emit SetEditedState();
}

void WiFiTabMorvent::typedAddress(QLineEdit *field)
{
    QString text = field->text();
    int pos = 0;
    if (text.isEmpty() || m_addressValidator->validate(text, pos) == QValidator::Acceptable)
        m_unfinished.remove(field);
    else
        m_unfinished.insert(field);
}

void WiFiTabMorvent::on_lineEdit_AP_SSID_textEdited(QString text)
{
    if (m_updating)
        return;
    m_settings.apssid = text;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_AP_IP_address_textEdited(QString text)
{
    if (m_updating)
        return;
    typedAddress(ui->lineEdit_AP_IP_address);
    // Stored even when unfinished, so that the settings follow the field; the state set by
    // userChanged() carries the difference. The other address slots work alike.
    m_settings.apipaddr = text;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_AP_IP_subnet_textEdited(QString text)
{
    if (m_updating)
        return;
    typedAddress(ui->lineEdit_AP_IP_subnet);
    m_settings.apsubnet = text;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_AP_IP_gateway_textEdited(QString text)
{
    if (m_updating)
        return;
    typedAddress(ui->lineEdit_AP_IP_gateway);
    m_settings.apgateway = text;
    userChanged();
}

void WiFiTabMorvent::on_spinBox_AP_port_valueChanged(int value)
{
    if (m_updating)
        return;
    m_settings.port = value;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_S_network_SSID_textEdited(QString text)
{
    if (m_updating)
        return;
    m_settings.networkssid = text;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_S_IP_address_textEdited(QString text)
{
    if (m_updating)
        return;
    typedAddress(ui->lineEdit_S_IP_address);
    m_settings.stationipaddr = text;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_S_IP_subnet_textEdited(QString text)
{
    if (m_updating)
        return;
    typedAddress(ui->lineEdit_S_IP_subnet);
    m_settings.stationsubnet = text;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_S_IP_gateway_textEdited(QString text)
{
    if (m_updating)
        return;
    typedAddress(ui->lineEdit_S_IP_gateway);
    m_settings.stationgateway = text;
    userChanged();
}

void WiFiTabMorvent::on_radioButton_dchp_toggled(bool state)
{
    if (m_updating)
        return;
    // Toggling is stored as 2 for on and 1 for off, matching showValue(). The controls are
    // refreshed afterwards because this value locks or opens the station's address fields.
    m_settings.stationdchpmode = state ? 2 : 1;
    enableControls(false);
    userChanged();
}

void WiFiTabMorvent::on_radioButton_auth_toggled(bool state)
{
    if (m_updating)
        return;
    m_settings.networkauth = state ? 2 : 1;
    userChanged();
}

void WiFiTabMorvent::on_lineEdit_host_name_textEdited(QString text)
{
    if (m_updating)
        return;
    m_settings.hostname = text;
    userChanged();
}

void WiFiTabMorvent::on_radioButton_tcp_toggled(bool state)
{
    if (m_updating)
        return;
    // Serves both protocols: choosing UDP toggles this button off, which stores 2.
    m_settings.networkprotocol = state ? 1 : 2;
    userChanged();
}

void WiFiTabMorvent::on_spinBox_NET_port_valueChanged(int value)
{
    if (m_updating)
        return;
    m_settings.listenerport = value;
    userChanged();
}

void WiFiTabMorvent::on_radioButton_AccessMode_clicked()
{
    if (m_updating)
        return;
    // The mode slots react to clicked(), which setChecked() in showValue() does not emit. A click
    // on the mode already chosen also marks the tab as changed.
    m_settings.wifimode = 1;
    enableControls(false);
    userChanged();
}

void WiFiTabMorvent::on_radioButton_StationMode_clicked()
{
    if (m_updating)
        return;
    m_settings.wifimode = 2;
    enableControls(false);
    userChanged();
}

void WiFiTabMorvent::on_radioButtonNone_clicked()
{
    if (m_updating)
        return;
    m_settings.wifimode = 0;
    enableControls(false);
    userChanged();
}

QString WiFiTabMorvent::askForPassword()
{
    std::unique_ptr<cMorventPasswordChange> dialog(new cMorventPasswordChange(true, nullptr));
    // Blocks until the dialog is closed; the answer is read from it afterwards, before the
    // unique_ptr deletes it.
    dialog->exec();
    return dialog->getPassword();
}

void WiFiTabMorvent::on_pushButton_new_AP_password_clicked()
{
    const QString password = askForPassword();
    // The marker means that the password is to stay: neither the settings nor the edited state
    // change.
    if (password == noChangeMarker)
        return;
    m_settings.appasswd = password;
    // The field is refreshed from the settings through showValue(), which keeps the change slots
    // quiet meanwhile.
    showValue(MorventNetworkFile::ApPasswd);
    userChanged();
}

void WiFiTabMorvent::on_pushButton_new_S_password_clicked()
{
    const QString password = askForPassword();
    if (password == noChangeMarker)
        return;
    m_settings.networkpasswd = password;
    showValue(MorventNetworkFile::NetworkPasswd);
    userChanged();
}

void WiFiTabMorvent::on_radioButton_wireless_PCA_off_clicked(bool state)
{
    if (m_updating)
        return;
    // Switching the module back on keeps the settings disabled until the
    // unit has reported the module on again and its file has been read.
    const bool stayDisabled = !state && m_wireless_off;
    // Has to follow the line above, which needs the old value: going from off to on, `state` is
    // false and the old value true, so the fields stay locked. A click that switches off locks
    // them through the new value instead.
    m_wireless_off = state;
    enableControls(stayDisabled);
    emit wirelessPwrOff(state);
    userChanged();
}
