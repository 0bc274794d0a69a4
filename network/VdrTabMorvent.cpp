#include "VdrTabMorvent.h"

#include "ui_VdrTabMorvent.h"

#include "AisController.h"
#include "SerialController.h"
#include "VdrLogFileName.h"
#include "cSerialPort.h"
#include "cXmodem1K.h"
#include "morventDisableLoggingWarning.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QMessageBox>
#include <QThread>
#include <QTimer>

#include <climits>
#include <vector>

namespace {
const int kBuildTimeoutMs = 180000;
const int kRetryGuardMs = 20000;
const int kDownloadAttempts = 5;
// 64 bits wide, so that the product with the number of days is as well.
const qint64 kSecondsPerDay = 86400;
// The direct port waits in whole tenths of a second.
const int kPortWaitUnitMs = 100;
}

const char VdrTabMorvent::kUnitLogPath[] = "/log/Quaymark2.log";
// Shared with vdrPortRead and vdrPortWrite, which have no tab to ask; null while no port is held.
cSerialPort *VdrTabMorvent::m_port = nullptr;
// The first tab built takes this pointer, and that same tab clears it when it is destroyed.
VdrTabMorvent *VdrTabMorvent::m_access_for_progress = nullptr;

VdrTabMorvent::VdrTabMorvent(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::VdrTabMorvent)
    , m_buildTimer(new QTimer(this))
    , m_retryGuard(new QTimer(this))
    , m_answerTimer(new QTimer(this))
    , m_handOverTimer(new QTimer(this))
    , m_buildBoundMs(kBuildTimeoutMs)
{
    ui->setupUi(this);
    ui->progressBar_vdr_download->setRange(0, 100);
    if (!m_access_for_progress)
        m_access_for_progress = this;

    m_buildTimer->setObjectName(QStringLiteral("buildTimer"));
    m_buildTimer->setInterval(kBuildTimeoutMs);
    connect(m_buildTimer, &QTimer::timeout, this, &VdrTabMorvent::onVdqTimeout);
    m_retryGuard->setObjectName(QStringLiteral("retryGuard"));
    m_retryGuard->setInterval(kRetryGuardMs);
    m_retryGuard->setSingleShot(true);
    connect(m_retryGuard, &QTimer::timeout, this, &VdrTabMorvent::onRetryGuardTimeout);
    m_answerTimer->setObjectName(QStringLiteral("answerTimer"));
    m_answerTimer->setSingleShot(true);
    connect(m_answerTimer, &QTimer::timeout, this, &VdrTabMorvent::onUnitAnswerTimeout);
    m_handOverTimer->setObjectName(QStringLiteral("handOverTimer"));
    m_handOverTimer->setSingleShot(true);
    connect(m_handOverTimer, &QTimer::timeout, this, &VdrTabMorvent::onHandOverTimeout);

    // Nothing to do before a unit is connected.
    enableFittingControls();
}

VdrTabMorvent::~VdrTabMorvent()
{
    for (QTimer *timer : {m_buildTimer, m_retryGuard, m_answerTimer, m_handOverTimer}) {
        timer->stop();
        delete timer;
    }
    if (m_access_for_progress == this)
        m_access_for_progress = nullptr;
    releasePort();
}

void VdrTabMorvent::setBuildBound(int ms)
{
    m_buildBoundMs = ms;
    m_buildTimer->setInterval(ms);
}

// Holds from the next wait on; a wait already running keeps its length.
void VdrTabMorvent::setUnitAnswerBound(int ms)
{
    m_answerBoundMs = ms;
}

void VdrTabMorvent::setHandOverBound(int ms)
{
    m_handOverBoundMs = ms;
}

