#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

// Finds every message box as it appears, notes what it shows and closes it:
// the "Error" box blocks its caller until then.
class BoxWatcher : public QObject
{
public:
    struct Seen
    {
        // Icon, modality, text format, title, text and informative text, e.g.
        // critical application-modal plain-text "Error" "..." "".
        QString description;
        QPointer<QMessageBox> box;
    };

    void start();

    QList<Seen> seen;

private:
    static QString iconName(QMessageBox::Icon icon);
    static QString modalityName(Qt::WindowModality modality);
    static QString formatName(const QMessageBox *box);
    void look();

    QTimer poll;
};
