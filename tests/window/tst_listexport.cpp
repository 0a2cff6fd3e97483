/*
 * Runs the window's save command from the keyboard against four simulated devices, then checks
 * what reached the disk. The simulator is started once and shared by all tests, while each data
 * row opens its own window and waits until the four devices are listed before saving. One helper
 * walks the file dialog from Ctrl+S to Enter for both tests and returns the step that failed as
 * text. The first test parses the file as CSV or JSON into the same kind of map, so a single set
 * of checks covers both formats. The second gives targets that refuse the file and expects an
 * error box, with the folders left as they were.
 */
#include "csvreader.h"
#include "devicelist.h"
#include "lab.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "shownwindow.h"
#include "settings.h"
#include "simulator.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

// "Save list…" as a user does it, with the keyboard, and the file read back
// by a CSV reader and a JSON parser.
namespace {

// Commas separate the fields of a device, so a comma inside a name is percent-encoded:
// Gate%2C%20%22B%22-X stands for Gate, "B"-X. That name holds both characters CSV has to quote,
// and %C3%BC is the UTF-8 form of a letter outside ASCII.
const QStringList devices{
    QStringLiteral("--device"), QStringLiteral("family=old,ip=10.232.4.1,name=Boiler,serial=OLD-1,fw=4.20,mac=02:5c:11:d1:ea:01"),
    QStringLiteral("--device"),
    QStringLiteral("family=new,ip=10.232.4.2,name=Gate%2C%20%22B%22-X,serial=NP7,fw=1.05,mac=00:1a:2b:3c:4d:5e"),
    QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.4.3,name=Model-A,serial=1234,fw=1.07"),
    QStringLiteral("--device"), QStringLiteral("family=orvel,ip=10.232.4.4,name=Ventil%20%C3%BC,serial=42,fw=1.a,mac=00:1a:2b:3c:4d:5f"),
};

// What every saved row must say: family, address, name, serial number,
// firmware and MAC address, the padding gone.
struct Expected
{
    // everyDevice fills these by position, so a change of order here has to be made there too.
    QString family, ip, name, serial, firmware, mac;
};

// The saved text is not always the text given to the simulator: family orvel is saved as
// orveldevs, its serial 42 as eight hex digits (42 is 0x2A, so 0000002A), and Model-A as "Model
// ,A". MAC addresses get dashes, in lower case for old and new and in upper case for orveldevs.
// The tavik device is given no MAC address and its field must be empty.
const QList<Expected> everyDevice{
    {QStringLiteral("old"), QStringLiteral("10.232.4.1"), QStringLiteral("Boiler"), QStringLiteral("OLD-1"), QStringLiteral("4.20"),
     QStringLiteral("02-5c-11-d1-ea-01")},
    {QStringLiteral("new"), QStringLiteral("10.232.4.2"), QStringLiteral("Gate, \"B\"-X"), QStringLiteral("NP7"), QStringLiteral("1.05"),
     QStringLiteral("00-1a-2b-3c-4d-5e")},
    {QStringLiteral("tavik"), QStringLiteral("10.232.4.3"), QStringLiteral("Model ,A"), QStringLiteral("1234"), QStringLiteral("1.07"),
     QString()},
    {QStringLiteral("orveldevs"), QStringLiteral("10.232.4.4"), QStringLiteral("Ventil \u00fc"), QStringLiteral("0000002A"),
     QStringLiteral("1.a"), QStringLiteral("00-1A-2B-3C-4D-5F")},
};

using Window = ShownWindow;

// The folder listing, for "nothing was left behind".
QStringList entries(const QString &folder)
{
    // Hidden entries are included so that a leftover temporary file with a leading dot shows up as
    // well. A path that is not a folder gives an empty list, which unwritableTarget relies on for
    // two of its rows.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

class tst_ListExport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void savedListReadsBack_data();
    void savedListReadsBack();
    void unwritableTarget_data();
    void unwritableTarget();

private:
    // Ctrl+S, the name typed into the dialog (the other file type chosen in
    // its list first when asked), Enter.
    // Empty when the dialog took the name and closed, else the step that failed.
    // beforeEnter runs just before Enter, in the same event-loop pass.
    QString saveWithKeyboard(Window &w, const QString &name, bool chooseJson,
                             const std::function<void()> &beforeEnter = {});

    Simulator simulator;
    // Shared by all rows of savedListReadsBack, so each row needs a savedAs of its own.
    QTemporaryDir folder;
};

void tst_ListExport::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    QVERIFY(folder.isValid());
    startProgramLog();
    QVERIFY2(simulator.start(devices), qPrintable(simulator.errors()));
}

