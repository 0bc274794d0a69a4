#include "morventDisableLoggingWarning.h"

#include "ui_morventDisableLoggingWarning.h"

morventDisableLoggingWarning::morventDisableLoggingWarning(QWidget *parent)
    // Qt::Dialog with the hints: without it the hints alone would make the
    // dialog a child widget of its parent rather than a window of its own.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      ui(new Ui::morventDisableLoggingWarning)
{
    ui->setupUi(this);
    connect(ui->continueButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

morventDisableLoggingWarning::~morventDisableLoggingWarning() = default;
