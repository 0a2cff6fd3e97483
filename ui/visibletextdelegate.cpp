/*
 * Changes how cells are drawn and where their tool tips come from, leaving the model's data alone.
 */
#include "visibletextdelegate.h"

#include "recordwriter.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

VisibleTextDelegate::VisibleTextDelegate(QObject *parent, std::function<QString(const QModelIndex &)> toolTip)
    : QStyledItemDelegate(parent)
    , toolTip(std::move(toolTip))
{
}

QString VisibleTextDelegate::displayText(const QVariant &value, const QLocale &locale) const
{
    // Other types, such as numbers and dates, keep the base class's locale formatting.
    if (value.userType() == QMetaType::QString)
        return RecordWriter::visibleText(value.toString());
    return QStyledItemDelegate::displayText(value, locale);
}

bool VisibleTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event->type() == QEvent::ToolTip) {
        const QString text = toolTip(index);
        // An empty text leaves the event to the base class, which uses the item's own tool tip if
        // it has one.
        if (!text.isEmpty()) {
            // The rectangle is in viewport coordinates; the tip hides when the cursor leaves it.
            QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
