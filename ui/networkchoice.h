#pragma once

#include "interfacechoice.h"

#include <QList>
#include <QObject>

class QBoxLayout;
class QLabel;
class QPushButton;
class QStatusBar;

// The window's side of which networks are searched: the "Networks…" button
// and its dialog, the networks left out (kept in settings.ini), and the
// status line naming the networks a search goes through.
class NetworkChoice : public QObject
{
    Q_OBJECT

public:
    // The button goes at the end of `buttonPlace`, the text at the left of
    // `statusBar`.
    NetworkChoice(QBoxLayout *buttonPlace, QStatusBar *statusBar, QObject *parent = nullptr);

    InterfaceChoice choice() const;

    // What the status line says while a search runs and after it; `found`:
    // the devices the list holds once the search has ended.
    void searchStarted();
    void searchEnded(qsizetype found);

    QPushButton *button() const { return networksButton; }

public slots:
    void openDialog();

signals:
    // The user changed which networks are searched.
    void changed(const InterfaceChoice &choice);

private:
    void show(const QString &text, const QString &detail = QString());

    QPushButton *networksButton = nullptr;
    QLabel *statusText = nullptr;
    QStringList leftOut;
    // What the running or latest search went through; its readable names.
    QString searchedNetworks;
    bool noNetwork = false;
};
