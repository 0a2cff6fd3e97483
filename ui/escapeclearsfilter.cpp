/*
 * Watches a line edit's key events and turns an unmodified Escape into a clear while there is text
 * to remove.
 */
#include "escapeclearsfilter.h"

#include <QKeyEvent>
#include <QLineEdit>

EscapeClearsFilter::EscapeClearsFilter(QLineEdit *edit)
    : QObject(edit)
{
    edit->installEventFilter(this);
}

bool EscapeClearsFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    auto *edit = static_cast<QLineEdit *>(watched);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || edit->text().isEmpty())
        return false;
    // Accepting the override keeps a shortcut on Escape from firing; the press then arrives as
    // KeyPress and clears.
    if (event->type() == QEvent::ShortcutOverride)
        event->accept();
    else
        edit->clear();
    return true;
}
