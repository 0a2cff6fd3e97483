#pragma once

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QStringList>

class QPushButton;
class QWidget;

// The window's "Also search at…": the button that opens the list, and the
// list, kept in settings.ini.
class AlsoSearchAt : public QObject
{
    Q_OBJECT

public:
    // The button goes into the window's filter row.
    explicit AlsoSearchAt(QWidget *window);

    QPushButton *button() const { return openButton; }
    QStringList entries() const { return list; }
    QList<QHostAddress> targets() const;

public slots:
    void edit();

private:
    QWidget *window = nullptr;
    QPushButton *openButton = nullptr;
    QStringList list;
};
