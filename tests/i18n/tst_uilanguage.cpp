/*
 * Shows the main window, three dialogs and the message boxes, and compares their visible texts
 * with fixed English or German ones. Data rows name a window, a widget and what to read from it:
 * createWindow() builds the window, shownText() reads the text and expected() picks the language
 * of the run. Message boxes can block their caller, so a BoxReader is armed first to read and
 * close them. main() installs the translations before the tests make a window, and a simulator
 * with one device fills the main window's list.
 */
#include "assignaddressesdlg.h"
#include "ipaddressedit.h"
#include "lab.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "orveldevs/orveldevscontroller.h"
#include "orveldevssetupdlg.h"
#include "orveldevs/orveldevsworker.h"
#include "settings.h"
#include "simulator.h"
#include "tavik/tavikcontroller.h"
#include "taviksetupdlg.h"
#include "translations.h"
#include "version.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

// The windows, dialogs and message boxes as a user of the system's language
// sees them. Run once with LANG=de_DE.UTF-8 (German throughout, Qt's buttons
// included) and once with LANG=C (the English texts exactly as before);
// SKELVO_EXPECTED_LANGUAGE says which run this is.
class tst_UiLanguage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void systemLanguageTookEffect();
    void mainWindowTexts_data();
    void mainWindowTexts();
    void contextMenuText();
    void dialogTexts_data();
    void dialogTexts();
    void nothingCutOff_data();
    void nothingCutOff();
    void errorBoxSpeaksTheLanguageAndTheLogDoesNot();
    void informationBoxTexts_data();
    void informationBoxTexts();

private:
    // Exactly "de" means German; another value, or none, makes the run expect English.
    // systemLanguageTookEffect() checks that this agrees with the locale.
    static bool german() { return qEnvironmentVariable("SKELVO_EXPECTED_LANGUAGE") == QLatin1String("de"); }
    static QString expected(const QString &english, const QString &germanText) { return german() ? germanText : english; }

    Simulator simulator;
};

