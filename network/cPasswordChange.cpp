/*
 * Takes a passphrase typed twice or a request to delete it. The first entry sets password and
 * clears the second, whose slot then compares the two. Cancelling leaves password as typed, so the
 * accepted flag alone decides whether getPassword() returns it or the marker.
 */
#include "cPasswordChange.h"

#include "NetworkTextValidator.h"
#include "ui_cPasswordChange.h"

namespace {
const int kMinimumLength = 8;
}

QString passwordCancelMarker()
{
    return QString(7, QChar(0x00A3));
}

cPasswordChange::cPasswordChange(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::cPasswordChange)
{
    ui->setupUi(this);
    ui->pushButton_use_password->setEnabled(false);
    // The passphrase goes to the module inside a command line.
    NetworkTextValidator *validator = NetworkTextValidator::forModuleText(this);
    ui->lineEdit_password_1->setValidator(validator);
    ui->lineEdit_password_2->setValidator(validator);
}

cPasswordChange::~cPasswordChange() = default;

QString cPasswordChange::getPassword() const
{
    return accepted ? password : passwordCancelMarker();
}

void cPasswordChange::on_lineEdit_password_1_textChanged(QString text)
{
    password = text.size() < kMinimumLength ? QString() : text;
    ui->pushButton_use_password->setEnabled(false);
    // Any change of the first entry asks for the second again.
    updating = true;
    ui->lineEdit_password_2->clear();
    updating = false;
}

void cPasswordChange::on_lineEdit_password_2_textChanged(QString text)
{
    if (updating)
        return;
    // A first entry of 7 characters leaves password empty, and a second entry typed and erased
    // would equal it; the isEmpty() test keeps the button disabled then.
    ui->pushButton_use_password->setEnabled(!password.isEmpty() && password == text);
}

void cPasswordChange::on_pushButton_use_password_clicked()
{
    accepted = true;
    accept();
}

void cPasswordChange::on_pushButton_cancel_clicked()
{
    reject();
}

void cPasswordChange::on_pushButton_delete_clicked()
{
    // Neither entry is needed here. One character is below the minimum of 8, so no typed
    // passphrase can be mistaken for this value.
    password = QStringLiteral("0");
    accepted = true;
    accept();
}
