#pragma once

#include <QComboBox>

// A combo box that announces that its list is about to open, so that its
// owner can fill the list afresh first.
class QComboBoxDropdown : public QComboBox
{
    Q_OBJECT

public:
    explicit QComboBoxDropdown(QWidget *parent = nullptr);

    void showPopup() override;

signals:
    void Dropdown();
};
