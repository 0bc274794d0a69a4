#include "mmsiChangeNotice.h"

#include <QFont>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

mmsiChangeNotice::mmsiChangeNotice(QWidget* parent)
    // Qt::Dialog with the hints: without it the hints alone would make the
    // dialog a child widget of its parent rather than a window of its own.
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(QStringLiteral("mmsiChangeNotice"));
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    resize(385, 239);
    setWindowIcon(QIcon(QStringLiteral(":/Images/Resources/Quaymark2.ico")));

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    label = new QLabel(this);
    label->setObjectName(QStringLiteral("label"));
    QFont font = label->font();
    font.setPointSize(12);
    font.setWeight(75);
    label->setFont(font);
    label->setScaledContents(true);
    label->setWordWrap(true);
    gridLayout->addWidget(label, 0, 0);

    resetButton = new QPushButton(this);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    resetButton->setMinimumWidth(100);
    gridLayout->addWidget(resetButton, 1, 0);

    connect(resetButton, &QPushButton::clicked, this, &QDialog::accept);
    retranslateUi();
}

void mmsiChangeNotice::SetFailure(const QString& reason)
{
    m_failure = true;
    m_reason = reason;
    retranslateUi();
}

void mmsiChangeNotice::retranslateUi()
{
    if (!m_failure) {
        setWindowTitle(tr("MMSI update completed"));
        label->setText(tr("The process to change the MMSI has completed.\n\nThe AIS unit will reset, "
                          "so it is necessary to disconnect Quaymark2 and reconnect."));
    } else {
        setWindowTitle(tr("MMSI update failed"));
        label->setText(tr("The process to change the MMSI has failed.\n\n%1\n\nDisconnect Quaymark2, "
                          "reconnect and check the AIS unit's configuration.")
                           .arg(m_reason));
    }
    resetButton->setText(tr("Disconnect"));
}

void mmsiChangeNotice::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The notice is the one thing left to do: it takes the focus.
    activateWindow();
    resetButton->setFocus();
}
