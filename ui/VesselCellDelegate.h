#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QStyledItemDelegate>

// Draws the cells of the vessel table: one line of plain text each, cut
// with an ellipsis only when it does not fit. The table repaints many
// cells a second; the general item painting lays every text out as a
// document, which costs several times the drawing itself. Here a text is
// laid out once and drawn from then on as it was laid out; the same few
// hundred texts (ages, classes, positions in sight) come again and again.
class VesselCellDelegate : public QStyledItemDelegate
{
public:
    explicit VesselCellDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    struct Laid {
        QStaticText text;
        int width = 0;
    };
    // Texts laid out in one font, the font the cells had last.
    static const int MaxLaidTexts = 4096;
    mutable QHash<QString, Laid> laid;
    mutable QFont laidFont;
};