// Passes over the checks in enableFittingControls, so it suits switching the controls off whatever
// the unit's state.
void VdrTabMorvent::setAllControlsEnabled(bool enabled)
{
    ui->pushButton_disable_logging->setEnabled(enabled);
    ui->radioButton_vdr_date_range_one_day->setEnabled(enabled);
    ui->radioButton_vdr_date_range_seven_days->setEnabled(enabled);
    ui->radioButton_vdr_date_range_thirty_days->setEnabled(enabled);
    ui->radioButton_vdr_own_vessel_data->setEnabled(enabled);
    ui->radioButton_vdr_all_logged_data->setEnabled(enabled);
    ui->pushButton_retrieve_log->setEnabled(enabled);
}

// The controls that fit the unit as last reported: none without a link,
// while the wireless module is off or while a fetch or a logging switch is
// under way; otherwise the logging button, and the rest while logging is on.
void VdrTabMorvent::enableFittingControls()
{
    // Any phase but Idle blocks, TimedOut included, so the controls stay off behind the time-out
    // box.
    const bool usable = m_engine && !m_wirelessOff && m_phase == Phase::Idle && !m_logControlPending;
    const bool retrieval = usable && !m_loggingDisabled;
    ui->pushButton_disable_logging->setEnabled(usable);
    ui->radioButton_vdr_date_range_one_day->setEnabled(retrieval);
    ui->radioButton_vdr_date_range_seven_days->setEnabled(retrieval);
    ui->radioButton_vdr_date_range_thirty_days->setEnabled(retrieval);
    ui->radioButton_vdr_own_vessel_data->setEnabled(retrieval);
    ui->radioButton_vdr_all_logged_data->setEnabled(retrieval);
    ui->pushButton_retrieve_log->setEnabled(retrieval);
}

// A box runs an event loop of its own. The waits on the unit stand still
// while it is open, so that none of them runs out (and opens a second box)
// behind it; each goes on afterwards with the time it had left.
void VdrTabMorvent::showInformation(const QString &text)
{
    struct Paused {
        QTimer *timer;
        int remainingMs;
    };
    std::vector<Paused> paused;
    // The retry guard and the progress timer run on, as neither of them opens a box. A build with
    // 120000 ms left when the box opens has 120000 ms left when it closes.
    for (QTimer *timer : {m_buildTimer, m_answerTimer}) {
        if (timer->isActive()) {
            paused.push_back({timer, qMax(0, timer->remainingTime())});
            timer->stop();
        }
    }

    QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok);
    box.setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/Quaymark2.ico")));
    box.setTextFormat(Qt::PlainText);
    box.exec();

    for (const Paused &p : paused) {
        // Reports are still handled while the box is open, so the wait may be over by now, or a
        // newer one may have started the timer. Restarting it then would time something that is no
        // longer awaited.
        const bool stillWaiting = p.timer == m_buildTimer
                                      ? m_phase == Phase::Building
                                      : m_phase == Phase::AwaitingFile || m_logControlPending;
        // Every later wait starts with its own length again.
        if (stillWaiting && !p.timer->isActive())
            p.timer->start(p.remainingMs);
    }
}

void VdrTabMorvent::OnAisOpened(AisController *aisController)
{
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = aisController;
    m_ready = false;
    m_edited_state = 0;
    emit SetEditedState();
    if (m_engine) {
        connect(m_engine, &AisController::morventFtaReceivedForVdr, this, &VdrTabMorvent::onMorventFtaReceived);
        connect(m_engine, &AisController::morventVdrLogFileCreationComplete, this,
                &VdrTabMorvent::onMorventVdrLogFileCreationComplete);
        connect(m_engine, &AisController::userDisabledLogging, this, &VdrTabMorvent::onUserDisabledLogging);
    }
    ui->progressBar_vdr_download->setValue(0);
    // A new unit: its module counts as switched on until it is reported
    // off, and its logging as on until it reports it off; no switch sent to
    // an earlier unit is answered by this one. The controls wait for the
    // unit's logging or power report.
    m_wirelessOff = false;
    m_logControlPending = false;
    m_answerTimer->stop();
    setUserDisabledLogging(false);
    setAllControlsEnabled(false);
}