void tst_ListExport::cleanupTestCase()
{
    simulator.stop();
}

void tst_ListExport::init()
{
    // Runs before each data row, so nothing one window stored in the settings carries over to the
    // next.
    Settings::instance()->clear();
}

void tst_ListExport::cleanup()
{
    // Runs after a failed row too. A failed check returns from the test at once and can leave a
    // dialog open, which the next row could take for its own.
    closeDialogs();
}

// Failures come back as text because QVERIFY and QCOMPARE return without a value and do not
// compile in a function that returns a QString. Callers compare the result with an empty string,
// so the failed step is printed in the test's output.
QString tst_ListExport::saveWithKeyboard(Window &w, const QString &name, bool chooseJson,
                                         const std::function<void()> &beforeEnter)
{
    // Shortcuts are delivered only in the active window.
    w.window.activateWindow();
    w.tree()->setFocus();
    // This call has to return while the dialog is open, so the steps below work only as long as
    // the dialog does not run in an event loop that blocks its caller.
    QTest::keyClick(w.tree(), Qt::Key_S, Qt::ControlModifier);
    if (!QTest::qWaitFor([] { return visibleTopLevel<QFileDialog>() != nullptr; }))
        return QStringLiteral("no save dialog");
    QFileDialog *dialog = visibleTopLevel<QFileDialog>();
    if (chooseJson) {
        // The object names used here and below are those of Qt's own file dialog. A native dialog
        // has no such children, hence the null checks.
        auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        if (!types)
            return QStringLiteral("no list of file types");
        types->setFocus();
        // One step down from the preselected CSV entry, so JSON has to come directly after it in
        // the list.
        QTest::keyClick(types, Qt::Key_Down);
    }
    auto *nameEdit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!nameEdit)
        return QStringLiteral("no file name field");
    nameEdit->setFocus();
    // The typed name replaces whatever the dialog suggests instead of being added to it.
    nameEdit->selectAll();
    // At a typist's pace: the dialog looks up each name as it grows, and
    // keys that all come before it can look take it by surprise.
    QTest::keyClicks(nameEdit, name, Qt::NoModifier, 10);
    // Replacing a file is confirmed in a box of the dialog's own, which
    // blocks until answered.
    QTimer confirm;
    // With dialog as the context object, the connection ends when the dialog is destroyed. Boxes
    // without a Yes button are left alone.
    connect(&confirm, &QTimer::timeout, dialog, [dialog] {
        for (QMessageBox *box : dialog->findChildren<QMessageBox *>()) {
            if (box->isVisible() && box->button(QMessageBox::Yes))
                box->button(QMessageBox::Yes)->click();
        }
    });
    // Has to run before Enter: that key click does not return until the box is answered, and only
    // the timer still fires inside the box's event loop. The row with an earlier list.csv in its
    // folder takes this path.
    confirm.start(10);
    // The dialog offers completions of what was typed; Escape closes that
    // list (and only that), as a user would before pressing Enter.
    if (QCompleter *completer = nameEdit->completer(); completer && completer->popup()->isVisible())
        QTest::keyClick(completer->popup(), Qt::Key_Escape);
    if (beforeEnter)
        beforeEnter();
    QTest::keyClick(nameEdit, Qt::Key_Return);
    if (!QTest::qWaitFor([] { return visibleTopLevel<QFileDialog>() == nullptr; }))
        return QStringLiteral("dialog still open with %1, completions %2, focus %3")
            .arg(nameEdit->text(),
                 nameEdit->completer() && nameEdit->completer()->popup()->isVisible() ? QStringLiteral("shown")
                                                                                      : QStringLiteral("hidden"),
                 QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"));
    return QString();
}

