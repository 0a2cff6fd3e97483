// windowshots [output folder] [--scaled | --conflicts | --assign]: runs the program's
// window against the simulated devices and writes PNGs of what a user sees on
// the first run, with a filter, and with one row per device; with --scaled,
// one picture of the first run only (meant for QT_SCALE_FACTOR=2); with
// --conflicts, the list of a batch of boxes on one address and the box that
// refuses an OrvelDevs setup there; with --assign, "Assign addresses…" for
// every row: its preview with refused rows, and the outcomes after the writes
// and the check (the simulator moves the boxes through SKELVO_DEVSIM_CONTROL,
// as a restart would). It opens the program's
// sockets: scripts/screenshot-window.sh runs it inside the network lab, on a
// private X server.

#include "assignaddressesdlg.h"
#include "ipaddressedit.h"
#include "logger.h"
#include "mainwindow.h"
#include "translations.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>

namespace {

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

bool save(QWidget &window, const QDir &folder, const QString &name)
{
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!window.grab().save(path))
        return false;
    const auto *label = window.findChild<QLabel *>(QStringLiteral("labelCount"));
    const QString count = label ? label->text() : QString();
    QTextStream(stdout) << path << ": window " << window.width() << "x" << window.height() << " at " << window.x() << ","
                        << window.y() << ", \"" << count << "\"" << Qt::endl;
    return true;
}