void VdrTabMorvent::OnAisClosed(AisController *aisController)
{
    Q_UNUSED(aisController);
    if (m_engine) {
        disconnect(m_engine, &AisController::morventFtaReceivedForVdr, this, &VdrTabMorvent::onMorventFtaReceived);
        disconnect(m_engine, &AisController::morventVdrLogFileCreationComplete, this,
                   &VdrTabMorvent::onMorventVdrLogFileCreationComplete);
        disconnect(m_engine, &AisController::userDisabledLogging, this, &VdrTabMorvent::onUserDisabledLogging);
    }
    m_engine = nullptr;
    m_ready = false;
    m_edited_state = 0;
    emit SetEditedState();
    // Nothing the unit was asked for can be answered now.
    m_buildTimer->stop();
    m_answerTimer->stop();
    m_handOverTimer->stop();
    m_phase = Phase::Idle;
    m_logControlPending = false;
    setAllControlsEnabled(false);
}

void VdrTabMorvent::OnIsReadyChange(bool ready)
{
    m_ready = ready;
    m_edited_state = 0;
    emit SetEditedState();
    // The main window takes the tab out of use this way while the unit is
    // locked.
    if (ready)
        enableFittingControls();
    else
        setAllControlsEnabled(false);
}

void VdrTabMorvent::TabSelected()
{
    if (!SerialController::isUsbPortUsed()) {
        setAllControlsEnabled(false);
        showInformation(tr("VDR data is only available via a USB connection."));
    }
    m_selected = true;
}

void VdrTabMorvent::TabDeselected()
{
    m_selected = false;
}

// What is shown belongs to the options of the last fetch, so a new choice wipes it. The retry
// guard is not touched.
void VdrTabMorvent::resetOnParameterOrTabChange()
{
    ui->progressBar_vdr_download->setValue(0);
    ui->label_progress_text->clear();
    ui->label_output_location->clear();
}

void VdrTabMorvent::on_radioButton_vdr_date_range_one_day_clicked()
{
    resetOnParameterOrTabChange();
    m_days = 1;
}

void VdrTabMorvent::on_radioButton_vdr_date_range_seven_days_clicked()
{
    resetOnParameterOrTabChange();
    m_days = 7;
}

void VdrTabMorvent::on_radioButton_vdr_date_range_thirty_days_clicked()
{
    // The box only informs and offers no way back: 30 days are set once it closes.
    showInformation(
        tr("This option can generate very large amounts of data that will take a long time to download."));
    resetOnParameterOrTabChange();
    m_days = 30;
}

void VdrTabMorvent::on_radioButton_vdr_own_vessel_data_clicked()
{
    resetOnParameterOrTabChange();
    // The value goes out unchanged as the last argument of startMorventVdrLogCreation: 0 for own
    // vessel data, 1 for all logged data.
    m_dataType = 0;
}

void VdrTabMorvent::on_radioButton_vdr_all_logged_data_clicked()
{
    resetOnParameterOrTabChange();
    m_dataType = 1;
}

void VdrTabMorvent::on_pushButton_retrieve_log_clicked(bool value)
{
    Q_UNUSED(value);
    if (m_phase != Phase::Idle || m_logControlPending)
        return;
    if (m_retryGuard->isActive()) {
        resetOnParameterOrTabChange();
        showInformation(tr("Please wait 20 seconds before downloading more logs."));
        return;
    }

    ui->label_progress->show();
    ui->progressBar_vdr_download->show();
    ui->progressBar_vdr_download->setValue(0);
    ui->label_progress_text->setText(tr("Selecting an output directory."));
    // What the last fetch left there does not belong to this one.
    ui->label_output_location->clear();
    m_phase = Phase::ChoosingFolder;
    setAllControlsEnabled(false);
    emit startVdrProcess();

    const QString folder =
        QFileDialog::getExistingDirectory(this, tr("Choose Output Directory"), QString(), QFileDialog::ShowDirsOnly);
    // The link may have gone while the chooser was open.
    if (m_phase != Phase::ChoosingFolder)
        return;
    if (folder.isEmpty()) {
        ui->label_output_location->setText(tr("No output directory selected."));
        ui->progressBar_vdr_download->setValue(0);
        m_phase = Phase::Idle;
        emit completeVerProcess();
        enableFittingControls();
        return;
    }

    ui->progressBar_vdr_download->setValue(25);
    ui->label_progress_text->setText(tr("Constructing output file from logged data."));
    m_outputFolder = folder;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    m_fileName = vdrLogFileName(QDateTime::fromSecsSinceEpoch(now), m_days);
    // The bar stays at the folder's step while the unit builds the log: the
    // unit reports nothing of its progress, so the bar shows none.
    m_phase = Phase::Building;
    m_buildTimer->start(m_buildBoundMs);
    emit startMorventVdrLogCreation(int(now - m_days * kSecondsPerDay), int(now), m_dataType);
}

