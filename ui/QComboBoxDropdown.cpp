/*
 * Emits Dropdown first, so direct slots refill the list before opening.
 */
#include "QComboBoxDropdown.h"

QComboBoxDropdown::QComboBoxDropdown(QWidget *parent)
    : QComboBox(parent)
{
}

void QComboBoxDropdown::showPopup()
{
    emit Dropdown();
    QComboBox::showPopup();
}
