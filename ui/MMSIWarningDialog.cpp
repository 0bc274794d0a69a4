#include "MMSIWarningDialog.h"

#include "ui_MMSIWarningDialog.h"

#include <QLayout>

MMSIWarningDialog::MMSIWarningDialog(const QString &mmsi, QWidget *parent)
    // Qt::Dialog with the hints: without it the hints alone would make the
    // dialog a child widget of its parent rather than a window of its own.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      ui(new Ui::MMSIWarningDialog)
{
    ui->setupUi(this);
    // The form shows it as plain text, so the number appears exactly as it
    // will be programmed.
    ui->labelMMSI->setText(mmsi);

    // The form's height suits a small dialog font; with a larger one the
    // wrapped texts would be squeezed over the picture, so grow to fit.
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

MMSIWarningDialog::~MMSIWarningDialog() = default;
