#include "mmsiChangeNotice.h"

#include "ui_mmsiChangeNotice.h"

#include <QLayout>

mmsiChangeNotice::mmsiChangeNotice(QWidget* parent)
    // Qt::Dialog with the hints: without it the hints alone would make the
    // dialog a child widget of its parent rather than a window of its own.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
    , ui(new Ui::mmsiChangeNotice)
{
    ui->setupUi(this);
    GrowToFitText();
}

mmsiChangeNotice::~mmsiChangeNotice() = default;

void mmsiChangeNotice::SetFailure(const QString& reason)
{
    m_failure = true;
    setWindowTitle(tr("MMSI update failed"));
    ui->label->setText(tr("The process to change the MMSI has failed.\n\n%1\n\nDisconnect Quaymark2, "
                          "reconnect and check the AIS unit's configuration.")
                           .arg(reason));
    GrowToFitText();
}

// The form's height suits the short report of a completed update; a failure
// says more, and the instruction at its end must not be cut off.
void mmsiChangeNotice::GrowToFitText()
{
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height())
        resize(width(), needed);
}

void mmsiChangeNotice::showEvent(QShowEvent* event)
{
    GrowToFitText();
    QDialog::showEvent(event);
    // The notice is the one thing left to do: it takes the focus.
    activateWindow();
    ui->resetButton->setFocus();
}
