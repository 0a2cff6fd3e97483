/*
 * Polls the application's top-level widgets and turns each visible QMessageBox into one line of
 * text before closing it. Each timeout runs look(), which builds the line with the three name
 * helpers, adds it to seen and presses a button. The timer needs a running event loop; the nested
 * loop of a modal exec() serves it too, which is how a blocked caller is released.
 */
#include "boxwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTextDocument>

void BoxWatcher::start()
{
    connect(&poll, &QTimer::timeout, this, [this] { look(); });
    poll.start(5);
}

QString BoxWatcher::iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical: return QStringLiteral("critical");
    case QMessageBox::Information: return QStringLiteral("information");
    case QMessageBox::Warning: return QStringLiteral("warning");
    case QMessageBox::Question: return QStringLiteral("question");
    case QMessageBox::NoIcon: break;
    }
    return QStringLiteral("no-icon");
}

QString BoxWatcher::modalityName(Qt::WindowModality modality)
{
    switch (modality) {
    case Qt::ApplicationModal: return QStringLiteral("application-modal");
    case Qt::WindowModal: return QStringLiteral("window-modal");
    case Qt::NonModal: break;
    }
    return QStringLiteral("non-modal");
}

QString BoxWatcher::formatName(const QMessageBox *box)
{
    switch (box->textFormat()) {
    case Qt::PlainText: return QStringLiteral("plain-text");
    case Qt::RichText: return QStringLiteral("rich-text");
    // AutoText leaves the choice to Qt, so Qt's own guess from the text is recorded with it.
    case Qt::AutoText:
        return Qt::mightBeRichText(box->text()) ? QStringLiteral("auto-text(rich)") : QStringLiteral("auto-text(plain)");
    case Qt::MarkdownText: break;
    }
    return QStringLiteral("markdown");
}

void BoxWatcher::look()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        auto *box = qobject_cast<QMessageBox *>(window);
        if (!box || !box->isVisible() || box->property("e2eSeen").toBool())
            continue;
        // Marked before closing, so a box that stays visible is not noted again 5 ms later.
        box->setProperty("e2eSeen", true);
        // One arg() call with six strings replaces in a single pass, so a %1 inside a box's text
        // stays untouched.
        seen.append({QStringLiteral("%1 %2 %3 \"%4\" \"%5\" \"%6\"")
                         .arg(iconName(box->icon()), modalityName(box->windowModality()), formatName(box),
                              box->windowTitle(), box->text(), box->informativeText()),
                     box});
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->reject();
    }
}
