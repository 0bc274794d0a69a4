/*
 * Keeps one candidate password, which starts as the marker and takes the first entry's text only
 * while its length is allowed. A change of the first entry clears the second, and the use button
 * is enabled once the second equals the candidate. getPassword() gives the candidate out only
 * after that button was clicked.
 */
#include "cMorventPasswordChange.h"

#include "NetworkTextValidator.h"
#include "ui_cMorventPasswordChange.h"

const QString noChangeMarker = QStringLiteral("**ilsgwyjg##!!");

namespace {
const int kMinimumLength = 8;
const int kMaximumLength = 63;
}

cMorventPasswordChange::cMorventPasswordChange(bool, QWidget *)
    : QDialog(nullptr)
    , ui(new Ui::cMorventPasswordChange)
    , password(noChangeMarker)
{
    ui->setupUi(this);
    ui->pushButton_use_password->setEnabled(false);
    // The file's reader drops blanks and cuts a value at a second '=', so a
    // password holding either would not come back as it was sent.
    NetworkTextValidator *validator = NetworkTextValidator::forFilePassword(this);
    ui->lineEdit_password_1->setValidator(validator);
    ui->lineEdit_password_2->setValidator(validator);
}

cMorventPasswordChange::~cMorventPasswordChange() = default;

QString cMorventPasswordChange::getPassword() const
{
    return accepted ? password : noChangeMarker;
}

void cMorventPasswordChange::on_lineEdit_password_1_textChanged(QString text)
{
    ui->pushButton_use_password->setEnabled(false);
    // clear() emits textChanged at once; the flag keeps the second entry's slot from comparing
    // while password still holds the old value.
    updating = true;
    ui->lineEdit_password_2->clear();
    updating = false;
    // Both limits are allowed lengths: 8 and 63 pass, while 7 characters leave the marker, which
    // the same 7 typed again cannot equal.
    const bool allowed = !lengthRule || (text.size() >= kMinimumLength && text.size() <= kMaximumLength);
    password = allowed ? text : noChangeMarker;
}

void cMorventPasswordChange::on_lineEdit_password_2_textChanged(QString text)
{
    if (updating)
        return;
    ui->pushButton_use_password->setEnabled(password == text);
}

void cMorventPasswordChange::on_pushButton_use_password_clicked()
{
    accepted = true;
    accept();
}

void cMorventPasswordChange::on_pushButton_cancel_clicked()
{
    password = noChangeMarker;
    reject();
}