namespace {

// The caller owns the result. The names are those used in the data rows; a name that matches none
// of the first three gives the OrvelDevs dialog, so a misspelt one does not fail here.
QWidget *createWindow(const QString &which)
{
    if (which == QLatin1String("main window")) {
        // As at the first start: no layout saved by an earlier window.
        Settings::instance()->clear();
        return new MainWindow;
    }
    if (which == QLatin1String("Assign dialog")) {
        // The order of the two devices matters: the rows in dialogTexts_data() expect the Tavik
        // device as row 0, "Ready", and the old-protocol device as row 1, refused for having no
        // network settings.
        const BaseDeviceInfo tavik{DeviceType::Tavik, QStringLiteral("Model-A"), QStringLiteral("10.232.3.3"),
                                   QStringLiteral("1234"), QStringLiteral("1.07"), QString(), QStringLiteral("192.168.10.5")};
        const BaseDeviceInfo old{DeviceType::OldProtocol, QStringLiteral("Boiler"), QStringLiteral("10.232.3.1"),
                                 QStringLiteral("OLD-1"), QStringLiteral("4.20"), QStringLiteral("02-5C-11-D1-EA-01"),
                                 QStringLiteral("192.168.10.5")};
        auto *dialog = new AssignAddressesDlg({tavik, old}, {tavik, old}, nullptr,
                                              {WorkstationNetwork{QHostAddress(QStringLiteral("192.168.10.5")), 24}});
        // The dialog must have an IpAddressEdit of this name, as the result of findChild() is used
        // at once. The gateway lies in the same /24 network as the workstation.
        dialog->findChild<IpAddressEdit *>(QStringLiteral("lineGateway"))->setText(QStringLiteral("192.168.10.1"));
        return dialog;
    }
    if (which == QLatin1String("Tavik dialog")) {
        auto *dialog = new TavikSetupDlg(nullptr);
        BaseDeviceInfo info;
        info.serialNumber = QStringLiteral("00A1B2C3");
        dialog->setDeviceInfo(info);
        return dialog;
    }
    // Reached for "OrvelDevs dialog". The fields are filled with long addresses, so the dialog is
    // also measured with content in nothingCutOff().
    auto *dialog = new OrvelDevsSetupDlg(nullptr);
    JsonData data;
    data.ipMode = 0;
    data.address = QStringLiteral("192.168.100.200");
    data.netmask = QStringLiteral("255.255.255.0");
    data.gateway = QStringLiteral("192.168.100.254");
    dialog->setData(data);
    return dialog;
}

// What a user reads on a widget: a property, a header section ("header 2") or
// a standard button ("button Cancel").
QString shownText(QWidget *window, const QString &objectName, const QString &what)
{
    // An empty name means the window itself, which findChild() would not return because it
    // searches children only. The title rows use this.
    QWidget *widget = objectName.isEmpty() ? window : window->findChild<QWidget *>(objectName);
    // Returned as text, so that a renamed widget shows up in the failed comparison by name.
    if (!widget)
        return QStringLiteral("<no widget %1>").arg(objectName);
    if (what.startsWith(QLatin1String("header "))) {
        auto *tree = qobject_cast<QTreeWidget *>(widget);
        // "header " is 7 characters long, so "header 2" leaves "2" and reads the title of column
        // 2.
        return tree ? tree->headerItem()->text(what.mid(7).toInt()) : QString();
    }
    // Both forms take the number after the space as the index of a top-level item. "row 1" reads
    // its column 5, the state, and "family 1" its column 0. An index without an item gives an
    // empty text.
    if (what.startsWith(QLatin1String("row ")) || what.startsWith(QLatin1String("family "))) {
        auto *tree = qobject_cast<QTreeWidget *>(widget);
        const bool row = what.startsWith(QLatin1String("row "));
        QTreeWidgetItem *item = tree ? tree->topLevelItem(what.section(u' ', 1).toInt()) : nullptr;
        return item ? item->text(row ? 5 : 0) : QString();
    }
    if (what.startsWith(QLatin1String("button "))) {
        auto *box = qobject_cast<QDialogButtonBox *>(widget);
        // Anything but "button OK" reads the Cancel button, so a further standard button needs its
        // own case here.
        const auto which = what == QLatin1String("button OK") ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel;
        return box && box->button(which) ? box->button(which)->text() : QString();
    }
    // The rest are Qt property names, such as windowTitle, toolTip, format or text. A name the
    // widget does not have gives an empty string, not an error.
    return widget->property(what.toLatin1().constData()).toString();
}

// Closes the first message box that shows up and reports what it showed.
struct BoxReader
{
    // Copied while the box is still open, so a test can compare them after the box has been
    // closed.
    QString title, text, informative, button;
    // Tells a box with empty texts from no box at all; tests check it before the texts or wait for
    // it.
    bool seen = false;

    // Must be called before the code that opens the box. A modal box runs its own event loop
    // inside that call, and this timer goes on firing there while the caller is blocked. One call
    // handles one box.
    void readNextBox(QObject *context)
    {
        auto *poll = new QTimer(context);
        QObject::connect(poll, &QTimer::timeout, context, [this, poll] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QMessageBox *>(w);
                // A box can exist without being shown; it is left alone until it is visible, or is
                // skipped if it never is.
                if (!box || !box->isVisible())
                    continue;
                seen = true;
                title = box->windowTitle();
                text = box->text();
                informative = box->informativeText();
                button = box->buttons().isEmpty() ? QString() : box->buttons().first()->text();
                // Deleted later, not at once, because this code still runs inside the timer's own
                // signal.
                poll->deleteLater();
                // Ends the box's event loop, which lets the blocked caller go on. All fields are
                // filled by then.
                box->done(QMessageBox::Ok);
                return;
            }
        });
        poll->start(5);
    }
};

} // namespace

void tst_UiLanguage::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    startProgramLog();
    // One device, so the list has a row for the context menu.
    QVERIFY2(simulator.start({QStringLiteral("--device"), QStringLiteral("family=tavik,ip=10.232.3.3,name=Model-A,serial=1234,fw=1.07")}),
             qPrintable(simulator.errors()));
}

void tst_UiLanguage::cleanupTestCase()
{
    simulator.stop();
}

void tst_UiLanguage::cleanup()
{
    // Runs after each data row. A window left open by a failed row would otherwise stay among the
    // top-level widgets, where the next BoxReader could take an old message box for its own.
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
}

