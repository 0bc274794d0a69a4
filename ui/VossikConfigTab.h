#pragma once

#include <QColor>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <memory>

class AisController;
class AisValidator;
class MMSIValidator;
class QLineEdit;
class QValidator;

namespace Ui {
class VossikConfigTab;
}

// The message settings of a Vossik unit: the message-18 intervals below and
// above a speed threshold, the interval of messages 24 and 25, the holder
// status message 25 and the SOS text of message 14. The configuration state
// machine fills the tab from the unit's answers and, on a write, reads the
// public values below.
//
// Each value member holds what will be written: the unit's value as it was
// reported until the user changes the control, even where a spin box can
// only show it clamped to its range; and for the texts what their field
// shows once its validator has fixed up the typing.
class VossikConfigTab : public QWidget
{
    Q_OBJECT

public:
    explicit VossikConfigTab(QWidget *parent = nullptr);
    ~VossikConfigTab() override;

    // Whole knots while the threshold is enabled, 0 for none.
    // Knots, tenths kept (the unit reports and takes them); 0 when off.
    double FetchMsg18RateSOG() const;
    // The destination without its leading zeros while message 25 is
    // addressed; empty otherwise.
    QString FetchDestMmsi() const;

    void ClearValues();
    void UpdateTab();

    // 0 unchanged, 1 changed and valid, 2 invalid; read by the main window
    // after SetEditedState().
    int editedState = 0;

    QString destinationMmsi;
    QString msg25Text;
    int msg18HighRate = 60;
    double msg18SogThreshold = 2.0;
    int msg18LowRate = 300;
    int msg25Mode = 0;  // 0 disabled, 1 broadcast, 2 addressed
    int msg24And25Rate = 60;
    int msg25Dac = 0;
    int msg25Fi = 0;
    QString msg14Text;

signals:
    void SetEditedState();
    void SetStatusMessage(QString message, QColor colour);

public slots:
    void OnAisOpened(AisController *aisController);
    void OnAisClosed(AisController *aisController);
    void OnIsReadyChange(bool ready);
    // A write that did not take: the tab is usable again, its edits kept to
    // be written again.
    void OnWriteFailed();
    // The window's save and erase reach every editable tab; this one keeps
    // nothing of its own to save or erase.
    void OnSave();
    void OnErase();

    // The unit's answers.
    void OnMsg18LowRate(int rate);
    void OnMsg18SOGThreshold(double sog);
    void OnMsg18HighRate(int rate);
    void OnMsg24And25Rate(int rate);
    void OnDestinationMMSI(QString mmsi);
    void OnMsg25Text(QString text);
    void OnMsg25Check(int check);
    void OnMsg25DAC(int dac);
    void OnMsg25FI(int fi);
    void OnMsg14Text(QString text);

    // The user's edits (connected by the form).
    void OnDestinationMMSIEdited(QString mmsi);
    void OnMsg18SOGThresholdChanged(double sog);
    void OnMsg18RateHighChanged(int rate);
    void OnMsg18RateLowChanged(int rate);
    void OnMsg25DACChanged(int dac);
    void OnMsg25FIChanged(int fi);
    void OnMsg24And25RateChanged(int rate);
    void OnMsg25TextChanged(QString text);
    void OnMsg14TextChanged(QString text);
    void OnMsg25RadioBroadcastChanged(bool checked);
    void OnMsg25RadioDisabledChanged(bool checked);
    void OnMsg25RadioAddressedChanged(bool checked);
    void OnMsg18ThreshEnableChanged(bool checked);

private:
    // A change by the user or a later answer of the unit: edited once the
    // tab is ready.
    void MarkEdited();
    // Typed text as it will be written: the validator's fix-up of it when
    // that makes it acceptable. `acceptable` tells whether it is.
    static QString Settled(const QValidator *validator, const QString &typed, bool *acceptable);
    // Shows `text` in `edit` in place of what was typed, cursor kept.
    static void ShowSettled(QLineEdit *edit, const QString &text);
    void ShowMsg25Mode();
    void ShowNumbers();

    std::unique_ptr<Ui::VossikConfigTab> ui;
    AisController *engine = nullptr;
    QList<QMetaObject::Connection> engineConnections;
    bool ready = false;
    bool edited = false;
    // The user's typing left a field that its validator does not accept.
    bool destinationInvalid = false;
    bool msg25TextInvalid = false;
    bool msg14TextInvalid = false;
    MMSIValidator *destinationValidator = nullptr;
    AisValidator *msg14Validator = nullptr;
    AisValidator *msg25Validator = nullptr;
};