int assignShots(QWidget &window, const QDir &folder)
{
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    tree->setFocus();
    tree->selectAll();
    window.findChild<QPushButton *>(QStringLiteral("pushAssign"))->click();
    AssignAddressesDlg *dialog = nullptr;
    if (!waitFor([&] { return (dialog = window.findChild<AssignAddressesDlg *>()) && dialog->isVisible(); }, 5000)) {
        QTextStream(stderr) << "the dialog did not open" << Qt::endl;
        return 1;
    }
    // As wide as the dialog makes itself, so the states read whole.
    dialog->resize(dialog->width(), 400);
    dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(QStringLiteral("10.231.0.254"));
    if (!save(*dialog, folder, QStringLiteral("assign-preview")))
        return 1;

    dialog->findChild<QPushButton *>(QStringLiteral("pushApply"))->click();
    auto *preview = dialog->findChild<QTreeWidget *>(QStringLiteral("treePreview"));
    const auto written = [&] {
        for (int i = 0; i < preview->topLevelItemCount(); ++i) {
            const QString state = preview->topLevelItem(i)->text(5);
            if (state == AssignAddressesDlg::tr("Ready") || state == AssignAddressesDlg::tr("Writing…"))
                return false;
        }
        return true;
    };
    if (!waitFor(written, 30000)) {
        QTextStream(stderr) << "the writes did not end" << Qt::endl;
        return 1;
    }
    // The boxes restart at the addresses they were given.
    QFile control(qEnvironmentVariable("SKELVO_DEVSIM_CONTROL"));
    if (!control.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream(stderr) << "cannot write to the simulator's commands" << Qt::endl;
        return 1;
    }
    for (int i = 0; i < preview->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = preview->topLevelItem(i);
        const bool moves = row->text(0) == QLatin1String("OrvelDevs") && !row->text(4).isEmpty()
                           && row->text(5) == AssignAddressesDlg::tr("Written: the device restarts");
        if (moves)
            control.write("change orvel " + row->text(3).toLatin1() + " ip=" + row->text(4).toLatin1() + '\n');
    }
    control.close();
    const auto checked = [&] {
        for (int i = 0; i < preview->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *row = preview->topLevelItem(i);
            if (row->text(0) == QLatin1String("OrvelDevs") && row->text(5) == AssignAddressesDlg::tr("Written: the device restarts"))
                return false;
        }
        return true;
    };
    if (!waitFor(checked, 40000)) {
        QTextStream(stderr) << "the check found nothing" << Qt::endl;
        return 1;
    }
    return save(*dialog, folder, QStringLiteral("assign-outcomes")) ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Orvel Engineering"));
    QCoreApplication::setApplicationName(QStringLiteral("Skelvo"));
    Logger::init();
    // In the system's language, as the program shows itself.
    Translations::install();
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const bool scaled = arguments.removeAll(QStringLiteral("--scaled")) > 0;
    const bool conflicts = arguments.removeAll(QStringLiteral("--conflicts")) > 0;
    const bool assign = arguments.removeAll(QStringLiteral("--assign")) > 0;
    const QDir folder(arguments.value(0, QStringLiteral("docs/screenshots")));
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << Qt::endl;
        return 1;
    }

    MainWindow window;
    window.show();
    window.activateWindow();
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    auto *search = window.findChild<QPushButton *>(QStringLiteral("pushSearch"));
    // The first search runs its full time; the columns take their contents' width when it ends.
    if (!waitFor([&] { return search->isEnabled(); }, 15000) || tree->topLevelItemCount() == 0) {
        QTextStream(stderr) << "the first search found nothing" << Qt::endl;
        return 1;
    }
    if (scaled)
        return save(window, folder, QStringLiteral("scale-2")) ? 0 : 1;
    if (conflicts) {
        if (!save(window, folder, QStringLiteral("conflict-list")))
            return 1;
        // The first OrvelDevs row that carries a mark and shares its address.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = tree->topLevelItem(i);
            if (tree->findItems(item->text(0), Qt::MatchExactly, 0).size() > 1 && item->text(2).startsWith(QLatin1String("0x000"))) {
                tree->setCurrentItem(item);
                break;
            }
        }
        window.findChild<QPushButton *>(QStringLiteral("pushSetup"))->click();
        QMessageBox *box = nullptr;
        if (!waitFor([&] { return (box = window.findChild<QMessageBox *>(QStringLiteral("conflictRefusal"))) && box->isVisible(); },
                     5000)) {
            QTextStream(stderr) << "the setup was not refused" << Qt::endl;
            return 1;
        }
        return save(*box, folder, QStringLiteral("conflict-refusal")) ? 0 : 1;
    }
    if (assign)
        return assignShots(window, folder);
    if (!save(window, folder, QStringLiteral("first-run")))
        return 1;

    auto *filter = window.findChild<QLineEdit *>(QStringLiteral("lineFilter"));
    QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(filter, QStringLiteral("tavik"), Qt::NoModifier, 20);
    if (!save(window, folder, QStringLiteral("filtered")))
        return 1;
    QTest::keyClick(filter, Qt::Key_Escape);

    auto *onePerDevice = window.findChild<QCheckBox *>(QStringLiteral("checkOnePerDevice"));
    onePerDevice->setFocus();
    QTest::keyClick(onePerDevice, Qt::Key_Space);
    tree->setFocus();
    // A device with a web page selected: every button of the side shows.
    const QList<QTreeWidgetItem *> withPage = tree->findItems(QStringLiteral("10.231.0.161"), Qt::MatchExactly, 0);
    if (!withPage.isEmpty())
        tree->setCurrentItem(withPage.first());
    if (!save(window, folder, QStringLiteral("one-row-per-device")))
        return 1;

    // Keep searching while a box is plugged in and another unplugged, when
    // the simulator takes commands from the file SKELVO_DEVSIM_CONTROL.
    const QString controlPath = qEnvironmentVariable("SKELVO_DEVSIM_CONTROL");
    if (controlPath.isEmpty())
        return 0;
    QFile control(controlPath);
    if (!control.open(QIODevice::WriteOnly | QIODevice::Append)) {
        QTextStream(stderr) << "cannot write to " << controlPath << Qt::endl;
        return 1;
    }
    window.findChild<QCheckBox *>(QStringLiteral("checkKeepSearching"))->click();
    control.write("add family=orvel,ip=10.231.0.163,name=Dosing%20pump,serial=46,fw=1.c,mac=70:b3:d5:01:02:07\n"
                  "remove tavik 10.231.0.152\n");
    control.flush();
    const auto greyed = [tree](const QString &ip) {
        const QList<QTreeWidgetItem *> rows = tree->findItems(ip, Qt::MatchExactly, 0);
        return !rows.isEmpty() && rows.first()->data(0, Qt::ForegroundRole).isValid();
    };
    if (!waitFor([&] { return greyed(QStringLiteral("10.231.0.152")) && !tree->findItems(QStringLiteral("10.231.0.163"), Qt::MatchExactly, 0).isEmpty(); },
                 40000)) {
        QTextStream(stderr) << "the watched list did not show the change" << Qt::endl;
        return 1;
    }
    tree->clearSelection();
    return save(window, folder, QStringLiteral("keep-searching")) ? 0 : 1;
}
