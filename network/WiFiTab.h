#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class AisController;
class QLineEdit;
class NetworkNumberValidator;

namespace Ui {
class WiFiTab;
}

// The settings of a Tarvel unit's wireless network module, held as the
// texts the module's commands carry. The configuration sequence fills the
// tab from the module's listings and, when the configuration is written,
// reads the values back through the getters; the tab itself sends nothing.
class WiFiTab : public QWidget
{
    Q_OBJECT

public:
    explicit WiFiTab(QWidget *parent = nullptr);
    ~WiFiTab() override;

    // 0 unchanged, 1 changed; 2 while a typed number (the port, an octet)
    // is no value, so that nothing can be written until it is one.
    int editedState = 0;

    QString getNetworkType() const;
    QString getApmodeSsid() const;
    QString getApmodePass() const;
    QString getIpDhcp() const;
    QString getWlanChannel() const;
    QString getWlanSSID() const;
    QString getWlanPass() const;
    QString getIpAddress() const;
    QString getIpNetMask() const;
    QString getIpGateway() const;
    QString getIpProtocol() const;
    QString getIpLocalPort() const;

    void TabSelected();
    void TabDeselected();
    bool IsSelected() const;

signals:
    void SetEditedState();

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);

    void On_WiFi_i_data(QString DHCP_data, QString IP_data, QString NM_data, QString GW_data, QString Proto_data);
    void On_WiFi_w_data(QString SSID_data, QString chan_data, QString join_data, QString w_pass_data);
    void On_WiFi_a_data(QString A_SSID_data, QString A_Pass_data);
    void On_WiFi_scan_data(QStringList scan_data);

private slots:
    void on_spinBox_IP1_valueChanged(QString text);
    void on_spinBox_IP2_valueChanged(QString text);
    void on_spinBox_IP3_valueChanged(QString text);
    void on_spinBox_IP4_valueChanged(QString text);
    void on_lineEdit_Sub1_textEdited(QString text);
    void on_lineEdit_Sub2_textEdited(QString text);
    void on_lineEdit_Sub3_textEdited(QString text);
    void on_lineEdit_Sub4_textEdited(QString text);
    void on_lineEdit_Gate1_textEdited(QString text);
    void on_lineEdit_Gate2_textEdited(QString text);
    void on_lineEdit_Gate3_textEdited(QString text);
    void on_lineEdit_Gate4_textEdited(QString text);
    void on_spinBox_Channel_valueChanged(QString text);
    void on_lineEdit_PortNumber_textEdited(QString text);
    void on_lineEdit_SSID_textEdited(QString text);
    void on_comboBox_Protocol_currentIndexChanged(int index);
    void on_radioButton_Static_toggled(bool checked);
    void on_comboBox_Networks_currentIndexChanged(QString text);
    void on_radioButton_AccessMode_toggled(bool set);
    void on_pushButton_Defaults_clicked();
    void on_pushButton_AP_enterPassword_clicked();
    void on_pushButton_C_enterPassword_clicked();

private:
    void UpdateTab();
    void UpdateTabQuietly();
    void setDefaults();
    void populateScanComboBox(QStringList items);
    void resetForLink();
    void endListing();
    void userChanged();
    void storeOctet(QString *octets, int index, const QString &text);
    void showPassword(QLineEdit *field, const QString &passphrase);
    void enableAddressFields(bool enable);
    void typedNumber(QLineEdit *field, NetworkNumberValidator *validator);
    QString askForPassword();

    std::unique_ptr<Ui::WiFiTab> ui;
    AisController *aisController = nullptr;
    bool ready = false;
    bool selected = false;
    QString networkType;
    QString ipDhcp;
    QString wlanChannel;
    QString ipAddress[4];
    QString netMask[4];
    QString gateway[4];
    QString ipProtocol;
    QString localPort;
    QString apmodeSsid;
    QString apmodePass;
    QString wlanPass;
    QString wlanSsid;
    bool updating = false;
    NetworkNumberValidator *portValidator = nullptr;
    NetworkNumberValidator *octetValidator = nullptr;
    // Number fields whose typed text is no value yet.
    QSet<QLineEdit *> unfinished;
};
