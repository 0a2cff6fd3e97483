#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "addressrules.h"
#include "assignaddressesdlg.h"
#include "alsosearchat.h"
#include "devicelist.h"
#include "devicemanager.h"
#include "escapeclearsfilter.h"
#include "families.h"
#include "familycontrollers.h"
#include "keyintooltip.h"
#include "networkchoice.h"
#include "listwatch.h"
#include "recordwriter.h"
#include "settings.h"
#include "setupguard.h"
#include "version.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimeLine>
#include <QTimer>
#include <QUrl>

namespace {

// Settings are found again by these names; a changed one makes users lose the stored value.
const QString geometryKey = QStringLiteral("MainWindow/geometry");
const QString stateKey = QStringLiteral("MainWindow/state");
const QString headerStateKey = QStringLiteral("TreeWidget/headerState");

const QString oneRowPerDeviceKey = QStringLiteral("TreeWidget/oneRowPerDevice");
const QString keepSearchingKey = QStringLiteral("MainWindow/keepSearching");

// Room for the six column titles and typical rows, in German too; smaller
// screens get what they have.
constexpr QSize firstRunSize(880, 450);

// How long the window lists arrived records before it lets its event loop
// run again: thousands that come at once would otherwise freeze it.
constexpr qint64 listingSliceNs = 16'000'000;

const QKeySequence assignShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_A);

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(windowTitle() + QStringLiteral(" ver. " SKELVO_VERSION));

    ui->pushSearch->setEnabled(true);
    ui->pushStop->setEnabled(false);
    ui->progressBar->hide();
    ui->pushWeb->hide();
    // The web button's row takes the height the list's rows leave, shown or
    // not: with it shown and no row free to grow, every row of the grid grew
    // and the list jumped under the pointer between two clicks.
    int webRow = 0, column = 0, rowSpan = 0, columnSpan = 0;
    ui->gridLayout->getItemPosition(ui->gridLayout->indexOf(ui->pushWeb), &webRow, &column, &rowSpan, &columnSpan);
    ui->gridLayout->setRowStretch(webRow, 1);
    ui->gridLayout->setAlignment(ui->pushWeb, Qt::AlignTop | Qt::AlignHCenter);

    timeLine = new QTimeLine(DeviceManager::searchDurationMs, this);
    timeLine->setFrameRange(0, 100);
    connect(timeLine, &QTimeLine::frameChanged, ui->progressBar, &QProgressBar::setValue);

    manager = new DeviceManager;
    for (BaseDeviceController *controller : FamilyControllers::create())
        manager->addController(controller);
    manager->setWriteGuard([this](QWidget *parent, const BaseDeviceInfo &device, const QString &address) {
        listAllArrived();
        return SetupGuard::mayWriteAt(parent ? parent : this, device, address,
                                      deviceList->devicesAt(AddressRules::canonical(address)));
    });

    manager->setWriteCheck([this](const BaseDeviceInfo &device, const QString &address) {
        listAllArrived();
        return SetupGuard::writeRefusal(device, address, deviceList->devicesAt(AddressRules::canonical(address)));
    });

    Settings *settings = Settings::instance();
    deviceList = new DeviceList(ui->treeResults, settings->value(headerStateKey).toByteArray());

    listing = new QTimer(this);
    listing->setSingleShot(true);
    listing->setInterval(0);
    connect(listing, &QTimer::timeout, this, &MainWindow::listSomeArrived);
    connect(manager, &DeviceManager::dataReady, this, &MainWindow::onDataReady);
    connect(manager, &DeviceManager::searchEnded, this, &MainWindow::onSearchEnded);
    connect(ui->pushSearch, &QPushButton::clicked, this, &MainWindow::StartSearch);
    connect(ui->pushStop, &QPushButton::clicked, this, &MainWindow::StopSearch);
    connect(ui->pushSetup, &QPushButton::clicked, this, &MainWindow::onSetup);
    connect(ui->treeResults, &QTreeWidget::itemDoubleClicked, this, &MainWindow::onItemDoubleClicked);
    connect(ui->pushWeb, &QPushButton::clicked, this, &MainWindow::onOpenWeb);
    connect(ui->treeResults, &QTreeWidget::itemSelectionChanged, this, &MainWindow::onSelectionChanged);
    connect(ui->treeResults, &QTreeWidget::currentItemChanged, this, &MainWindow::onSelectionChanged);
    connect(ui->pushAssign, &QPushButton::clicked, this, &MainWindow::assignAddresses);
    connect(ui->treeResults, &QTreeWidget::customContextMenuRequested, this, &MainWindow::ShowContextMenu);

    const bool geometryRestored = restoreGeometry(settings->value(geometryKey).toByteArray());
    restoreState(settings->value(stateKey).toByteArray(), 0);

    ui->treeResults->setContextMenuPolicy(Qt::CustomContextMenu);

    if (!geometryRestored)
        placeForFirstRun();

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("labelCount"));
    statusBar()->addPermanentWidget(countLabel);
    listWatch = new ListWatch(deviceList, ui->treeResults);
    connect(deviceList, &DeviceList::countChanged, this, &MainWindow::showCount);
    connect(listWatch, &ListWatch::summaryChanged, this, [this] { showCount(deviceList->countText()); });

    const bool oneRowPerDevice = settings->value(oneRowPerDeviceKey, false).toBool();
    deviceList->setOneRowPerDevice(oneRowPerDevice);
    ui->checkOnePerDevice->setChecked(oneRowPerDevice);
    connect(ui->checkOnePerDevice, &QCheckBox::toggled, this, [this](bool on) {
        Settings::instance()->setValue(oneRowPerDeviceKey, on);
        deviceList->setOneRowPerDevice(on);
    });
    ui->checkKeepSearching->setChecked(settings->value(keepSearchingKey, false).toBool());
    connect(ui->checkKeepSearching, &QCheckBox::toggled, this, &MainWindow::onKeepSearchingToggled);
    connect(manager, &DeviceManager::searchEnded, this, &MainWindow::onSearchRanOut);
    ui->lineFilter->setPlaceholderText(tr("Filter by address, name, serial number, firmware or MAC (%1)")
                                           .arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
    alsoSearchAt = new AlsoSearchAt(this);
    ui->filterLayout->addWidget(alsoSearchAt->button());
    new EscapeClearsFilter(ui->lineFilter);
    connect(ui->lineFilter, &QLineEdit::textChanged, deviceList, &DeviceList::setFilter);
    connect(ui->lineFilter, &QLineEdit::returnPressed, this, &MainWindow::focusList);
    setUpKeys();
    nameControls();
    onSelectionChanged();

    networks = new NetworkChoice(ui->filterLayout, statusBar(), this);
    manager->setInterfaceChoice(networks->choice());
    connect(networks, &NetworkChoice::changed, this, [this](const InterfaceChoice &choice) {
        manager->setInterfaceChoice(choice);
        // What the user just chose is what the list shows next.
        if (ui->pushStop->isEnabled())
            StopSearch();
        StartSearch();
    });

    StartSearch();
    // After the probes are on their way: measuring the texts is the slowest
    // part of building the window, and no row can come before it is shown.
    if (deviceList->columnsFitPending())
        deviceList->fitColumnsToTypicalRows();
}

