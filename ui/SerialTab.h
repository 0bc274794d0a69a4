#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QShowEvent;
class QTimer;
class SerialController;

namespace Ui {
class SerialTab;
}

// The raw traffic of the serial link and a line to type commands to the
// unit. The tab is attached to the link itself, not to the engine: what it
// sends bypasses the engine's requests, and it shows the lines the link
// hands out for display (secrets already masked), received and, when the
// ShowTransmit setting is on, sent by anyone.
//
// A typed NMEA sentence without a valid checksum gets one; once "+++" has
// been sent (the unit's shell), lines go out as typed.
//
// The display keeps a bounded amount of text: past DisplayLimit characters
// its oldest TrimCharacters go. While paused, traffic is held back up to
// about PauseBufferLimit characters and shown on release.
//
// Text reaches the display in batches, one layout and one repaint for all
// the lines of a batch: at most BatchIntervalMs after the first of them
// while the tab is on show. While it is hidden, text waits until the tab is
// shown, or until HiddenBatchCharacters have gathered. The display ends up
// exactly as if each line had been appended and trimmed on its own.
class SerialTab : public QWidget
{
    Q_OBJECT

public:
    static constexpr int DisplayLimit = 1000000;
    static constexpr int TrimCharacters = 100000;
    // Held-back text is taken while the buffer holds at most this many characters.
    static constexpr int PauseBufferLimit = 499999;
    static constexpr int BatchIntervalMs = 100;
    static constexpr int HiddenBatchCharacters = 100000;

    explicit SerialTab(QWidget *parent = nullptr);
    ~SerialTab() override;

    void UpdateTab();

signals:
    // One line for the unit, line end included.
    void Send(QString line);
    // true: stop the traffic log; false: start one.
    void Save(bool save);

public slots:
    void OnSerialOpened(SerialController *serialController);
    void OnSerialClosed(SerialController *serialController);
    void OnDataReceived(QString received);
    void OnDataSent(QString sent);
    void OnSend();
    void OnSendEditFinished();
    void OnSendEdited(QString text);
    void OnPause();
    void OnSaveToLog();
    void setSaveToLogChecked(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Show(const QString &text);
    void Queue(const QString &text);
    void AppendToDisplay();
    void MoveViewToEnd();

    std::unique_ptr<Ui::SerialTab> ui;
    SerialController *m_link = nullptr;
    bool m_showSent = false;
    bool m_rawMode = false;
    QString m_pauseBuffer;
    // Text taken by the display and not yet in it, in order of arrival.
    QStringList m_pending;
    int m_pendingCharacters = 0;
    QTimer *m_batchTimer = nullptr;
};
