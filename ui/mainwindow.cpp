#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "devicemanager.h"
#include "new/newprotocolcontroller.h"
#include "old/oldprotocolcontroller.h"
#include "orveldevs/orveldevscontroller.h"
#include "recordwriter.h"
#include "settings.h"
#include "tavik/tavikcontroller.h"
#include "version.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStandardPaths>
#include <QStringBuilder>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimeLine>
#include <QTimer>
#include <QToolTip>
#include <QUrl>

#include <algorithm>
#include <functional>

namespace {

const QString geometryKey = QStringLiteral("MainWindow/geometry");
const QString stateKey = QStringLiteral("MainWindow/state");
const QString headerStateKey = QStringLiteral("TreeWidget/headerState");

const QString oneRowPerDeviceKey = QStringLiteral("TreeWidget/oneRowPerDevice");

// Room for the five column titles and typical rows; smaller screens get
// what they have.
constexpr QSize firstRunSize(800, 450);
// One long name must not push the other columns out of sight.
constexpr int fittedColumnLimit = 300;

enum Column { IpColumn, NameColumn, SerialColumn, FirmwareColumn, MacColumn, ColumnCount };

BaseDeviceInfo recordOf(const QTreeWidgetItem *item)
{
    return item ? item->data(IpColumn, Qt::UserRole).value<BaseDeviceInfo>() : BaseDeviceInfo();
}

QString devicesText(qsizetype count)
{
    return count == 1 ? MainWindow::tr("1 device") : MainWindow::tr("%1 devices").arg(count);
}

// Draws a cell's text without its NUL padding and with other control
// characters as escapes; the row keeps the text as it came. A row's tool tip
// is asked for when it is shown, so arriving replies change no row.
class VisibleTextDelegate : public QStyledItemDelegate
{
public:
    VisibleTextDelegate(QObject *parent, std::function<QString(const QModelIndex &)> toolTip)
        : QStyledItemDelegate(parent)
        , toolTip(std::move(toolTip))
    {
    }

    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        if (value.userType() == QMetaType::QString)
            return RecordWriter::visibleText(value.toString());
        return QStyledItemDelegate::displayText(value, locale);
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        if (event->type() == QEvent::ToolTip) {
            const QString text = toolTip(index);
            if (!text.isEmpty()) {
                QToolTip::showText(event->globalPos(), text, view->viewport(), option.rect);
                return true;
            }
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }

private:
    std::function<QString(const QModelIndex &)> toolTip;
};

// A button's tool tip as shown names the key that does the same; the tool
// tip itself stays the button's own text.
class KeyInToolTip : public QObject
{
public:
    KeyInToolTip(QAbstractButton *button, const QKeySequence &key)
        : QObject(button)
        , key(key)
    {
        button->installEventFilter(this);
        button->setAccessibleDescription(text(button));
    }

    QString text(const QWidget *button) const
    {
        return MainWindow::tr("%1 (%2)").arg(button->toolTip(), key.toString(QKeySequence::NativeText));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        auto *button = static_cast<QWidget *>(watched);
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(button), button);
        return true;
    }

private:
    QKeySequence key;
};

