#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

// The Help menu's "About" box: the application's icon, name and version
// and the credits of the libraries it is built on.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent);
    ~AboutDialog() override;

private:
    std::unique_ptr<Ui::AboutDialog> ui;
};