// The other tests choose their expected texts by the environment variable alone; this one ties
// that variable to the locale Qt really uses.
void tst_UiLanguage::systemLanguageTookEffect()
{
    // Without this, a run meant to be German could pass in English.
    QCOMPARE(QLocale().language(), german() ? QLocale::German : QLocale::C);
}

void tst_UiLanguage::mainWindowTexts_data()
{
    // An empty object name stands for the window itself, and "what" is in the form shownText()
    // understands. Both languages are in each row, so the same table serves both runs.
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("germanText");
    // The version part of the title is the same in every language.
    QTest::newRow("title") << QString() << "windowTitle" << "Skelvo ver. " SKELVO_VERSION << "Skelvo ver. " SKELVO_VERSION;
    QTest::newRow("address column") << "treeResults" << "header 0" << "IP address" << "IP-Adresse";
    QTest::newRow("name column") << "treeResults" << "header 1" << "Name" << "Name";
    QTest::newRow("serial number column") << "treeResults" << "header 2" << "Serial number" << "Seriennummer";
    QTest::newRow("firmware column") << "treeResults" << "header 3" << "Firmware version" << "Firmwareversion";
    QTest::newRow("MAC column") << "treeResults" << "header 4" << "MAC address" << "MAC-Adresse";
    // The property holds the unexpanded format: QProgressBar puts the percentage in place of %p
    // when it draws. German wants a space before the percent sign, hence "%p %".
    QTest::newRow("progress") << "progressBar" << "format" << "Searching : %p%" << "Suche läuft: %p %";
    QTest::newRow("search button") << "pushSearch" << "toolTip" << "Start searching" << "Suche starten";
    QTest::newRow("stop button") << "pushStop" << "toolTip" << "Stop search" << "Suche beenden";
    QTest::newRow("settings button") << "pushSetup" << "toolTip" << "Device network settings" << "Netzwerkeinstellungen des Geräts";
    QTest::newRow("web button") << "pushWeb" << "toolTip" << "Open in browser" << "Im Browser öffnen";
    QTest::newRow("family column") << "treeResults" << "header 5" << "Family" << "Familie";
    QTest::newRow("assign button") << "pushAssign" << "toolTip" << "Assign addresses…" << "Adressen zuweisen…";
}

void tst_UiLanguage::mainWindowTexts()
{
    QFETCH(QString, objectName);
    QFETCH(QString, what);
    QFETCH(QString, english);
    QFETCH(QString, germanText);
    MainWindow window;
    window.show();
    QCOMPARE(shownText(&window, objectName, what), expected(english, germanText));
}

void tst_UiLanguage::contextMenuText()
{
    MainWindow window;
    window.show();
    auto *tree = window.findChild<QTreeWidget *>(QStringLiteral("treeResults"));
    // Nothing here starts a search, so the window has to do so itself once it exists. The menu is
    // opened on a row, so the simulated device must be listed first.
    QTRY_COMPARE_WITH_TIMEOUT(tree->topLevelItemCount(), 1, 5000);
    QWidget *viewport = tree->viewport();
    const QPoint onRow = tree->visualItemRect(tree->topLevelItem(0)).center();
    QStringList actions;
    // Queued before the event is sent, because the menu keeps control inside sendEvent() until it
    // is closed. The menu's own event loop runs this, which collects the texts and closes it. If
    // no menu is open by then, the list stays empty and the comparison fails.
    QTimer::singleShot(0, this, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *a : menu->actions())
                actions.append(a->text());
            menu->close();
        }
    });
    // Sent to the viewport, since item views get their mouse and context menu events there; the
    // position is therefore in viewport coordinates, with the global one beside it.
    QContextMenuEvent event(QContextMenuEvent::Mouse, onRow, viewport->mapToGlobal(onRow));
    QApplication::sendEvent(viewport, &event);
    // The order of the entries is checked too. The extra brackets keep the commas of the list
    // inside one macro argument.
    QCOMPARE(actions, (QStringList{expected(QStringLiteral("Copy IP Address"), QStringLiteral("IP-Adresse kopieren")),
                                   expected(QStringLiteral("Assign addresses…"), QStringLiteral("Adressen zuweisen…")),
                                   expected(QStringLiteral("Save list…"), QStringLiteral("Liste speichern…"))}));
}