// Escape empties a filter that holds text; an empty one leaves Escape to the
// window, which stops the search.
class EscapeClearsFilter : public QObject
{
public:
    explicit EscapeClearsFilter(QLineEdit *edit)
        : QObject(edit)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        auto *edit = static_cast<QLineEdit *>(watched);
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || edit->text().isEmpty())
            return false;
        if (event->type() == QEvent::ShortcutOverride)
            event->accept();
        else
            edit->clear();
        return true;
    }
};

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

    timeLine = new QTimeLine(DeviceManager::searchDurationMs, this);
    timeLine->setFrameRange(0, 100);
    connect(timeLine, &QTimeLine::frameChanged, ui->progressBar, &QProgressBar::setValue);

    manager = new DeviceManager;
    manager->addController(new OldProtocolController);
    manager->addController(new NewProtocolController);
    manager->addController(new TavikController);
    manager->addController(new OrvelDevsController);

    ui->treeResults->header()->setSectionResizeMode(QHeaderView::Interactive);
    ui->treeResults->setItemDelegate(
        new VisibleTextDelegate(ui->treeResults, [this](const QModelIndex &index) { return repliesText(index); }));

    connect(manager, &DeviceManager::dataReady, this, &MainWindow::onDataReady);
    connect(manager, &DeviceManager::searchEnded, this, &MainWindow::onSearchEnded);
    connect(ui->pushSearch, &QPushButton::clicked, this, &MainWindow::StartSearch);
    connect(ui->pushStop, &QPushButton::clicked, this, &MainWindow::StopSearch);
    connect(ui->pushSetup, &QPushButton::clicked, this, &MainWindow::onSetup);
    connect(ui->treeResults, &QTreeWidget::itemDoubleClicked, this, &MainWindow::onItemDoubleClicked);
    connect(ui->pushWeb, &QPushButton::clicked, this, &MainWindow::onOpenWeb);
    connect(ui->treeResults, &QTreeWidget::itemSelectionChanged, this, &MainWindow::onSelectionChanged);
    connect(ui->treeResults, &QTreeWidget::customContextMenuRequested, this, &MainWindow::ShowContextMenu);

    Settings *settings = Settings::instance();
    const bool geometryRestored = restoreGeometry(settings->value(geometryKey).toByteArray());
    restoreState(settings->value(stateKey).toByteArray(), 0);
    const QByteArray headerState = settings->value(headerStateKey).toByteArray();
    columnsFitPending = headerState.isEmpty() || !ui->treeResults->header()->restoreState(headerState);

    ui->treeResults->setSortingEnabled(true);
    ui->treeResults->setContextMenuPolicy(Qt::CustomContextMenu);

    if (!geometryRestored)
        placeForFirstRun();
    connect(ui->treeResults->header(), &QHeaderView::sectionResized, this, [this] {
        // A drag with the mouse is the user's own layout; it stays.
        if (!fittingColumns && QGuiApplication::mouseButtons().testFlag(Qt::LeftButton))
            columnsFitPending = false;
    });

    countLabel = new QLabel(this);
    countLabel->setObjectName(QStringLiteral("labelCount"));
    statusBar()->addPermanentWidget(countLabel);

    oneRowPerDevice = settings->value(oneRowPerDeviceKey, false).toBool();
    ui->checkOnePerDevice->setChecked(oneRowPerDevice);
    connect(ui->checkOnePerDevice, &QCheckBox::toggled, this, [this](bool on) {
        Settings::instance()->setValue(oneRowPerDeviceKey, on);
        setOneRowPerDevice(on);
    });
    ui->lineFilter->setPlaceholderText(tr("Filter by address, name, serial number, firmware or MAC (%1)")
                                           .arg(QKeySequence(QKeySequence::Find).toString(QKeySequence::NativeText)));
    new EscapeClearsFilter(ui->lineFilter);
    connect(ui->lineFilter, &QLineEdit::textChanged, this, &MainWindow::setFilter);
    connect(ui->lineFilter, &QLineEdit::returnPressed, this, &MainWindow::focusList);
    setUpKeys();
    nameControls();

    StartSearch();
    // After the probes are on their way: measuring the texts is the slowest
    // part of building the window, and no row can come before it is shown.
    if (columnsFitPending)
        fitColumnsToTypicalRows();
}

MainWindow::~MainWindow()
{
    // The widgets below still emit while ~QWidget hides and deletes them,
    // when nothing of this class is left to receive it.
    for (QWidget *child : findChildren<QWidget *>())
        disconnect(child, nullptr, this, nullptr);

    Settings *settings = Settings::instance();
    settings->setValue(geometryKey, saveGeometry());
    settings->setValue(stateKey, saveState(0));
    settings->setValue(headerStateKey, ui->treeResults->header()->saveState());

    delete timeLine;
    timeLine = nullptr;
    delete manager;  // joins every worker thread
    manager = nullptr;
    delete ui;
}