void VdrTabMorvent::onMorventVdrLogFileCreationComplete(bool success)
{
    // A report that comes late (after the time-out) or unasked is not this fetch's.
    if (m_phase != Phase::Building)
        return;
    m_buildTimer->stop();
    if (!success) {
        buildFailed(tr("No file built / no data available"));
        return;
    }
    ui->label_progress_text->setText(tr("Retriving constructed file."));
    m_phase = Phase::AwaitingFile;
    m_answerTimer->start(m_answerBoundMs);
    emit sendVdrFtr(QString::fromLatin1(kUnitLogPath));
}

void VdrTabMorvent::buildFailed(const QString &outcome)
{
    ui->progressBar_vdr_download->setValue(0);
    ui->label_progress_text->clear();
    ui->label_output_location->setText(outcome);
    restore();
}

void VdrTabMorvent::onVdqTimeout()
{
    if (m_phase != Phase::Building)
        return;
    // No second time-out, and no late report, while the box is open.
    m_buildTimer->stop();
    m_phase = Phase::TimedOut;
    showInformation(tr("The AIS file building has timed out."));
    if (m_phase == Phase::TimedOut)
        buildFailed(tr("The AIS did not answer the request to build the log."));
}

// Nothing to do here: the retrieve button asks the timer itself whether it is still active.
void VdrTabMorvent::onRetryGuardTimeout()
{
}

void VdrTabMorvent::onMorventFtaReceived(int file_size)
{
    if (m_phase != Phase::AwaitingFile)
        return;
    m_answerTimer->stop();
    m_transferSize = file_size;
    if (file_size > 0) {
        ui->progressBar_vdr_download->setValue(100);
        m_phase = Phase::AwaitingPort;
        m_handOverTimer->start(m_handOverBoundMs);
        emit startMorventVdrLogTransfer();
    } else {
        ui->progressBar_vdr_download->setValue(0);
        ui->label_progress_text->setText(tr("No file to transfer."));
        restore();
    }
}

void VdrTabMorvent::onUnitAnswerTimeout()
{
    if (m_phase == Phase::AwaitingFile) {
        ui->progressBar_vdr_download->setValue(0);
        ui->label_progress_text->setText(tr("The AIS did not announce the log file."));
        ui->label_output_location->setText(tr("Error in log retrieval."));
        restore();
    } else if (m_logControlPending) {
        // The unit's logging is as it was, as far as anyone knows, and so
        // is the button; the window's busy state ends here.
        m_logControlPending = false;
        ui->label_output_location->setText(tr("The AIS did not answer the logging request."));
        emit completeUserLogControl();
        enableFittingControls();
    }
}

void VdrTabMorvent::onHandOverTimeout()
{
    if (m_phase != Phase::AwaitingPort)
        return;
    // The window kept its port: nothing was downloaded.
    ui->progressBar_vdr_download->setValue(0);
    ui->label_progress_text->setText(tr("The port could not be handed over for the download."));
    ui->label_output_location->setText(tr("Error in log retrieval."));
    restore();
}