MainWindow::~MainWindow()
{
    // The widgets below still emit while ~QWidget hides and deletes them,
    // when nothing of this class is left to receive it.
    for (QWidget *child : findChildren<QWidget *>())
        disconnect(child, nullptr, this, nullptr);

    saveAndShutDown();
    delete ui;
}

void MainWindow::saveAndShutDown()
{
    // A null manager means the work is done, so the destructor can call this again after an
    // earlier call.
    if (!manager)
        return;
    Settings *settings = Settings::instance();
    settings->setValue(geometryKey, saveGeometry());
    settings->setValue(stateKey, saveState(0));
    settings->setValue(headerStateKey, deviceList->columnsState());
    // Ending a session, Windows ends the process without running destructors.
    settings->sync();

    // Nothing may start a search or act on a row once the workers are gone.
    setEnabled(false);
    delete timeLine;
    timeLine = nullptr;
    delete manager;  // joins every worker thread
    manager = nullptr;
}

void MainWindow::StartSearch()
{
    ui->progressBar->show();
    if (listWatch->isActive()) {
        // What came before counts for the search it came in.
        listAllArrived();
        listWatch->searchStarted();
    } else {
        // The list starts empty; rows not made yet need not be.
        dropArrived();
        deviceList->clear();
        // The first search of a watch: what it finds is what was there.
        if (ui->checkKeepSearching->isChecked())
            listWatch->begin();
    }
    ui->pushSearch->setEnabled(false);
    ui->pushStop->setEnabled(true);
    timeLine->stop();
    timeLine->setCurrentTime(0);
    timeLine->start();
    const QList<QHostAddress> targets = alsoSearchAt->targets();
    manager->setExtraTargets(targets);
    manager->startSearch();
    // While the probes are on their way: no reply is listed before this
    // returns to the event loop.
    deviceList->setOutsideNetworks(OutsideNetworks(OutsideNetworks::workstationNetworks(), targets));
    networks->searchStarted();
}

