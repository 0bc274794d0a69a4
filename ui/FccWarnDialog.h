#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FccWarnDialog;
}

// The reminder of the US FCC rule on MMSI numbers. At start-up it asks the
// user to accept the rule ("Accept"/"Exit"); in its programming form it
// confirms a configuration write ("Programme"/"Cancel"). The choice is the
// dialog's result: accepted or rejected, closing counting as rejected.
class FccWarnDialog : public QDialog
{
    Q_OBJECT

public:
    FccWarnDialog(bool programming, QWidget *parent);
    ~FccWarnDialog() override;

private:
    std::unique_ptr<Ui::FccWarnDialog> ui;
};