void tst_UiLanguage::dialogTexts_data()
{
    // Object names are unique within one dialog only: "label" is the serial number caption in the
    // Tavik dialog and the address caption in the OrvelDevs dialog. A row therefore needs the
    // window as well.
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("objectName");
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("english");
    QTest::addColumn<QString>("germanText");
    QTest::newRow("Tavik title") << "Tavik dialog" << QString() << "windowTitle" << "Tavik connection settings" << "Tavik-Verbindungseinstellungen";
    QTest::newRow("Tavik serial caption") << "Tavik dialog" << "label" << "text" << "Target device serial number" << "Seriennummer des Zielgeräts";
    QTest::newRow("Tavik automatic") << "Tavik dialog" << "radioAuto" << "text" << "Obtain an IP address automatically" << "IP-Adresse automatisch beziehen";
    QTest::newRow("Tavik fixed") << "Tavik dialog" << "radioManual" << "text" << "Use the following IP address" << "Folgende IP-Adresse verwenden";
    QTest::newRow("Tavik address") << "Tavik dialog" << "label_2" << "text" << "IP address" << "IP-Adresse";
    QTest::newRow("Tavik mask") << "Tavik dialog" << "label_3" << "text" << "Subnet mask" << "Subnetzmaske";
    QTest::newRow("Tavik gateway") << "Tavik dialog" << "label_4" << "text" << "Default gateway" << "Standardgateway";
    QTest::newRow("Tavik OK") << "Tavik dialog" << "buttonBox" << "button OK" << "OK" << "OK";
    // This text comes from Qt and not from the program, so the row fails if Qt's own German
    // translation is not loaded.
    QTest::newRow("Tavik Cancel, Qt's own text") << "Tavik dialog" << "buttonBox" << "button Cancel" << "Cancel" << "Abbrechen";
    QTest::newRow("OrvelDevs title") << "OrvelDevs dialog" << QString() << "windowTitle" << "Local area connection properties" << "Eigenschaften der LAN-Verbindung";
    QTest::newRow("OrvelDevs automatic") << "OrvelDevs dialog" << "radioAuto" << "text" << "Obtain an IP address automatically" << "IP-Adresse automatisch beziehen";
    QTest::newRow("OrvelDevs fixed") << "OrvelDevs dialog" << "radioManual" << "text" << "Use the following IP address" << "Folgende IP-Adresse verwenden";
    QTest::newRow("OrvelDevs address") << "OrvelDevs dialog" << "label" << "text" << "IP address" << "IP-Adresse";
    QTest::newRow("OrvelDevs mask") << "OrvelDevs dialog" << "label_2" << "text" << "Subnet mask" << "Subnetzmaske";
    QTest::newRow("OrvelDevs gateway") << "OrvelDevs dialog" << "label_3" << "text" << "Default gateway" << "Standardgateway";
    QTest::newRow("OrvelDevs Cancel, Qt's own text") << "OrvelDevs dialog" << "buttonBox" << "button Cancel" << "Cancel" << "Abbrechen";
    QTest::newRow("Assign title") << "Assign dialog" << QString() << "windowTitle" << "Assign addresses" << "Adressen zuweisen";
    QTest::newRow("Assign automatic") << "Assign dialog" << "radioAuto" << "text" << "Obtain an IP address automatically" << "IP-Adresse automatisch beziehen";
    QTest::newRow("Assign fixed") << "Assign dialog" << "radioManual" << "text" << "Use addresses counted up from the first address" << "Adressen ab der ersten Adresse hochzählen";
    QTest::newRow("Assign first") << "Assign dialog" << "labelFirst" << "text" << "First address" << "Erste Adresse";
    QTest::newRow("Assign network") << "Assign dialog" << "labelNetwork" << "text" << "Network 192.168.10.0/24" << "Netz 192.168.10.0/24";
    QTest::newRow("Assign state column") << "Assign dialog" << "treePreview" << "header 5" << "State" << "Zustand";
    // Rows 0 and 1 are the two devices in the order createWindow() hands them over.
    QTest::newRow("Assign ready row") << "Assign dialog" << "treePreview" << "row 0" << "Ready" << "Bereit";
    QTest::newRow("Assign refused row") << "Assign dialog" << "treePreview" << "row 1" << "Not set: this family has no network settings" << "Nicht gesetzt: diese Familie hat keine Netzwerkeinstellungen";
    QTest::newRow("Assign family") << "Assign dialog" << "treePreview" << "family 1" << "Old protocol" << "Altes Protokoll";
    QTest::newRow("Assign check") << "Assign dialog" << "labelVerify" << "text" << "Check afterwards for up to" << "Danach prüfen, höchstens";
    QTest::newRow("Assign report") << "Assign dialog" << "pushSaveReport" << "text" << "Save report…" << "Bericht speichern…";
    QTest::newRow("Assign apply") << "Assign dialog" << "pushApply" << "text" << "Apply" << "Anwenden";
}

