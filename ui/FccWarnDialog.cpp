#include "FccWarnDialog.h"

#include "ui_FccWarnDialog.h"

FccWarnDialog::FccWarnDialog(bool programming, QWidget *parent)
    // Qt::Dialog with the hints: without it the hints alone would make the
    // dialog a child widget of its parent rather than a window of its own.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      ui(new Ui::FccWarnDialog)
{
    ui->setupUi(this);

    QFont warningFont = ui->labelWarning->font();
    warningFont.setPixelSize(12);
    ui->labelWarning->setFont(warningFont);

    if (programming) {
        ui->okButton->setText(tr("Programme"));
        ui->exitButton->setText(tr("Cancel"));
    }
}

FccWarnDialog::~FccWarnDialog() = default;
