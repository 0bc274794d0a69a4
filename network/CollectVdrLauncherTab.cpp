#include "CollectVdrLauncherTab.h"

#include "ui_CollectVdrLauncherTab.h"

#include "AisController.h"
#include "BaudRate.h"
#include "VdrLogPreview.h"
#include "cNoFilesFound.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScrollBar>
#include <QTemporaryFile>

#include <climits>

namespace {
// 2000-01-01 00:00:00 UTC: the unit's mark of an empty log, and the range
// handed to a worker before the unit has given one.
const qint64 kEmptyLogMark = 946684800;
const qint64 kSecondsPerDay = 86400;

const int kLastBaudRateIndex = BAUD256000;

qint64 unixSeconds(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

// A date that the user picks counts from 00:00 UTC of that date.
qint64 utcMidnight(const QDate &date)
{
    return QDateTime(date, QTime(0, 0), Qt::UTC).toSecsSinceEpoch();
}
}

CollectVdrLauncherTab::CollectVdrLauncherTab(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::CollectVdrLauncherTab)
    , m_startTime(kEmptyLogMark)
    , m_endTime(kEmptyLogMark)
    , m_outputFolder(QDir::homePath() + QStringLiteral("/Desktop"))
{
    ui->setupUi(this);
    resize(775, 475);
}

CollectVdrLauncherTab::~CollectVdrLauncherTab()
{
    // Deleting a running thread would abort the program; every wait of the
    // worker on the unit is bounded, so this ends.
    if (m_worker) {
        disconnect(m_worker, nullptr, this, nullptr);
        m_worker->wait();
        delete m_worker;
    }
    delete m_noFilesDialog.data();
}

void CollectVdrLauncherTab::setRangeControlsEnabled(bool enabled)
{
    ui->dateEdit_start->setEnabled(enabled);
    ui->dateEdit_end->setEnabled(enabled);
    ui->pushButton_Get_data->setEnabled(enabled);
}

void CollectVdrLauncherTab::OnAisOpened(AisController *aisController)
{
    if (m_engine)
        disconnect(m_engine, nullptr, this, nullptr);
    m_engine = aisController;
    if (m_engine) {
        connect(m_engine, &AisController::vdrRecevied_start, this, &CollectVdrLauncherTab::StateOnVdrReceived_start);
        connect(m_engine, &AisController::vdrRecevied_end, this, &CollectVdrLauncherTab::StateOnVdrReceived_end);
    }
    m_ready = false;
    setRangeControlsEnabled(false);
}

void CollectVdrLauncherTab::OnAisClosed(AisController *aisController)
{
    Q_UNUSED(aisController);
    if (m_engine) {
        disconnect(m_engine, &AisController::vdrRecevied_start, this, &CollectVdrLauncherTab::StateOnVdrReceived_start);
        disconnect(m_engine, &AisController::vdrRecevied_end, this, &CollectVdrLauncherTab::StateOnVdrReceived_end);
    }
    m_engine = nullptr;
    m_ready = false;
    setRangeControlsEnabled(false);
}

void CollectVdrLauncherTab::OnIsReadyChange(bool ready)
{
    m_ready = ready;
    setRangeControlsEnabled(m_ready && !m_noData && !m_worker);
}

void CollectVdrLauncherTab::StateOnVdrReceived_start(QString date)
{
    m_startText = date;
}

void CollectVdrLauncherTab::StateOnVdrReceived_end(QString date)
{
    m_endText = date;
    setDateSelectionRange();
}

void CollectVdrLauncherTab::setDateSelectionRange()
{
    m_updating = true;
    const qint64 start = unixSeconds(m_startText);
    const qint64 end = unixSeconds(m_endText);
    if (start == kEmptyLogMark || end == kEmptyLogMark) {
        ui->label_Start_Date->setText(tr("No data found"));
        ui->label_End_Date->setText(tr("No data found"));
        ui->textEdit_log->clear();
        setRangeControlsEnabled(false);
        m_noData = true;
    } else {
        // The unit's times are shown as the local dates they fall on.
        m_firstDate = QDateTime::fromSecsSinceEpoch(start).date();
        m_lastDate = QDateTime::fromSecsSinceEpoch(end).date();
        ui->label_Start_Date->setText(m_firstDate.toString(Qt::TextDate));
        ui->label_End_Date->setText(m_lastDate.toString(Qt::TextDate));
        ui->dateEdit_start->setDateRange(m_firstDate, m_lastDate);
        ui->dateEdit_end->setDateRange(m_firstDate, m_lastDate);
        ui->dateEdit_start->setDate(m_firstDate);
        ui->dateEdit_end->setDate(m_lastDate);
        m_selectedStartDate = m_firstDate;
        m_selectedEndDate = m_lastDate;
        // Untouched edits hand the worker the exact times of the unit's
        // first and last records.
        m_startTime = start;
        m_endTime = end;
        // Usable once the state machine has finished its read.
        setRangeControlsEnabled(m_ready && !m_worker);
        m_noData = false;
    }
    m_updating = false;
}

void CollectVdrLauncherTab::on_dateEdit_start_dateChanged(const QDate &date)
{
    if (m_updating)
        return;
    if (date > m_selectedEndDate) {
        ui->dateEdit_start->setDate(m_selectedStartDate);
        return;
    }
    m_selectedStartDate = date;
    ui->dateEdit_end->setMinimumDate(date);
}

void CollectVdrLauncherTab::on_dateEdit_end_dateChanged(const QDate &date)
{
    if (m_updating)
        return;
    if (date < m_selectedStartDate) {
        ui->dateEdit_end->setDate(m_selectedEndDate);
        return;
    }
    m_selectedEndDate = date;
    ui->dateEdit_start->setMaximumDate(date);
}

void CollectVdrLauncherTab::on_dateEdit_start_dateTimeChanged(const QDateTime &dateTime)
{
    if (m_updating)
        return;
    m_startTime = utcMidnight(dateTime.date());
}

void CollectVdrLauncherTab::on_dateEdit_end_dateTimeChanged(const QDateTime &dateTime)
{
    if (m_updating)
        return;
    m_endTime = utcMidnight(dateTime.date());
}

void CollectVdrLauncherTab::on_pushButton_output_clicked()
{
    const QString folder = QFileDialog::getExistingDirectory(this, tr("Choose Output Directory"), m_outputFolder,
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) {
        ui->label_holder->setText(tr("No output directory selected."));
        return;
    }
    m_outputFolder = folder;
    ui->label_holder->clear();
}

// A folder that is missing or cannot take the worker's files is reported
// before the port is handed over or a worker starts.
bool CollectVdrLauncherTab::refuseOutputFolder()
{
    QString problem;
    const QFileInfo info(m_outputFolder);
    if (m_outputFolder.isEmpty() || !info.isDir()) {
        problem = tr("The output folder does not exist: %1").arg(QDir::toNativeSeparators(m_outputFolder));
    } else {
        // Trying is the one sure test (permissions, read-only mounts, quotas).
        QTemporaryFile probe(QDir(m_outputFolder).filePath(QStringLiteral(".quaymark2-probe-XXXXXX")));
        if (!probe.open())
            problem = tr("The output folder cannot be written: %1").arg(QDir::toNativeSeparators(m_outputFolder));
    }
    if (problem.isEmpty())
        return false;
    ui->label_holder->setText(problem);
    ui->label_holder2->clear();
    ui->textEdit_log->clear();
    return true;
}

void CollectVdrLauncherTab::on_pushButton_Get_data_clicked()
{
    // One retrieval at a time.
    if (m_worker)
        return;
    if (refuseOutputFolder())
        return;
    ui->pushButton_output->setEnabled(false);
    emit LaunchVdrRetrieval();
}

void CollectVdrLauncherTab::OnLaunchVdrRetrieval(QString port, int baud)
{
    // The running worker ends this hand-over; a second one is refused.
    if (m_worker)
        return;
    ui->label_holder->clear();
    ui->label_holder2->clear();
    ui->textEdit_log->clear();
    if (refuseOutputFolder() || baud < 0 || baud > kLastBaudRateIndex) {
        if (ui->label_holder->text().isEmpty())
            ui->label_holder->setText(QStringLiteral("  - VDR log retrieval failed."));
        ui->pushButton_output->setEnabled(true);
        emit EndVdrRetrieval();
        return;
    }
    m_conversionStarted = false;
    m_launchTime = QDateTime::currentDateTime();
    m_worker = new cGetVdrThread(port, static_cast<BaudRateType>(baud), long(m_startTime), long(m_endTime),
                                 m_outputFolder, this);
    m_worker->setTiming(m_workerTiming);
    connect(m_worker, &cGetVdrThread::updateStatus, this, &CollectVdrLauncherTab::On_updateStatus,
            Qt::QueuedConnection);
    connect(m_worker, &cGetVdrThread::updateProgressBar, this, &CollectVdrLauncherTab::On_updateProgressBar,
            Qt::QueuedConnection);
    connect(m_worker, &cGetVdrThread::noFilesFound, this, &CollectVdrLauncherTab::On_noFilesFound,
            Qt::QueuedConnection);
    m_worker->start(QThread::InheritPriority);
    ui->label_holder2->setText(QStringLiteral("Data collection in progress"));
}

void CollectVdrLauncherTab::On_updateStatus(int status, int size)
{
    switch (status) {
    case cGetVdrThread::StatusListing: {
        ui->label_holder->setText(QStringLiteral("  - Identifying data files in range."));
        const qint64 days = (m_endTime - m_startTime) / kSecondsPerDay;
        ui->progressBar_data->setRange(0, int(qBound<qint64>(0, days, INT_MAX)));
        ui->progressBar_data->setValue(0);
        break;
    }
    case cGetVdrThread::StatusFetching:
        ui->label_holder->setText(QStringLiteral("  - Retrieving data files"));
        ui->progressBar_data->setRange(0, size);
        ui->progressBar_data->setValue(0);
        break;
    case cGetVdrThread::StatusConverting:
        m_conversionStarted = true;
        ui->label_holder->setText(QStringLiteral("  - Converting data files"));
        ui->progressBar_data->setRange(0, size);
        ui->progressBar_data->setValue(0);
        break;
    case cGetVdrThread::StatusComplete:
        ui->label_holder->clear();
        ui->progressBar_data->setRange(0, 1);
        ui->progressBar_data->setValue(1);
        endOfDataCollection(Outcome::Complete);
        break;
    case cGetVdrThread::StatusFailed:
        ui->label_holder->setText(QStringLiteral("  - VDR log retrieval failed."));
        ui->progressBar_data->setRange(0, 1);
        ui->progressBar_data->setValue(0);
        endOfDataCollection(Outcome::Failed);
        break;
    case cGetVdrThread::StatusNoFiles:
        ui->label_holder->clear();
        // The listing ran the bar to its end; nothing was retrieved.
        ui->progressBar_data->setRange(0, 1);
        ui->progressBar_data->setValue(0);
        endOfDataCollection(Outcome::NoFiles);
        break;
    default:
        ui->label_holder->clear();
        break;
    }
}

void CollectVdrLauncherTab::On_updateProgressBar(int value)
{
    // The listing reports one day past the bar's range; a value above the
    // maximum is ignored.
    ui->progressBar_data->setValue(value);
}

void CollectVdrLauncherTab::On_noFilesFound()
{
    ui->textEdit_log->clear();
    ui->label_holder2->setText(QStringLiteral("No files found"));
    // Modal without blocking this slot: the worker's last status, which
    // follows at once, ends the retrieval and gives the link back behind it.
    delete m_noFilesDialog.data();
    m_noFilesDialog = new cNoFilesFound;
    m_noFilesDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_noFilesDialog->setWindowModality(Qt::ApplicationModal);
    m_noFilesDialog->show();
}

void CollectVdrLauncherTab::showOutput()
{
    ui->textEdit_log->clear();
    const QString path = m_outputFolder + QStringLiteral("/vdrrmc.log");
    ui->textEdit_log->setPlainText(vdrLogPreview(path).join(QLatin1Char('\n')));
    ui->textEdit_log->moveCursor(QTextCursor::Start);
    ui->textEdit_log->verticalScrollBar()->setValue(0);
}

void CollectVdrLauncherTab::endOfDataCollection(Outcome outcome)
{
    // Only a running retrieval ends.
    if (!m_worker)
        return;

    if (outcome == Outcome::Complete) {
        showOutput();
    } else if (outcome == Outcome::Failed) {
        // A failed run shows what it wrote itself, never the log of an
        // earlier run that stands in the folder.
        const QFileInfo log(m_outputFolder + QStringLiteral("/vdrrmc.log"));
        // File times may be kept in whole seconds, on some file systems in two.
        const QDateTime launched = m_launchTime.addMSecs(-m_launchTime.time().msec()).addSecs(-2);
        if (m_conversionStarted && log.exists() && log.lastModified() >= launched)
            showOutput();
        else
            ui->textEdit_log->clear();
    }
    ui->pushButton_output->setEnabled(true);

    // The worker has only to return from run() by now.
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;

    if (outcome == Outcome::Complete)
        ui->label_holder2->setText(QStringLiteral("Data collection complete"));
    else if (outcome == Outcome::Failed)
        ui->label_holder2->setText(QStringLiteral("Data collection failed"));
    emit EndVdrRetrieval();
}

void CollectVdrLauncherTab::TabSelected()
{
    m_selected = true;
}

void CollectVdrLauncherTab::TabDeselected()
{
    m_selected = false;
}
