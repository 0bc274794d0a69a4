#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class cPasswordChange;
}

// What the network password dialog gives when nothing is to change: seven
// pound signs. No accepted passphrase can equal it (it is shorter than eight).
QString passwordCancelMarker();

// Asks for a new passphrase of the network module's access point or client
// network, typed twice alike and at least eight characters long, or for the
// passphrase to be deleted ("0"). Run with exec(), then read getPassword().
class cPasswordChange : public QDialog
{
    Q_OBJECT

public:
    explicit cPasswordChange(QWidget *parent = nullptr);
    ~cPasswordChange() override;

    // The new passphrase, "0" to delete it, or the cancel marker.
    QString getPassword() const;

private slots:
    void on_lineEdit_password_1_textChanged(QString text);
    void on_lineEdit_password_2_textChanged(QString text);
    void on_pushButton_use_password_clicked();
    void on_pushButton_cancel_clicked();
    void on_pushButton_delete_clicked();

private:
    std::unique_ptr<Ui::cPasswordChange> ui;
    QString password;
    bool accepted = false;
    bool updating = false;
};