void tst_UiLanguage::dialogTexts()
{
    QFETCH(QString, window);
    QFETCH(QString, objectName);
    QFETCH(QString, what);
    QFETCH(QString, english);
    QFETCH(QString, germanText);
    // Each row gets a fresh dialog, deleted at the end even if the comparison fails.
    QScopedPointer<QWidget> dialog(createWindow(window));
    dialog->show();
    QCOMPARE(shownText(dialog.data(), objectName, what), expected(english, germanText));
}

void tst_UiLanguage::nothingCutOff_data()
{
    QTest::addColumn<QString>("window");
    // The names must be spelt as in createWindow(), which treats an unknown one as the OrvelDevs
    // dialog.
    for (const char *window : {"main window", "Tavik dialog", "OrvelDevs dialog", "Assign dialog"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

// Longer words must not be clipped: every label and button is at least as
// wide as its text needs, and every list column header fits its section.
void tst_UiLanguage::nothingCutOff()
{
    QFETCH(QString, window);
    QScopedPointer<QWidget> shown(createWindow(window));
    shown->show();
    // Widths count only after the layout has been applied, which showing the window brings about.
    QVERIFY(QTest::qWaitForWindowExposed(shown.data()));

    // Counts the texts really measured. Without it, a window whose labels were all hidden or
    // renamed would pass with nothing checked.
    int checked = 0;
    for (QLabel *label : shown->findChildren<QLabel *>()) {
        // Hidden labels may never have been laid out, and empty ones have no text to cut off.
        if (!label->isVisible() || label->text().isEmpty())
            continue;
        ++checked;
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->objectName() + u' ' + label->text()));
    }
    // The search goes through all levels, so radio buttons and the buttons of a button box are
    // covered too. Buttons without text are passed over.
    for (QAbstractButton *button : shown->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || button->text().isEmpty())
            continue;
        ++checked;
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->objectName() + u' ' + button->text()));
    }
    if (auto *tree = shown->findChild<QTreeWidget *>(QStringLiteral("treeResults"))) {
        // A title is drawn between the style's margins; the sorted column's
        // also beside the sort mark, which Qt's size hint counts in.
        QHeaderView *header = tree->header();
        // One margin on each side of the title, as the current style draws it.
        const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        for (int i = 0; i < header->count(); ++i) {
            ++checked;
            const QString title = tree->headerItem()->text(i);
            // The section with the sort mark needs Qt's full size hint; for the others the title
            // and its margins are enough. Using the hint for all would ask for more room than the
            // titles take.
            const int needed = i == header->sortIndicatorSection() ? header->sectionSizeHint(i)
                                                                    : header->fontMetrics().horizontalAdvance(title) + margins;
            QVERIFY2(header->sectionSize(i) >= needed, qPrintable(title));
        }
        // Widening them must not push the last column's title out of the window.
        const int last = header->logicalIndex(header->count() - 1);
        const int lastTitle = header->fontMetrics().horizontalAdvance(tree->headerItem()->text(last)) + margins;
        // The start of the last section plus its title must not pass the right edge. A section
        // that starts at 500 with a title of 60 needs a viewport at least 560 wide.
        QVERIFY2(header->sectionViewportPosition(last) + lastTitle <= tree->viewport()->width(),
                 qPrintable(QStringLiteral("last title ends at %1 of %2").arg(header->sectionViewportPosition(last) + lastTitle).arg(tree->viewport()->width())));
    }
    // The main window reaches this with its column titles alone; a dialog needs its labels and
    // buttons for it.
    QVERIFY(checked >= 5);
}

