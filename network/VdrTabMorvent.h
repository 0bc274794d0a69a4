#pragma once

#include "BaudRate.h"

#include <QString>
#include <QWidget>

#include <memory>

class AisController;
class QTimer;
class cSerialPort;

namespace Ui {
class VdrTabMorvent;
}

// The data log of a Morvent unit: asks the unit to build a log of the last
// 1, 7 or 30 days (own vessel only or everything logged), asks for the file
// once it is built, and downloads it by XMODEM-1K over the port that the main
// window hands over, into a folder that the user chose. It also switches the
// unit's logging off and on.
class VdrTabMorvent : public QWidget
{
    Q_OBJECT

public:
    // The data-log file on the unit.
    static const char kUnitLogPath[];
    // How long the tab waits for the unit to announce the built file and to
    // answer the logging switch before it reports the failure. The engine
    // gives the file request up after 12 s (the logging switch after 6 s),
    // and an answer after that never reaches the tab.
    static constexpr int kUnitAnswerBoundMs = 15000;
    // How long the tab waits for the main window to hand the port over once
    // the unit has announced the file. The window hands it over at once or
    // not at all (a replayed traffic log, a hand-over already running).
    static constexpr int kHandOverBoundMs = 10000;

    explicit VdrTabMorvent(QWidget *parent = nullptr);
    ~VdrTabMorvent() override;

    // Tests shorten the bounds on the build, the unit's other answers and the
    // hand-over.
    void setBuildBound(int ms);
    void setUnitAnswerBound(int ms);
    void setHandOverBound(int ms);

    void TabSelected();
    void TabDeselected();
    bool IsSelected() const { return m_selected; }
    void setUserDisabledLogging(bool disabled);
    void restore();
    void resetOnParameterOrTabChange();
    bool acquireSerialPort(QString port, BaudRateType baudRate);
    void retreiveData();

    // Always 0: the tab never counts as edited.
    int m_edited_state = 0;

    // The direct port of the download under way, else null.
    static cSerialPort *m_port;
    // The tab whose progress bar the transfer's progress function sets.
    static VdrTabMorvent *m_access_for_progress;

signals:
    void SetEditedState();
    void startVdrProcess();
    void completeVerProcess();
    void startUserLogControl();
    void completeUserLogControl();
    void startMorventVdrLogCreation(int start_time, int end_time, int data_type);
    void sendVdrFtr(QString file_name);
    void startMorventVdrLogTransfer();
    void endMorventVdrLogTransfer();
    void sendLogginControl(bool logging_off);

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);
    void onMorventVdrLogFileCreationComplete(bool success);
    void onMorventFtaReceived(int file_size);
    // The handed-over port; `baud_rate` is the link's BaudRateType index.
    void onMorventVdrLogTransferStartReceived(QString port, int baud_rate);
    void onUserDisabledLogging(bool value);
    void onWirelessPwrOff(bool off);
    void onVdqTimeout();
    void onRetryGuardTimeout();

private slots:
    void on_radioButton_vdr_date_range_one_day_clicked();
    void on_radioButton_vdr_date_range_seven_days_clicked();
    void on_radioButton_vdr_date_range_thirty_days_clicked();
    void on_radioButton_vdr_own_vessel_data_clicked();
    void on_radioButton_vdr_all_logged_data_clicked();
    void on_pushButton_disable_logging_clicked();
    void on_pushButton_retrieve_log_clicked(bool value);
    void onUnitAnswerTimeout();
    void onHandOverTimeout();

private:
    friend void vdrTransferProgress(int percent);

    // Where a fetch stands.
    enum class Phase {
        Idle,
        ChoosingFolder,
        Building,      // the unit builds the log
        TimedOut,      // the build ran out of time; its box is open
        AwaitingFile,  // the file was asked for
        AwaitingPort,  // the file was announced; the port is being handed over
        Downloading,
    };

    void setAllControlsEnabled(bool enabled);
    void enableFittingControls();
    void buildFailed(const QString &outcome);
    void showInformation(const QString &text);
    void releasePort();

    std::unique_ptr<Ui::VdrTabMorvent> ui;
    AisController *m_engine = nullptr;
    bool m_ready = false;
    bool m_selected = false;
    int m_transferSize = 0;
    QString m_portName;
    BaudRateType m_baudRate = BAUD38400;
    int m_days = 1;
    int m_dataType = 0;
    bool m_loggingDisabled = false;
    bool m_logControlPending = false;
    // The wireless module's power, as the network-file tab last reported it.
    bool m_wirelessOff = false;
    QString m_outputFolder;
    QString m_fileName;
    QTimer *m_buildTimer;
    QTimer *m_retryGuard;
    QTimer *m_answerTimer;
    QTimer *m_handOverTimer;
    int m_buildBoundMs;
    int m_answerBoundMs = kUnitAnswerBoundMs;
    int m_handOverBoundMs = kHandOverBoundMs;
    Phase m_phase = Phase::Idle;
};

// The transfer engine's channel over VdrTabMorvent::m_port. The read waits
// on the device for the bytes still missing, until the count is complete or
// the time is up (the port waits in whole tenths of a second, so a shorter
// time counts as one tenth); it never spins while nothing comes.
unsigned long vdrPortRead(unsigned char *buffer, unsigned long count, unsigned int timeoutMs);
// One write of all bytes; returns the count.
unsigned long vdrPortWrite(unsigned char const *buffer, unsigned long count, unsigned int timeoutMs);
// Shows the percentage on VdrTabMorvent::m_access_for_progress's bar.
void vdrTransferProgress(int percent);
