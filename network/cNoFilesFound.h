#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class cNoFilesFound;
}

// Says that the chosen date range holds no day file of the unit's voyage
// data. Made without a parent window and application-modal.
class cNoFilesFound : public QDialog
{
    Q_OBJECT

public:
    explicit cNoFilesFound(QWidget *parent = nullptr);
    ~cNoFilesFound() override;

private:
    std::unique_ptr<Ui::cNoFilesFound> ui;
};