void VdrTabMorvent::onMorventVdrLogTransferStartReceived(QString port, int baud_rate)
{
    if (m_phase != Phase::AwaitingPort)
        return;
    m_handOverTimer->stop();
    const bool knownRate = baud_rate >= BAUD50 && baud_rate <= BAUD256000;
    if (!knownRate || !acquireSerialPort(port, static_cast<BaudRateType>(baud_rate))) {
        ui->progressBar_vdr_download->setValue(0);
        ui->label_progress_text->setText(tr("Serial port failure."));
        restore();
        return;
    }
    ui->label_progress_text->setText(tr("Log retrieval in progress."));
    // The download holds this thread; paint the text before it starts.
    ui->label_progress_text->repaint();
    m_phase = Phase::Downloading;
    retreiveData();
}

bool VdrTabMorvent::acquireSerialPort(QString port, BaudRateType baudRate)
{
    m_portName = port;
    m_baudRate = baudRate;
    // There is one port object at most: the old one goes before the new one is made, and a failed
    // open leaves m_port null again.
    releasePort();
    m_port = new cSerialPort;
    if (!m_port->open(m_portName.toLatin1().constData(), m_baudRate)) {
        releasePort();
        return false;
    }
    // Input left from before would otherwise be the first thing the transfer reads.
    m_port->flushInput();
    return true;
}

void VdrTabMorvent::releasePort()
{
    // Deleting null does nothing, so this may be called when no port is held, as the destructor
    // may do.
    delete m_port;
    m_port = nullptr;
}

void VdrTabMorvent::retreiveData()
{
    const QString path = m_outputFolder + QLatin1Char('/') + m_fileName;
    QFile::remove(path);
    // Kept in a variable because the pointer passed to receiveFile points into it and has to last
    // through the attempts.
    const QByteArray localPath = QFile::encodeName(path);
    int received = 0;
    {
        // The enclosing block ends this object before releasePort takes away the port that its
        // callbacks use.
        cXmodem1K xmodem(vdrPortRead, vdrPortWrite);
        // A short count leads to another attempt: after 3000 of 5000 bytes the next one starts, up
        // to five in all. A negative result ends the loop at once.
        for (int attempt = 0; attempt < kDownloadAttempts && received < m_transferSize && m_port; ++attempt) {
            received = xmodem.receiveFile(localPath.constData(), m_transferSize, vdrTransferProgress);
            if (received < 0) {
                m_port->flushInput();
                break;
            }
        }
    }
    // The port is closed before restore announces the end of the transfer.
    releasePort();
    restore();
    // m_transferSize is above 0 here, so a negative result counts as an error too. The texts can
    // be set after restore, which does not change them.
    if (received < m_transferSize) {
        ui->progressBar_vdr_download->setValue(0);
        ui->label_progress_text->clear();
        ui->label_output_location->setText(tr("Error in log retrieval."));
    } else {
        ui->label_progress_text->setText(tr("Log retrieval complete."));
        ui->label_output_location->setText(tr("Output file created at ") + path);
    }
    m_retryGuard->start(kRetryGuardMs);
}

void VdrTabMorvent::restore()
{
    m_buildTimer->stop();
    m_handOverTimer->stop();
    if (!m_logControlPending)
        m_answerTimer->stop();
    m_phase = Phase::Idle;
    emit endMorventVdrLogTransfer();
    emit completeVerProcess();
    enableFittingControls();
}

void VdrTabMorvent::on_pushButton_disable_logging_clicked()
{
    if (m_phase != Phase::Idle || m_logControlPending)
        return;
    resetOnParameterOrTabChange();
    const bool switchOff = !m_loggingDisabled;
    if (switchOff) {
        morventDisableLoggingWarning warning(this);
        const bool confirmed = warning.exec() == QDialog::Accepted;
        // The link or the module may have gone while the dialog was open.
        if (!confirmed || !m_engine || m_wirelessOff) {
            enableFittingControls();
            return;
        }
    }
    // The button keeps its text until the unit confirms the switch.
    m_logControlPending = true;
    m_answerTimer->start(m_answerBoundMs);
    enableFittingControls();
    emit startUserLogControl();
    emit sendLogginControl(switchOff);
}

