#pragma once

#include <QStyledItemDelegate>

// Draws the cells of the vessel table: one line of plain text each, cut
// with an ellipsis only when it does not fit. The table repaints many
// cells a second; the general item painting lays every text out as a
// document, which costs several times the drawing itself.
class VesselCellDelegate : public QStyledItemDelegate
{
public:
    explicit VesselCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
