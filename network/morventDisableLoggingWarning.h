#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class morventDisableLoggingWarning;
}

// Asks the user to confirm switching the unit's data logging off, which
// also deletes everything logged. "Continue" accepts, "Cancel" rejects.
class morventDisableLoggingWarning : public QDialog
{
    Q_OBJECT

public:
    explicit morventDisableLoggingWarning(QWidget *parent = nullptr);
    ~morventDisableLoggingWarning() override;

private:
    std::unique_ptr<Ui::morventDisableLoggingWarning> ui;
};
