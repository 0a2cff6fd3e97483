#pragma once

#include <QKeySequence>
#include <QObject>

class QAbstractButton;
class QWidget;

// A button's tool tip as shown names the key that does the same; the tool
// tip itself stays the button's own text.
class KeyInToolTip : public QObject
{
public:
    KeyInToolTip(QAbstractButton *button, const QKeySequence &key);

    QString text(const QWidget *button) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QKeySequence key;
};