void MainWindow::StopSearch()
{
    manager->stopSearch();
    // The same idle state as a search that ran out by itself.
    onSearchEnded();
    // With the box still ticked the watch outlives the stop: rows and marks stay, and the next
    // search carries on from them. The search cut short is not counted as missed for any device.
    if (!ui->checkKeepSearching->isChecked())
        listWatch->end();
}

void MainWindow::onSearchRanOut()
{
    listAllArrived();
    if (!listWatch->isActive())
        return;
    listWatch->searchEnded();
    if (!ui->checkKeepSearching->isChecked()) {
        listWatch->end();
        return;
    }
    // Once the manager has finished ending this one.
    QTimer::singleShot(0, this, [this] {
        if (listWatch->isActive() && ui->checkKeepSearching->isChecked() && ui->pushSearch->isEnabled())
            StartSearch();
    });
}

void MainWindow::onKeepSearchingToggled(bool on)
{
    // The watch begins, or ends, with every row that came.
    listAllArrived();
    Settings::instance()->setValue(keepSearchingKey, on);
    const bool searching = ui->pushStop->isEnabled();
    if (on) {
        // The rows already found are the devices that were there.
        listWatch->begin();
        if (!searching)
            StartSearch();
    } else if (!searching) {
        listWatch->end();
    }
    // Turned off during a search, the watch ends with that search.
}

void MainWindow::showCount(const QString &devices)
{
    // The summary brings its own leading comma, as in ", 2 new", and is empty when no row is
    // marked.
    countLabel->setText(devices + listWatch->summary());
}

void MainWindow::onSearchEnded()
{
    // The columns fit, and the watch judges, every reply of the search.
    listAllArrived();
    ui->pushSearch->setEnabled(true);
    ui->pushStop->setEnabled(false);
    ui->progressBar->hide();
    timeLine->stop();
    networks->searchEnded(ui->treeResults->topLevelItemCount());
    deviceList->fitColumnsToFoundRows();
}

void MainWindow::onDataReady(BaseDeviceInfo info)
{
    arrived.append(std::move(info));
    if (!listing->isActive())
        listing->start();
}

void MainWindow::listSomeArrived()
{
    QElapsedTimer slice;
    slice.start();
    // Taken from the front, which a list does without moving the rest.
    while (!arrived.isEmpty()) {
        listRecord(arrived.takeFirst());
        if (slice.nsecsElapsed() >= listingSliceNs)
            break;
    }
    if (!arrived.isEmpty())
        listing->start();
}

void MainWindow::listAllArrived()
{
    listing->stop();
    while (!arrived.isEmpty())
        listRecord(arrived.takeFirst());
}

void MainWindow::dropArrived()
{
    listing->stop();
    arrived.clear();
}

void MainWindow::listRecord(const BaseDeviceInfo &info)
{
    if (listWatch->isActive())
        listWatch->heard(info);
    else
        deviceList->addRecord(info);
}

BaseDeviceInfo MainWindow::selectedRecord() const
{
    // With several rows selected, what acts on one row acts on the current one.
    QTreeWidgetItem *current = ui->treeResults->currentItem();
    if (current && current->isSelected() && deviceList->isShown(current))
        return DeviceList::recordOf(current);
    const QList<QTreeWidgetItem *> selected = ui->treeResults->selectedItems();
    return selected.isEmpty() ? BaseDeviceInfo() : DeviceList::recordOf(selected.first());
}

void MainWindow::onSelectionChanged()
{
    const Families::Family *family = Families::byCode(selectedRecord().deviceType);
    ui->pushWeb->setVisible(family && family->opensWebPage);
    // It acts on the selected rows only.
    const bool anySelected = !ui->treeResults->selectedItems().isEmpty();
    ui->pushAssign->setEnabled(anySelected);
    assignAction->setEnabled(anySelected);
}

