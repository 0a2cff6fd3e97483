// networkshots [output folder]: runs the program's window on a workstation
// with two networks and writes PNGs of the status line after a search and
// of the Networks… choice with one network unchecked. It opens the
// program's sockets: scripts/screenshot-networks.sh runs it inside the
// network lab, on a private X server.

#include "logger.h"
#include "mainwindow.h"
#include "networksdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>

namespace {

bool save(QWidget &widget, const QDir &folder, const QString &name)
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!widget.grab().save(path))
        return false;
    QTextStream(stdout) << path << ": " << widget.width() << "x" << widget.height() << Qt::endl;
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
    const QDir folder(QCoreApplication::arguments().value(1, QStringLiteral("docs/screenshots")));
    if (!QDir().mkpath(folder.path()))
        return 1;

    MainWindow window;
    window.show();
    window.activateWindow();
    auto *search = window.findChild<QPushButton *>(QStringLiteral("pushSearch"));
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    if (!QTest::qWaitFor([&] { return search->isEnabled(); }, 15000) || tree->topLevelItemCount() == 0) {
        QTextStream(stderr) << "the first search found nothing" << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << window.findChild<QLabel *>(QStringLiteral("labelNetworks"))->text() << Qt::endl;
    if (!save(window, folder, QStringLiteral("networks-status")))
        return 1;

    window.findChild<QPushButton *>(QStringLiteral("pushNetworks"))->click();
    NetworksDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = window.findChild<NetworksDialog *>()) && dialog->isVisible(); }, 5000))
        return 1;
    const QList<QCheckBox *> boxes = dialog->findChildren<QCheckBox *>();
    if (boxes.size() < 2)
        return 1;
    boxes.last()->click();
    return save(*dialog, folder, QStringLiteral("networks-dialog")) ? 0 : 1;
}
