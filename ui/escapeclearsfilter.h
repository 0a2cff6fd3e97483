#pragma once

#include <QObject>

class QLineEdit;

// Escape empties a filter that holds text; an empty one leaves Escape to the
// window, which stops the search.
class EscapeClearsFilter : public QObject
{
public:
    explicit EscapeClearsFilter(QLineEdit *edit);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