void MainWindow::onSetup()
{
    openSetupFor(selectedRecord());
}

void MainWindow::onItemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (item)
        openSetupFor(DeviceList::recordOf(item));
}

void MainWindow::openSetupFor(const BaseDeviceInfo &record)
{
    // The check for a shared address sees every reply that came.
    listAllArrived();
    if (!SetupGuard::setsByAddress(record)) {
        manager->openSetup(this, record);
        return;
    }
    const QList<BaseDeviceInfo> others = deviceList->sharingAddressWith(record);
    if (!others.isEmpty()) {
        SetupGuard::refuse(this, record, others);
        return;
    }
    const QList<WorkstationNetwork> missed = deviceList->missedNetworks(record);
    manager->openSetup(this, record, missed.isEmpty() ? QString() : SetupGuard::unreachableNote(missed));
}

void MainWindow::onOpenWeb()
{
    const QUrl url(QStringLiteral("http://%1/").arg(selectedRecord().ipAddress), QUrl::TolerantMode);
    QDesktopServices::openUrl(url);
}

void MainWindow::ShowContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *item = ui->treeResults->itemAt(pos);
    if (!item)
        return;
    QMenu menu(this);
    QAction *copy = menu.addAction(tr("Copy IP Address"));
    connect(copy, &QAction::triggered, this, [item] {
        QGuiApplication::clipboard()->setText(DeviceList::recordOf(item).ipAddress, QClipboard::Clipboard);
    });
    menu.addAction(assignAction);
    menu.addAction(saveAction);
    menu.exec(ui->treeResults->viewport()->mapToGlobal(pos));
}

void MainWindow::placeForFirstRun()
{
    const QRect available = screen()->availableGeometry();
    // On a screen with 1024 by 400 free, the window becomes 800 by 400.
    resize(firstRunSize.boundedTo(available.size()));
    // Puts the two centres on each other. With 1920 by 1040 free from the origin, (959, 519) minus
    // (399, 224) places a window of 800 by 450 at (560, 295).
    move(available.center() - rect().center());
}

void MainWindow::setUpKeys()
{
    const auto addKey = [this](const QKeySequence &key, auto handler) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        connect(action, &QAction::triggered, this, handler);
        addAction(action);
    };
    // A disabled button ignores its click: the keys do what the buttons can.
    addKey(Qt::Key_F5, [this] { ui->pushSearch->click(); });
    addKey(Qt::Key_Escape, [this] { ui->pushStop->click(); });
    addKey(QKeySequence::Copy, [this] { copySelectedAddresses(); });
    addKey(QKeySequence::Find, [this] {
        ui->lineFilter->setFocus(Qt::ShortcutFocusReason);
        ui->lineFilter->selectAll();
    });

    saveAction = new QAction(tr("Save list…"), this);
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, &MainWindow::saveList);
    addAction(saveAction);

    assignAction = new QAction(tr("Assign addresses…"), this);
    assignAction->setObjectName(QStringLiteral("assignAction"));
    assignAction->setShortcut(assignShortcut);
    connect(assignAction, &QAction::triggered, this, &MainWindow::assignAddresses);
    addAction(assignAction);

    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, ui->treeResults, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::openCurrentRow);
    }

    new KeyInToolTip(ui->pushSearch, QKeySequence(Qt::Key_F5));
    new KeyInToolTip(ui->pushStop, QKeySequence(Qt::Key_Escape));
    new KeyInToolTip(ui->pushSetup, QKeySequence(Qt::Key_Enter));
    new KeyInToolTip(ui->pushAssign, assignShortcut);
}

void MainWindow::nameControls()
{
    // An icon-only button has no text of its own to be read out.
    for (QPushButton *button : {ui->pushSearch, ui->pushStop, ui->pushSetup, ui->pushWeb, ui->pushAssign})
        button->setAccessibleName(button->toolTip());
    ui->treeResults->setAccessibleName(tr("Devices found"));
    ui->progressBar->setAccessibleName(tr("Search progress"));
    for (QAbstractButton *clear : ui->lineFilter->findChildren<QAbstractButton *>()) {
        clear->setAccessibleName(tr("Clear filter"));
        clear->setToolTip(tr("Clear filter"));
    }
}