void MainWindow::StartSearch()
{
    ui->progressBar->show();
    ui->treeResults->clear();
    deviceRows.clear();
    repeatedRows.clear();
    rowsToHide.clear();
    shownRows = 0;
    showCount();
    ui->pushSearch->setEnabled(false);
    ui->pushStop->setEnabled(true);
    timeLine->stop();
    timeLine->setCurrentTime(0);
    timeLine->start();
    manager->startSearch();
}

void MainWindow::StopSearch()
{
    manager->stopSearch();
    // The same idle state as a search that ran out by itself.
    onSearchEnded();
}

void MainWindow::onSearchEnded()
{
    ui->pushSearch->setEnabled(true);
    ui->pushStop->setEnabled(false);
    ui->progressBar->hide();
    timeLine->stop();
    if (columnsFitPending && ui->treeResults->topLevelItemCount() > 0) {
        fitColumnsToContents();
        columnsFitPending = false;
    }
}

void MainWindow::onDataReady(BaseDeviceInfo info)
{
    auto *item = new QTreeWidgetItem;
    item->setData(IpColumn, Qt::UserRole, QVariant::fromValue(info));
    item->setText(IpColumn, info.ipAddress);
    item->setText(NameColumn, info.name);
    item->setText(SerialColumn, QLatin1String("0x") % info.serialNumber);
    item->setText(FirmwareColumn, info.firmwareVersion);
    item->setText(MacColumn, info.macAddress);
    ui->treeResults->addTopLevelItem(item);

    bool shown = !oneRowPerDevice || groupRow(item, info);
    if (shown && !filterText.isEmpty())
        shown = matchesFilter(item);
    if (shown)
        ++shownRows;
    else
        rowsToHide.insert(item);
    arrangeLater();
}

BaseDeviceInfo MainWindow::selectedRecord() const
{
    const QList<QTreeWidgetItem *> selected = ui->treeResults->selectedItems();
    return selected.isEmpty() ? BaseDeviceInfo() : recordOf(selected.first());
}

void MainWindow::onSelectionChanged()
{
    const int type = selectedRecord().deviceType;
    ui->pushWeb->setVisible(type == DeviceType::OldProtocol || type == DeviceType::NewProtocol
                            || type == DeviceType::OrvelDevs);
}

void MainWindow::onSetup()
{
    manager->openSetup(this, selectedRecord());
}

void MainWindow::onItemDoubleClicked(QTreeWidgetItem *item, int)
{
    if (item)
        manager->openSetup(this, recordOf(item));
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
        QGuiApplication::clipboard()->setText(recordOf(item).ipAddress, QClipboard::Clipboard);
    });
    menu.addAction(saveAction);
    menu.exec(ui->treeResults->viewport()->mapToGlobal(pos));
}

void MainWindow::placeForFirstRun()
{
    const QRect available = screen()->availableGeometry();
    resize(firstRunSize.boundedTo(available.size()));
    move(available.center() - rect().center());
}

void MainWindow::fitColumnsToTypicalRows()
{
    // Before any row has come: the title (after sorting is on, with room for
    // the arrow) or what a typical row holds, whichever is wider.
    static const char *const typicalTexts[ColumnCount] = {"255.255.255.255", "Pump station north 12", "0xOLDSN000000001",
                                                          "", "00-1A-2B-3C-4D-5F"};
    QTreeWidget *tree = ui->treeResults;
    // The cell's text margins, as the style draws them.
    const int margins = 2 * (tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1);
    fittingColumns = true;
    for (int column = 0; column < ColumnCount; ++column) {
        tree->resizeColumnToContents(column);
        const int typical = tree->fontMetrics().horizontalAdvance(QLatin1String(typicalTexts[column])) + margins;
        if (tree->header()->sectionSize(column) < typical)
            tree->header()->resizeSection(column, typical);
    }
    fittingColumns = false;
}

