#pragma once

#include "cGetVdrThread.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class AisController;
class cNoFilesFound;

namespace Ui {
class CollectVdrLauncherTab;
}

// The voyage-data tab: shows the date range of the unit's voyage-data log,
// lets the user narrow it by whole days and choose an output folder, and
// runs one retrieval worker at a time on the port that the main window
// hands over, showing its progress and the first lines of "vdrrmc.log".
class CollectVdrLauncherTab : public QWidget
{
    Q_OBJECT

public:
    explicit CollectVdrLauncherTab(QWidget *parent = nullptr);
    // Waits for a running worker (its waits on the unit are all bounded)
    // before it is deleted.
    ~CollectVdrLauncherTab() override;

    // The waits the next worker is given; tests shorten them.
    void setWorkerTiming(const cGetVdrThread::Timing &timing) { m_workerTiming = timing; }

signals:
    // The user asked for a retrieval: the main window is to hand the port over.
    void LaunchVdrRetrieval();
    // The retrieval has ended: the main window is to open its link again.
    void EndVdrRetrieval();

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);
    void StateOnVdrReceived_start(QString date);
    void StateOnVdrReceived_end(QString date);
    // The handed-over port; `baud` is the link's BaudRateType index.
    void OnLaunchVdrRetrieval(QString port, int baud);
    void On_updateStatus(int status, int size);
    void On_updateProgressBar(int value);
    void On_noFilesFound();
    void TabSelected();
    void TabDeselected();

private slots:
    void on_dateEdit_start_dateChanged(const QDate &date);
    void on_dateEdit_end_dateChanged(const QDate &date);
    void on_dateEdit_start_dateTimeChanged(const QDateTime &dateTime);
    void on_dateEdit_end_dateTimeChanged(const QDateTime &dateTime);
    void on_pushButton_output_clicked();
    void on_pushButton_Get_data_clicked();

private:
    enum class Outcome { Complete, Failed, NoFiles };

    void setDateSelectionRange();
    void setRangeControlsEnabled(bool enabled);
    void endOfDataCollection(Outcome outcome);
    void showOutput();
    bool refuseOutputFolder();

    std::unique_ptr<Ui::CollectVdrLauncherTab> ui;
    AisController *m_engine = nullptr;
    bool m_ready = false;
    bool m_selected = false;
    bool m_updating = false;
    QString m_startText;
    QString m_endText;
    QDate m_firstDate;
    QDate m_lastDate;
    QDate m_selectedStartDate;
    QDate m_selectedEndDate;
    qint64 m_startTime;
    qint64 m_endTime;
    QString m_outputFolder;
    bool m_noData = false;
    cGetVdrThread *m_worker = nullptr;
    cGetVdrThread::Timing m_workerTiming;
    // This run has begun writing "vdrrmc.log" (the worker reported its
    // conversion), and when the run was launched.
    bool m_conversionStarted = false;
    QDateTime m_launchTime;
    QPointer<cNoFilesFound> m_noFilesDialog;
};
