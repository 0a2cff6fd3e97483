/*
 * Answers a button's tool tip event with its text and a key, such as "Search (F5)", and gives
 * screen readers the same wording.
 */
#include "keyintooltip.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QToolTip>

KeyInToolTip::KeyInToolTip(QAbstractButton *button, const QKeySequence &key)
    : QObject(button)
    , key(key)
{
    button->installEventFilter(this);
    // Taken once, so the button needs its tool tip beforehand; the tip on screen is composed anew
    // each time.
    button->setAccessibleDescription(text(button));
}

QString KeyInToolTip::text(const QWidget *button) const
{
    // The window's translation context: the catalogues hold the text there.
    return QCoreApplication::translate("MainWindow", "%1 (%2)")
        .arg(button->toolTip(), key.toString(QKeySequence::NativeText));
}

bool KeyInToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return false;
    auto *button = static_cast<QWidget *>(watched);
    QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(button), button);
    return true;
}
