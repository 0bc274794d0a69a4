#include "AboutDialog.h"

#include "ui_AboutDialog.h"

#include <QCoreApplication>

AboutDialog::AboutDialog(QWidget *parent)
    // Qt::Dialog with the hints: without it the hints alone would make the
    // dialog a child widget of its parent rather than a window of its own.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      ui(new Ui::AboutDialog)
{
    ui->setupUi(this);

    // The name and version are those the application object set at start.
    const QString name = QCoreApplication::applicationName();
    setWindowTitle(tr("About") + QLatin1Char(' ') + name);
    ui->labelProduct->setText(name);
    ui->labelVersion->setText(QCoreApplication::applicationVersion());

    QFont licenceFont = ui->labelLicence->font();
    licenceFont.setPixelSize(11);
    ui->labelLicence->setFont(licenceFont);
    ui->labelLicence->setAlignment(Qt::AlignCenter);
    // Three pieces, so a translator can handle each credit on its own.
    ui->labelLicence->setText(tr("This application has been developed with the QT Framework 5\n")
                              + tr("QT is provided under the LGPL 3 licence\n")
                              + tr("The application is based in part on the work of the Qwt project\n"));
}

AboutDialog::~AboutDialog() = default;
