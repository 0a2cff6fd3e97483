#pragma once

#include "mainwindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// The program's window, shown, with its parts found by their names; what the
// window tests share.
struct ShownWindow
{
    // Bounds a wait for what one search lists: its 8 s and room to spare, as
    // a busy machine under a sanitizer lists the last answer seconds late.
    static constexpr int wholeSearchMs = 12000;
    ShownWindow() { window.show(); }
    template <typename T>
    T *child(const char *name) const { return window.findChild<T *>(QLatin1String(name)); }
    QTreeWidget *tree() const { return child<QTreeWidget>("treeResults"); }
    QPushButton *search() const { return child<QPushButton>("pushSearch"); }
    QPushButton *stop() const { return child<QPushButton>("pushStop"); }
    QLineEdit *filter() const { return child<QLineEdit>("lineFilter"); }
    QCheckBox *onePerDevice() const { return child<QCheckBox>("checkOnePerDevice"); }
    QString count() const { return child<QLabel>("labelCount")->text(); }
    bool searching() const { return !search()->isEnabled() && stop()->isEnabled(); }
    QTreeWidgetItem *rowOf(const QString &ip) const
    {
        const QList<QTreeWidgetItem *> found = tree()->findItems(ip, Qt::MatchExactly, 0);
        return found.isEmpty() ? nullptr : found.first();
    }
    MainWindow window;
};

template <typename T>
T *visibleTopLevel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    }
    return nullptr;
}

// For cleanup(): a dialog a failed test left open would take the next test's
// keys.
inline void closeDialogs()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(w))
            w->close();
    }
}