void tst_ListExport::savedListReadsBack_data()
{
    // Values are streamed into a row in the order of these columns. The first three and lateReply
    // steer the save; savedAs, json and addresses say what must come of it. String literals are
    // stored as QString, so they fit the QString columns.
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("chooseJson");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("savedAs");
    QTest::addColumn<bool>("json");
    QTest::addColumn<QStringList>("addresses");
    QTest::addColumn<bool>("lateReply");
    // In ascending order; savedListReadsBack reads it from the end.
    const QStringList all{QStringLiteral("10.232.4.1"), QStringLiteral("10.232.4.2"), QStringLiteral("10.232.4.3"),
                          QStringLiteral("10.232.4.4")};
    QTest::addRow(".csv: CSV") << "list.csv" << false << QString() << "list.csv" << false << all << false;
    // The type list stays on CSV here, so the extension typed has to win over the type chosen.
    QTest::addRow(".json: a JSON array") << "list.json" << false << QString() << "list.json" << true << all << false;
    QTest::addRow("no extension, CSV chosen: .csv added") << "plain" << false << QString() << "plain.csv" << false << all
                                                          << false;
    QTest::addRow("no extension, JSON chosen: .json added") << "chosen" << true << QString() << "chosen.json" << true << all
                                                            << false;
    QTest::addRow("only the rows shown") << "shown.csv" << false << "10.232.4.2" << "shown.csv" << false
                                         << QStringList{QStringLiteral("10.232.4.2")} << false;
    QTest::addRow("only the rows shown, a hidden reply in the same pass")
        << "late.csv" << false << "10.232.4.2" << "late.csv" << false << QStringList{QStringLiteral("10.232.4.2")} << true;
}

void tst_ListExport::savedListReadsBack()
{
    QFETCH(QString, name);
    QFETCH(bool, chooseJson);
    QFETCH(QString, filter);
    QFETCH(QString, savedAs);
    QFETCH(bool, json);
    QFETCH(QStringList, addresses);
    QFETCH(bool, lateReply);
    Window w;
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 4, ShownWindow::wholeSearchMs);
    if (!filter.isEmpty())
        w.child<QLineEdit>("lineFilter")->setText(filter);
    const QString path = folder.filePath(savedAs);
    // Proves that the file read below was written by this save.
    QVERIFY(!QFile::exists(path));
    // A reply the filter hides, handed to the list as the search does, just
    // before the dialog takes the name.
    const auto reply = [&w] {
        w.tree()->findChild<DeviceList *>()->addRecord(
            {DeviceType::Tavik, QStringLiteral("Late"), QStringLiteral("10.232.4.9"), QStringLiteral("99"), QStringLiteral("1.07"), QString()});
    };
    // The cast gives both branches a common type. A null pointer becomes an empty std::function,
    // which saveWithKeyboard skips.
    QCOMPARE(saveWithKeyboard(w, folder.filePath(name), chooseJson, lateReply ? std::function<void()>(reply) : nullptr),
             QString());
    QVERIFY(!visibleTopLevel<QMessageBox>());

    QFile file(path);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
    const QByteArray content = file.readAll();
    // Checked on the raw bytes, since the checks further down look only at the columns they name.
    QVERIFY(!content.contains('\0'));
    // One map per saved device, from column name to text, whichever format was read.
    QList<QMap<QString, QString>> rows;
    if (json) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(content, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QVERIFY(document.isArray());
        for (const QJsonValue &value : document.array()) {
            QVERIFY(value.isObject());
            QMap<QString, QString> row;
            const QJsonObject object = value.toObject();
            for (auto it = object.begin(); it != object.end(); ++it) {
                // The marks are true or false, as CSV's "yes" or empty.
                if (it.key() == QLatin1String("conflict") || it.key() == QLatin1String("outside")) {
                    QVERIFY(it.value().isBool());
                    row.insert(it.key(), it.value().toBool() ? QStringLiteral("yes") : QString());
                    continue;
                }
                QVERIFY(it.value().isString());
                row.insert(it.key(), it.value().toString());
            }
            rows << row;
        }
    } else {
        QList<QStringList> records;
        QVERIFY(Csv::read(content, &records));
        QVERIFY(!records.isEmpty());
        const QStringList header = records.first();
        // The first record is the header. A file with nothing else gives no rows and fails the
        // count below.
        for (const QStringList &record : records.mid(1)) {
            // Also keeps record.at(i) in range, as a mismatch ends the test here.
            QCOMPARE(record.size(), header.size());
            QMap<QString, QString> row;
            for (int i = 0; i < header.size(); ++i)
                row.insert(header.at(i), record.at(i));
            rows << row;
        }
    }

    // The rows as shown, in the list's order (address, descending).
    QCOMPARE(rows.size(), addresses.size());
    for (int i = 0; i < rows.size(); ++i) {
        const QString ip = addresses.at(addresses.size() - 1 - i);
        // The result is used without a check for the end, so an address added to the data rows
        // needs an entry in everyDevice.
        const auto expected = std::find_if(everyDevice.cbegin(), everyDevice.cend(), [&](const Expected &e) { return e.ip == ip; });
        const QMap<QString, QString> &row = rows.at(i);
        QCOMPARE(row.value(QStringLiteral("family")), expected->family);
        QCOMPARE(row.value(QStringLiteral("ip")), expected->ip);
        QCOMPARE(row.value(QStringLiteral("name")), expected->name);
        QCOMPARE(row.value(QStringLiteral("serial")), expected->serial);
        QCOMPARE(row.value(QStringLiteral("firmware")), expected->firmware);
        QCOMPARE(row.value(QStringLiteral("mac")), expected->mac);
        // The lab's devices answer from a range routed beside the
        // workstation's /24, alone on their addresses.
        QCOMPARE(row.value(QStringLiteral("conflict")), QString());
        QCOMPARE(row.value(QStringLiteral("outside")), QStringLiteral("yes"));
        // value() gives an empty string for a missing key too, so the conflict check above would
        // pass without the column. This one requires it to be there.
        QVERIFY(row.contains(QStringLiteral("conflict")) && row.contains(QStringLiteral("outside")));
    }
}