void MainWindow::fitColumnsToContents()
{
    QHeaderView *header = ui->treeResults->header();
    fittingColumns = true;
    for (int column = 0; column < ColumnCount; ++column) {
        ui->treeResults->resizeColumnToContents(column);
        if (header->sectionSize(column) > fittedColumnLimit)
            header->resizeSection(column, fittedColumnLimit);
    }
    fittingColumns = false;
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
    addKey(QKeySequence::Copy, [this] { copySelectedAddress(); });
    addKey(QKeySequence::Find, [this] {
        ui->lineFilter->setFocus(Qt::ShortcutFocusReason);
        ui->lineFilter->selectAll();
    });

    saveAction = new QAction(tr("Save list…"), this);
    saveAction->setShortcut(QKeySequence::Save);
    connect(saveAction, &QAction::triggered, this, &MainWindow::saveList);
    addAction(saveAction);

    for (const QKeySequence &key : {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)}) {
        auto *shortcut = new QShortcut(key, ui->treeResults, nullptr, nullptr, Qt::WidgetShortcut);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::openCurrentRow);
    }

    new KeyInToolTip(ui->pushSearch, QKeySequence(Qt::Key_F5));
    new KeyInToolTip(ui->pushStop, QKeySequence(Qt::Key_Escape));
    new KeyInToolTip(ui->pushSetup, QKeySequence(Qt::Key_Enter));
}

void MainWindow::nameControls()
{
    // An icon-only button has no text of its own to be read out.
    for (QPushButton *button : {ui->pushSearch, ui->pushStop, ui->pushSetup, ui->pushWeb})
        button->setAccessibleName(button->toolTip());
    ui->treeResults->setAccessibleName(tr("Devices found"));
    ui->progressBar->setAccessibleName(tr("Search progress"));
    for (QAbstractButton *clear : ui->lineFilter->findChildren<QAbstractButton *>()) {
        clear->setAccessibleName(tr("Clear filter"));
        clear->setToolTip(tr("Clear filter"));
    }
}

void MainWindow::setFilter(const QString &text)
{
    filterText = text;
    showMatchingRows();
}

void MainWindow::setOneRowPerDevice(bool on)
{
    if (on == oneRowPerDevice)
        return;
    oneRowPerDevice = on;
    deviceRows.clear();
    repeatedRows.clear();
    if (on) {
        QTreeWidget *tree = ui->treeResults;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            groupRow(tree->topLevelItem(i), recordOf(tree->topLevelItem(i)));
    }
    showMatchingRows();
}

bool MainWindow::groupRow(const QTreeWidgetItem *item, const BaseDeviceInfo &info)
{
    DeviceRow &device = deviceRows[RecordWriter::deviceKey(info)];
    if (!device.row)
        device.row = item;
    else
        repeatedRows.insert(item);
    ++device.replies;
    return device.row == item;
}

QString MainWindow::repliesText(const QModelIndex &index) const
{
    if (!oneRowPerDevice)
        return QString();
    const auto record = index.siblingAtColumn(IpColumn).data(Qt::UserRole).value<BaseDeviceInfo>();
    const auto device = deviceRows.constFind(RecordWriter::deviceKey(record));
    if (device == deviceRows.cend())
        return QString();
    return device->replies == 1 ? tr("1 reply from this device") : tr("%1 replies from this device").arg(device->replies);
}

