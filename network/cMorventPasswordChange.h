#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class cMorventPasswordChange;
}

// The password value that stands for "keep the password as it is".
extern const QString noChangeMarker;

// Asks for a new password of the access point or the station network in a
// unit's network configuration file: 8 to 63 characters without white space
// or '=', typed twice alike. Run with exec(), then read getPassword().
class cMorventPasswordChange : public QDialog
{
    Q_OBJECT

public:
    // The dialog always stands alone and always applies the length rule;
    // the arguments are taken for the callers' sake only.
    explicit cMorventPasswordChange(bool lengthRule = true, QWidget *parent = nullptr);
    ~cMorventPasswordChange() override;

    // The new password, or noChangeMarker.
    QString getPassword() const;

private slots:
    void on_lineEdit_password_1_textChanged(QString text);
    void on_lineEdit_password_2_textChanged(QString text);
    void on_pushButton_use_password_clicked();
    void on_pushButton_cancel_clicked();

private:
    std::unique_ptr<Ui::cMorventPasswordChange> ui;
    bool lengthRule = true;
    QString password;
    bool accepted = false;
    bool updating = false;
};