void MainWindow::copySelectedAddresses()
{
    const QList<BaseDeviceInfo> selected = deviceList->selectedRecords();
    if (selected.isEmpty())
        return;
    // One a line, in the list's order: pasted into a sheet, one a cell.
    QStringList addresses;
    for (const BaseDeviceInfo &record : selected)
        addresses << record.ipAddress;
    QGuiApplication::clipboard()->setText(addresses.join(u'\n'), QClipboard::Clipboard);
}

void MainWindow::assignAddresses()
{
    // Every reply that came counts for the numbering and the checks.
    listAllArrived();
    const QList<BaseDeviceInfo> selected = deviceList->selectedRecords();
    if (selected.isEmpty())
        return;
    auto *dialog = new AssignAddressesDlg(selected, deviceList->allRecords(), manager,
                                          OutsideNetworks::workstationNetworks(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &AssignAddressesDlg::searchWanted, this, [this] {
        if (ui->pushSearch->isEnabled())
            StartSearch();
    });
    dialog->open();
}

void MainWindow::openCurrentRow()
{
    QTreeWidgetItem *item = ui->treeResults->currentItem();
    // The current row can be one that is no longer selected or that the filter hides; such a row
    // must not open a dialog the user sees no reason for.
    if (item && item->isSelected() && deviceList->isShown(item))
        onItemDoubleClicked(item, ui->treeResults->currentColumn());
}

void MainWindow::focusList()
{
    QTreeWidget *tree = ui->treeResults;
    tree->setFocus(Qt::OtherFocusReason);
    // An existing selection is left alone. Otherwise the first shown row becomes current, and if
    // the filter hides every row only the focus moves.
    if (!tree->selectedItems().isEmpty())
        return;
    if (QTreeWidgetItem *first = deviceList->firstShownRow())
        tree->setCurrentItem(first);
}

void MainWindow::saveList()
{
    const QString csvFilter = tr("CSV files (*.csv)");
    const QString jsonFilter = tr("JSON files (*.json)");
    auto *dialog = new QFileDialog(this, tr("Save list"));
    dialog->setObjectName(QStringLiteral("saveListDialog"));
    // The dialog is opened without blocking and outlives this method, so it deletes itself on
    // closing. For the same reason the lambdas hold copies of the pointer and the filter text.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({csvFilter, jsonFilter});
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(QStringLiteral("devices.csv"));
    // Keeps the suffix added to a bare name in step with the chosen file type.
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, jsonFilter](const QString &filter) {
        dialog->setDefaultSuffix(filter == jsonFilter ? QStringLiteral("json") : QStringLiteral("csv"));
    });
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog, jsonFilter](const QString &path) {
        // The name decides; a name of neither kind gets the chosen filter's.
        const QString suffix = QFileInfo(path).suffix().toLower();
        // "list.JSON" is written as JSON and "list.csv" as CSV under either filter, while
        // "list.txt" follows the filter and keeps its name.
        const bool json = suffix == QLatin1String("json")
                          || (suffix != QLatin1String("csv") && dialog->selectedNameFilter() == jsonFilter);
        writeList(path, json);
    });
    dialog->open();
}

void MainWindow::writeList(const QString &path, bool json)
{
    // Every reply that came is in the file.
    listAllArrived();
    const QList<BaseDeviceInfo> records = deviceList->shownRecords();
    QList<RecordWriter::Marks> marks;
    for (const BaseDeviceInfo &record : records)
        marks.append(deviceList->marksOf(record));
    // One JSON document (an array of the records), as a program that opens
    // a .json file expects; JSON Lines is the console's stream form.
    const QByteArray content =
        RecordWriter::document(records, json ? RecordWriter::Format::JsonArray : RecordWriter::Format::Csv, marks);

    // Written beside the file and renamed over it at the end, so a failure
    // leaves neither a partial list nor a damaged earlier one.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit()) {
        statusBar()->showMessage(tr("%1 saved to %2").arg(DeviceList::devicesText(records.size()), QDir::toNativeSeparators(path)));
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Critical, tr("Save list"),
                                tr("The list could not be saved to %1.").arg(QDir::toNativeSeparators(path)),
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("saveListError"));
    box->setTextFormat(Qt::PlainText);
    box->setInformativeText(file.errorString());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}
