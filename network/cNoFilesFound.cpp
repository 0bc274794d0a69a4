#include "cNoFilesFound.h"

#include "ui_cNoFilesFound.h"

cNoFilesFound::cNoFilesFound(QWidget *parent)
    // Qt::Dialog with the hints: without it the hints alone would make the
    // dialog a child widget of a parent rather than a window of its own.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      ui(new Ui::cNoFilesFound)
{
    ui->setupUi(this);
    // The form's size suits a small dialog font; with a larger one the text
    // would be cut off, so the dialog grows to what its layout needs.
    resize(size().expandedTo(minimumSizeHint()));
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &QDialog::close);
}

cNoFilesFound::~cNoFilesFound() = default;
