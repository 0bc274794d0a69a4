#pragma once

#include "BaudRate.h"
#include "MorventNetworkFile.h"
#include "cXmodem1K.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class AisController;
class QLineEdit;
class QRegExpValidator;
class cSerialPort;

namespace Ui {
class WiFiTabMorvent;
}

// The XMODEM engine's channel over WiFiTabMorvent::m_port: reads poll the
// port until the count is complete or the time is up, writes go out in
// pieces of at most 32 bytes.
unsigned long morventPortRead(unsigned char *buffer, unsigned long count, unsigned int timeoutMs);
unsigned long morventPortWrite(unsigned char const *buffer, unsigned long count, unsigned int timeoutMs);
void ignoreTransferProgress(int percent);

// The wireless settings of a unit with a Morvent network module, which the
// unit keeps in its network configuration file. The configuration sequence
// has the file fetched into the tab during a read and, after the user's
// changes, rebuilt from the tab and sent back during a write; the file
// moves by XMODEM-1K over the unit's port, which the main window hands to
// the tab for the transfer. The tab also switches the module off and on,
// and works only over the unit's own USB port.
//
// The local copies of the file hold passwords: each exists only while its
// transfer runs, private to the user in a private temporary folder, and is
// removed however the transfer ends. A fetch that fails leaves the tab
// without the values of any earlier unit and with nothing that it would
// send, until a file has been read again.
class WiFiTabMorvent : public QWidget
{
    Q_OBJECT

public:
    explicit WiFiTabMorvent(QWidget *parent = nullptr);
    ~WiFiTabMorvent() override;

    // 0 unchanged, 1 changed by the user; 2 while a typed address is
    // unfinished, so that nothing is written until it is one.
    int m_edited_state = 0;
    // The module is to be off (the user's choice or the unit's report).
    bool m_wireless_off = false;
    // The module was off when the unit last reported its power state.
    bool m_wireless_off_reported = false;

    // The direct port of the transfer under way; null otherwise.
    static cSerialPort *m_port;
    // Receive hand-overs in a row that ended short, for the unit connected
    // now.
    static int m_retry_count;

    void TabSelected();
    void TabDeselected();
    bool IsSelected() const;
    // The tab's widgets show its values as they change; nothing is left to
    // bring up to date.
    void UpdateTab();

    // Builds the file to send from the tab and gives its size; returns the
    // file's path on the unit. The size is 0 when the tab holds no file
    // read from this unit (none was read, or its fetch failed): then
    // nothing will be sent.
    QString getSendFileDetails(int &size);
    // Writes the file built last into the private file that the transfer
    // sends; its size in bytes, 0 when it cannot be written.
    int createOutputFile();

    bool isApModeBeingSet() const;
    bool isStationModeBeingSet() const;

    // True after a fetch of this unit's file that did not deliver it, until
    // a file has been read again or another unit is connected.
    bool isFileReadFailed() const;

    void enableControls(bool disable);
    void enableControlsUsb(bool enable);
    void enableAccessPointControls(bool enable);
    void enableStationControls(bool enable);

    bool acquireSerialPort(QString port, BaudRateType baud_rate);
    void retreiveData();
    void sendData();
    void processReceivedData();
    void processLine(QString line);
    void process_apssid(QString value);
    void process_appasswd(QString value);
    void process_apipaddr(QString value);
    void process_apsubnet(QString value);
    void process_apgateway(QString value);
    void process_port(QString value);
    void process_wifimode(QString value);
    void process_networkssid(QString value);
    void process_networkauth(QString value);
    void process_networkpasswd(QString value);
    void process_networkprotocol(QString value);
    void process_listenerport(QString value);
    void process_stationdchpmode(QString value);
    void process_stationipaddress(QString value);
    void process_stationsubnet(QString value);
    void process_stationgateway(QString value);
    void process_hostname(QString value);

    // The waits of the transfers; the defaults are the protocol's.
    void setTransferTiming(const cXmodem1K::Timing &timing) { m_timing = timing; }

signals:
    void SetEditedState();
    void startMorventFileTransfer();
    void endMorventFileTransferReceive(bool retry);
    void endMorventFileTransferSend(bool retry);
    void wirelessPwrOff(bool off);

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);
    void onMorventPowerStateReceived(bool state);
    void onMorventFtaReceived(int file_size, bool received);
    void onMorventFileTransferStartReceived(QString port, BaudRateType baud_rate);

private slots:
    void on_lineEdit_AP_SSID_textEdited(QString text);
    void on_lineEdit_AP_IP_address_textEdited(QString text);
    void on_lineEdit_AP_IP_subnet_textEdited(QString text);
    void on_lineEdit_AP_IP_gateway_textEdited(QString text);
    void on_spinBox_AP_port_valueChanged(int value);
    void on_lineEdit_S_network_SSID_textEdited(QString text);
    void on_lineEdit_S_IP_address_textEdited(QString text);
    void on_lineEdit_S_IP_subnet_textEdited(QString text);
    void on_lineEdit_S_IP_gateway_textEdited(QString text);
    void on_radioButton_dchp_toggled(bool state);
    void on_radioButton_auth_toggled(bool state);
    void on_lineEdit_host_name_textEdited(QString text);
    void on_radioButton_tcp_toggled(bool state);
    void on_spinBox_NET_port_valueChanged(int value);
    void on_radioButton_AccessMode_clicked();
    void on_radioButton_StationMode_clicked();
    void on_radioButtonNone_clicked();
    void on_pushButton_new_AP_password_clicked();
    void on_pushButton_new_S_password_clicked();
    void on_radioButton_wireless_PCA_off_clicked(bool state);

private:
    enum FileState { FileNotRead, FileRead, FileReadFailed };

    bool readReceivedFile();
    bool readLine(const QString &line);
    void processValue(MorventNetworkFile::Key key, const QString &value);
    void showValue(MorventNetworkFile::Key key);
    void showSettings();
    void userChanged();
    void typedAddress(QLineEdit *field);
    void setFileState(FileState state);
    void fetchFailed();
    void disableAll();
    void releasePort();
    QString askForPassword();

    std::unique_ptr<Ui::WiFiTabMorvent> ui;
    MorventNetworkSettings m_settings;
    AisController *m_engine = nullptr;
    bool m_ready = false;
    bool m_selected = false;
    bool m_updating = false;
    bool m_receiving = false;
    int m_receiveSize = 0;
    int m_sendSize = 0;
    QString m_portName;
    BaudRateType m_baudRate = BAUD38400;
    QRegExpValidator *m_addressValidator = nullptr;
    QRegExpValidator *m_nameValidator = nullptr;
    FileState m_fileState = FileNotRead;
    // The unit has reported its module's power state in this connection.
    bool m_powerReported = false;
    // The file built for the send that the unit was asked to take.
    QByteArray m_outgoing;
    // The private file of the transfer under way; empty otherwise.
    QString m_transferPath;
    QSet<QLineEdit *> m_unfinished;
    cXmodem1K::Timing m_timing;
};