void VdrTabMorvent::setUserDisabledLogging(bool disabled)
{
    // The text names what the next click will do, not the present state.
    ui->pushButton_disable_logging->setText(disabled ? tr("Enable Logging") : tr("Disable Logging"));
    m_loggingDisabled = disabled;
    enableFittingControls();
    if (m_logControlPending)
        emit completeUserLogControl();
}

// Also takes reports that no click asked for; those set the state without emitting
// completeUserLogControl.
void VdrTabMorvent::onUserDisabledLogging(bool value)
{
    setUserDisabledLogging(value);
    if (m_logControlPending) {
        // Cleared after the call above for the sake of its signal, so the controls, still held off
        // by the pending switch, are worked out once more below.
        m_logControlPending = false;
        m_answerTimer->stop();
    }
    enableFittingControls();
}

void VdrTabMorvent::onWirelessPwrOff(bool off)
{
    // Only the controls follow the module's power; a fetch under way is not ended here.
    m_wirelessOff = off;
    enableFittingControls();
}

// Gathers up to `count` bytes, first what is there and then by waiting. One clock runs over the
// whole call, so bytes that trickle in do not start the time-out afresh. Fewer bytes than asked,
// or 0, mean that the time ran out or the port gave no more.
unsigned long vdrPortRead(unsigned char *buffer, unsigned long count, unsigned int timeoutMs)
{
    cSerialPort *port = VdrTabMorvent::m_port;
    if (!port || !buffer || count == 0)
        return 0;
    char *out = reinterpret_cast<char *>(buffer);
    const int wanted = int(qMin<unsigned long>(count, INT_MAX));
    QElapsedTimer clock;
    clock.start();
    // What has come already, without waiting.
    int got = qMax(0, port->read(out, wanted, -1));
    // The first wait lasts at least 100 ms, even for a time-out of 0 or 50. Later ones need a full
    // unit left: with 170 of 250 ms gone, the remaining 80 are not waited for.
    bool waited = false;
    while (got < wanted) {
        qint64 leftMs = qint64(timeoutMs) - clock.elapsed();
        // A wait shorter than the port's unit still sleeps on the device.
        if (!waited)
            leftMs = qMax<qint64>(leftMs, kPortWaitUnitMs);
        if (leftMs < kPortWaitUnitMs)
            break;
        waited = true;
        const int n = port->read(out + got, wanted - got, int(qMin<qint64>(leftMs, INT_MAX)));
        if (n > 0) {
            got += n;
            continue;
        }
        if (!port->isOpen()) {
            // A line that went away answers as a silent one would, without
            // letting the caller spin on it.
            const qint64 restMs = qint64(timeoutMs) - clock.elapsed();
            if (restMs > 0)
                QThread::msleep(static_cast<unsigned long>(restMs));
        }
        // One wait that brings nothing ends the read; what came before it is still returned.
        break;
    }
    return static_cast<unsigned long>(got);
}

unsigned long vdrPortWrite(unsigned char const *buffer, unsigned long count, unsigned int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    cSerialPort *port = VdrTabMorvent::m_port;
    if (!port || !buffer)
        return 0;
    port->write(reinterpret_cast<const char *>(buffer), int(qMin<unsigned long>(count, INT_MAX)));
    return count;
}

void vdrTransferProgress(int percent)
{
    // Null once the tab that took the pointer is gone; the percentage is then dropped.
    VdrTabMorvent *tab = VdrTabMorvent::m_access_for_progress;
    if (!tab)
        return;
    QProgressBar *bar = tab->ui->progressBar_vdr_download;
    bar->setValue(percent);
    // The transfer holds the GUI thread: paint the bar now, or it would
    // not move until the end.
    bar->repaint();
}