void tst_UiLanguage::errorBoxSpeaksTheLanguageAndTheLogDoesNot()
{
    // Nothing listens on the settings port on this side's own loopback: the
    // worker reports a refused connection.
    LogCapture log;
    // Used directly on this thread, without a controller, so the message can be taken straight
    // from its signal.
    OrvelDevsWorker worker;
    QSignalSpy errors(&worker, &OrvelDevsWorker::errorOccurred);
    worker.JsonSendGet(QStringLiteral("127.0.0.1"));
    // Checked right after the call with no waiting: JsonSendGet() has to report the failure before
    // it returns, and just once.
    QCOMPARE(errors.count(), 1);
    const QString message = errors.first().first().toString();
    // Only the program's own part is translated; "Connection refused" stays English in both runs.
    // The English text has no space after its colon, the German one has.
    QCOMPARE(message, expected(QStringLiteral("Connection error:Connection refused"),
                               QStringLiteral("Verbindungsfehler: Connection refused")));
    // Looks for the English message as a whole log entry, quotation marks included, in the German
    // run too.
    QVERIFY2(log.messages().contains(QStringLiteral("\"Connection error:Connection refused\"")),
             qPrintable(log.messages().join(u'\n')));

    OrvelDevsController controller;
    BoxReader reader;
    // Armed before ErrorOccurred(), which does not return until the reader has closed the box.
    reader.readNextBox(this);
    controller.ErrorOccurred(message);  // blocks until the box is closed
    QVERIFY(reader.seen);
    QCOMPARE(reader.title, expected(QStringLiteral("Error"), QStringLiteral("Fehler")));
    // The controller must show the worker's message unchanged; the title is the part it adds in
    // the user's language.
    QCOMPARE(reader.text, message);
    QCOMPARE(reader.button, QStringLiteral("OK"));
}

void tst_UiLanguage::informationBoxTexts_data()
{
    // Each list holds the title, the text and the informative text, in the order in which
    // informationBoxTexts() puts together what it read.
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("english");
    QTest::addColumn<QStringList>("germanText");
    QTest::newRow("Tavik settings applied")
        << "Tavik"
        << QStringList{"Settings applied", "<b>Tavik parameters (S/N 1234) updated successfully.</b>",
                       "The device must be rebooted for the changes to take effect."}
        << QStringList{"Einstellungen übernommen", "<b>Tavik-Parameter (S/N 1234) erfolgreich aktualisiert.</b>",
                       "Das Gerät muss neu gestartet werden, damit die Änderungen wirksam werden."};
    // The same "1234" is passed for both families: here it appears as a status, for Tavik as the
    // serial number. The two English titles also differ, in the capital of "Applied".
    QTest::newRow("OrvelDevs settings applied")
        << "OrvelDevs"
        << QStringList{"Settings Applied", "<b>Device parameters updated, status: 1234.</b>",
                       "Please wait for the device to reboot and for the new parameters to take effect."}
        << QStringList{"Einstellungen übernommen", "<b>Geräteparameter aktualisiert, Status: 1234.</b>",
                       "Bitte warten Sie, bis das Gerät neu gestartet ist und die neuen Parameter wirksam werden."};
}

void tst_UiLanguage::informationBoxTexts()
{
    QFETCH(QString, family);
    QFETCH(QStringList, english);
    QFETCH(QStringList, germanText);
    QScopedPointer<BaseDeviceController> controller;
    // Both controllers are used through their base class; a family other than "Tavik" gives the
    // OrvelDevs one.
    if (family == QLatin1String("Tavik"))
        controller.reset(new TavikController);
    else
        controller.reset(new OrvelDevsController);
    BoxReader reader;
    reader.readNextBox(this);
    controller->SettingsApplied(QStringLiteral("1234"));
    // Waits, so the test works whether SettingsApplied() blocks until the box is closed or returns
    // with it still open.
    QTRY_VERIFY(reader.seen);
    QCOMPARE((QStringList{reader.title, reader.text, reader.informative}), german() ? germanText : english);
}

// Written out in place of QTEST_MAIN, which leaves no step between creating the application and
// running the tests.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Needs the application object to exist, and has to come before the first window: texts are
    // looked up when a widget is set up, so one made earlier would keep its English texts.
    Translations::install();
    tst_UiLanguage test;
    // The result is the number of failed tests, so the process exits with 0 only if none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uilanguage.moc"
