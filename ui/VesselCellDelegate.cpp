#include "VesselCellDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QPainter>
#include <QTransform>
#include <QStyle>

VesselCellDelegate::VesselCellDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

void VesselCellDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // A cell with the focus frame, a selected one or one with a colour or a
    // check box of its own is drawn the general way.
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Selected)
        || index.data(Qt::BackgroundRole).isValid() || index.data(Qt::ForegroundRole).isValid()
        || index.data(Qt::CheckStateRole).isValid() || index.data(Qt::DecorationRole).isValid()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QVariant value = index.data(Qt::DisplayRole);
    if (!value.isValid())
        return;
    QString text = displayText(value, option.locale);
    if (text.isEmpty())
        return;

    QFont font = option.font;
    const QVariant fontValue = index.data(Qt::FontRole);
    if (fontValue.isValid())
        font = qvariant_cast<QFont>(fontValue).resolve(option.font);
    const QVariant alignmentValue = index.data(Qt::TextAlignmentRole);
    const int alignment = alignmentValue.isValid() ? alignmentValue.toInt() : int(option.displayAlignment);

    // The text's margins as the style gives them to item texts.
    const QWidget *widget = option.widget ? option.widget : qobject_cast<const QWidget *>(parent());
    QStyle *style = widget ? widget->style() : nullptr;
    const int margin = (style ? style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) : 0) + 1;
    const QRect rect = option.rect.adjusted(margin, 0, -margin, 0);
    const QFontMetrics metrics(font);
    if (font != laidFont || laid.size() >= MaxLaidTexts) {
        laid.clear();
        laidFont = font;
    }
    auto found = laid.find(text);
    if (found == laid.end()) {
        Laid entry;
        entry.text.setTextFormat(Qt::PlainText);
        entry.text.setText(text);
        entry.text.prepare(QTransform(), font);
        entry.width = metrics.horizontalAdvance(text);
        found = laid.insert(text, entry);
    }

    QPalette::ColorGroup group = QPalette::Disabled;
    if (option.state & QStyle::State_Enabled)
        group = (option.state & QStyle::State_Active) ? QPalette::Normal : QPalette::Inactive;
    painter->save();
    painter->setFont(font);
    painter->setPen(option.palette.color(group, QPalette::Text));
    if (found->width > rect.width()) {
        // Too long for the column (a name, or a narrowed column): cut anew
        // for the width it has now.
        const auto *view = qobject_cast<const QAbstractItemView *>(widget);
        text = metrics.elidedText(text, view ? view->textElideMode() : Qt::ElideRight, rect.width());
        painter->drawText(rect, alignment | Qt::TextSingleLine, text);
    } else {
        const Qt::Alignment horizontal = QStyle::visualAlignment(option.direction, Qt::Alignment(alignment));
        int x = rect.left();
        if (horizontal & Qt::AlignRight)
            x = rect.right() + 1 - found->width;
        else if (horizontal & Qt::AlignHCenter)
            x = rect.left() + (rect.width() - found->width) / 2;
        int y = rect.top();
        if (alignment & Qt::AlignBottom)
            y = rect.bottom() + 1 - metrics.height();
        else if (alignment & Qt::AlignVCenter)
            y = rect.top() + (rect.height() - metrics.height()) / 2;
        painter->drawStaticText(QPoint(x, y), found->text);
    }
    painter->restore();
}
