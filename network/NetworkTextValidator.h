#pragma once

#include <QString>
#include <QValidator>

// Refuses, where they are typed or pasted, the characters that would change
// what a network setting means once it is sent: control characters (CR and
// LF among them) always, the characters given, and white space when asked.
// An empty text is left to the field's own rules (Intermediate when it must
// hold something).
class NetworkTextValidator : public QValidator
{
    Q_OBJECT

public:
    NetworkTextValidator(const QString &refused, bool refuseWhiteSpace, QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;

    // True when the text holds none of the refused characters.
    bool accepts(const QString &text) const;

    // For the network module's commands: a double quote would open a quoted
    // argument and a line break would start a new command.
    static NetworkTextValidator *forModuleText(QObject *parent);
    // For passwords of the network configuration file: its lines are read
    // back without blanks and cut at a second '='.
    static NetworkTextValidator *forFilePassword(QObject *parent);

private:
    QString m_refused;
    bool m_refuseWhiteSpace;
};
