#pragma once

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class MMSIWarningDialog;
}

// Asks for confirmation before a new MMSI is programmed into the unit: it
// repeats the number for checking, warns that it cannot be changed later and
// carries the US FCC warning. Accepted means programme, anything else not.
class MMSIWarningDialog : public QDialog
{
    Q_OBJECT

public:
    MMSIWarningDialog(const QString &mmsi, QWidget *parent);
    ~MMSIWarningDialog() override;

private:
    std::unique_ptr<Ui::MMSIWarningDialog> ui;
};
