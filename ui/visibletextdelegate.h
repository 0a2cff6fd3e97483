#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Draws a cell's text without its NUL padding and with other control
// characters as escapes; the row keeps the text as it came. A row's tool tip
// is asked for when it is shown, so arriving replies change no row.
class VisibleTextDelegate : public QStyledItemDelegate
{
public:
    VisibleTextDelegate(QObject *parent, std::function<QString(const QModelIndex &)> toolTip);

    QString displayText(const QVariant &value, const QLocale &locale) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

private:
    std::function<QString(const QModelIndex &)> toolTip;
};