bool MainWindow::matchesFilter(const QTreeWidgetItem *item) const
{
    for (int column = 0; column < ColumnCount; ++column) {
        const QString text = item->text(column);
        if (text.contains(filterText, Qt::CaseInsensitive))
            return true;
        // The escapes that stand for control characters are searched as shown.
        const bool hasControl = std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x20; });
        if (hasControl && RecordWriter::visibleText(text).contains(filterText, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void MainWindow::showMatchingRows()
{
    QTreeWidget *tree = ui->treeResults;
    shownRows = 0;
    rowsToHide.clear();
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        const QTreeWidgetItem *item = tree->topLevelItem(row);
        const bool shown = !(oneRowPerDevice && repeatedRows.contains(item)) && (filterText.isEmpty() || matchesFilter(item));
        // By row number: an item finds its own row by searching the list
        // once sorting has moved it, for every item a pass through all rows.
        if (tree->isRowHidden(row, QModelIndex()) == shown)
            tree->setRowHidden(row, QModelIndex(), !shown);
        shownRows += shown;
    }
    // Settings and web page act on the selected row: never on one out of
    // sight (which selectedItems leaves out, so the buttons would not know).
    if (tree->selectedItems().isEmpty() && tree->selectionModel()->hasSelection())
        tree->clearSelection();
    showCount();
}

void MainWindow::arrangeLater()
{
    // Rows come in bursts: one pass for all that arrive together.
    if (arrangePending)
        return;
    arrangePending = true;
    QTimer::singleShot(0, this, &MainWindow::arrangeNewRows);
}

void MainWindow::arrangeNewRows()
{
    arrangePending = false;
    QTreeWidget *tree = ui->treeResults;
    for (int row = 0; row < tree->topLevelItemCount() && !rowsToHide.isEmpty(); ++row) {
        if (rowsToHide.remove(tree->topLevelItem(row)))
            tree->setRowHidden(row, QModelIndex(), true);
    }
    showCount();
}

void MainWindow::showCount()
{
    const qsizetype total = oneRowPerDevice ? deviceRows.size() : ui->treeResults->topLevelItemCount();
    if (filterText.isEmpty())
        countLabel->setText(devicesText(total));
    else if (total == 1)
        countLabel->setText(tr("%1 of 1 device").arg(shownRows));
    else
        countLabel->setText(tr("%1 of %2 devices").arg(shownRows).arg(total));
}

void MainWindow::copySelectedAddress()
{
    const QList<QTreeWidgetItem *> selected = ui->treeResults->selectedItems();
    if (!selected.isEmpty())
        QGuiApplication::clipboard()->setText(recordOf(selected.first()).ipAddress, QClipboard::Clipboard);
}

void MainWindow::openCurrentRow()
{
    QTreeWidgetItem *item = ui->treeResults->currentItem();
    if (item && item->isSelected() && !item->isHidden())
        onItemDoubleClicked(item, ui->treeResults->currentColumn());
}

void MainWindow::focusList()
{
    QTreeWidget *tree = ui->treeResults;
    tree->setFocus(Qt::OtherFocusReason);
    if (!tree->selectedItems().isEmpty())
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (!tree->topLevelItem(i)->isHidden()) {
            tree->setCurrentItem(tree->topLevelItem(i));
            return;
        }
    }
}

QList<BaseDeviceInfo> MainWindow::shownRecords() const
{
    QList<BaseDeviceInfo> records;
    const QTreeWidget *tree = ui->treeResults;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (!tree->topLevelItem(i)->isHidden())
            records << recordOf(tree->topLevelItem(i));
    }
    return records;
}

void MainWindow::saveList()
{
    const QString csvFilter = tr("CSV files (*.csv)");
    const QString jsonFilter = tr("JSON files (*.json)");
    auto *dialog = new QFileDialog(this, tr("Save list"));
    dialog->setObjectName(QStringLiteral("saveListDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({csvFilter, jsonFilter});
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    dialog->selectFile(QStringLiteral("devices.csv"));
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, jsonFilter](const QString &filter) {
        dialog->setDefaultSuffix(filter == jsonFilter ? QStringLiteral("json") : QStringLiteral("csv"));
    });
    connect(dialog, &QFileDialog::fileSelected, this, [this, dialog, jsonFilter](const QString &path) {
        // The name decides; a name of neither kind gets the chosen filter's.
        const QString suffix = QFileInfo(path).suffix().toLower();
        const bool json = suffix == QLatin1String("json")
                          || (suffix != QLatin1String("csv") && dialog->selectedNameFilter() == jsonFilter);
        writeList(path, json);
    });
    dialog->open();
}

void MainWindow::writeList(const QString &path, bool json)
{
    const QList<BaseDeviceInfo> records = shownRecords();
    // One JSON document (an array of the records), as a program that opens
    // a .json file expects; JSON Lines is the console's stream form.
    const QByteArray content =
        RecordWriter::document(records, json ? RecordWriter::Format::JsonArray : RecordWriter::Format::Csv);

    // Written beside the file and renamed over it at the end, so a failure
    // leaves neither a partial list nor a damaged earlier one.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.commit()) {
        statusBar()->showMessage(tr("%1 saved to %2").arg(devicesText(records.size()), QDir::toNativeSeparators(path)));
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
