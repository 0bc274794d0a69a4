#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QTimer;
class QWidget;

// Answers the modal boxes and dialogs that come up while a test drives a
// window, and records what they said.
//
//   ModalAnswerer modals;                      // closes every box it sees
//   modals.chooseFile = "/tmp/x/log.txt";      // file dialogs pick this (empty: cancel)
//   window.OnConnect();
//   QTRY_COMPARE(modals.titles(), QStringList{"Serial Port Error"});
//
// `answer` decides for any other modal widget; by default a message box is
// closed with its first button and a dialog rejected.
class ModalAnswerer : public QObject
{
    Q_OBJECT

public:
    struct Seen
    {
        QString className;
        QString objectName;
        QString title;
        QString text;  // a message box's text, a file dialog's filters
    };

    explicit ModalAnswerer(QObject *parent = nullptr);
    ~ModalAnswerer() override;

    // A file dialog takes this path; an empty one cancels it.
    QString chooseFile;
    // Returns true when it has dealt with the widget.
    std::function<bool(QWidget *modal)> answer;

    QList<Seen> seen;
    QStringList titles() const;
    // Waits until `count` modal widgets have been seen.
    bool waitForCount(int count, int timeoutMs = 10000);

    // The buttons of a box or dialog, by text.
    static bool clickButton(QWidget *modal, const QString &text);

private:
    void poll();
    void handle(QWidget *modal);

    QTimer *m_timer = nullptr;
    QWidget *m_handling = nullptr;
    QPointer<QWidget> m_lastSeen;
};