void tst_ListExport::unwritableTarget_data()
{
    QTest::addColumn<QString>("blocker");
    // Part of the system's own error text, looked for in the box's informative text.
    QTest::addColumn<QString>("reason");
    // Root writes into folders whatever their permission bits say: an
    // immutable folder, a file where the folder should be, no folder at all.
    QTest::addRow("folder that cannot be written") << "immutable" << "Operation not permitted";
    QTest::addRow("folder that is a file") << "file" << "Not a directory";
    QTest::addRow("folder that does not exist") << "missing" << "No such file or directory";
}

void tst_ListExport::unwritableTarget()
{
    QFETCH(QString, blocker);
    QFETCH(QString, reason);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString target = root.filePath(QStringLiteral("target"));
    const QByteArray earlier("an earlier list\n");
    if (blocker == QLatin1String("immutable")) {
        // The folder and the earlier list have to exist before the flag is set, as no entry can be
        // added afterwards.
        QVERIFY(QDir().mkpath(target));
        QFile old(target + QStringLiteral("/list.csv"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(earlier);
        old.close();
        QVERIFY(Lab::run(QStringLiteral("chattr"), {QStringLiteral("+i"), target}));
    } else if (blocker == QLatin1String("file")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Declared after root, so it runs before root removes its folder, which would fail with the
    // flag still set. In the other two rows the command has nothing to undo and its result is
    // ignored.
    auto unlock = qScopeGuard([&] { Lab::run(QStringLiteral("chattr"), {QStringLiteral("-i"), target}); });
    const QStringList before = entries(root.path());
    // Empty for the rows where target is a file or does not exist.
    const QStringList beforeInTarget = entries(target);

    Window w;
    QTRY_COMPARE_WITH_TIMEOUT(w.tree()->topLevelItemCount(), 4, ShownWindow::wholeSearchMs);
    const QString path = target + QStringLiteral("/list.csv");
    // The dialog itself must accept the name and close; the failure is reported only afterwards,
    // by the window.
    QCOMPARE(saveWithKeyboard(w, path, false), QString());

    QTRY_VERIFY(visibleTopLevel<QMessageBox>());
    QMessageBox *box = visibleTopLevel<QMessageBox>();
    QCOMPARE(box->icon(), QMessageBox::Critical);
    QCOMPARE(box->windowTitle(), QStringLiteral("Save list"));
    QVERIFY2(box->text().contains(QDir::toNativeSeparators(path)), qPrintable(box->text()));
    QVERIFY2(box->informativeText().contains(reason), qPrintable(box->informativeText()));
    // The box belongs to the main window, not to the dialog that has just closed.
    QCOMPARE(box->parentWidget(), &w.window);
    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!visibleTopLevel<QMessageBox>());

    // Nothing partial anywhere; an earlier list stays as it was.
    QCOMPARE(entries(root.path()), before);
    QCOMPARE(entries(target), beforeInTarget);
    // The flag protects the folder's entries, not the contents of list.csv, so writing straight
    // into the old file would still succeed. Equal listings cannot show that; comparing the
    // contents does.
    if (blocker == QLatin1String("immutable")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), earlier);
    }
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    tst_ListExport test;
    // The result becomes the exit status, 0 when no test failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_listexport.moc"
