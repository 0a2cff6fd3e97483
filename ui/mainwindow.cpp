#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "devicemanager.h"
#include "newprotocolcontroller.h"
#include "oldprotocolcontroller.h"
#include "orveldevscontroller.h"
#include "settings.h"
#include "tavikcontroller.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMenu>
#include <QStringBuilder>
#include <QTimeLine>
#include <QUrl>

namespace {
const QString version = QStringLiteral("1.0.2");

const QString geometryKey = QStringLiteral("MainWindow/geometry");
const QString stateKey = QStringLiteral("MainWindow/state");
const QString headerStateKey = QStringLiteral("TreeWidget/headerState");

enum Column { IpColumn, NameColumn, SerialColumn, FirmwareColumn, MacColumn };

BaseDeviceInfo recordOf(const QTreeWidgetItem *item)
{
    return item ? item->data(IpColumn, Qt::UserRole).value<BaseDeviceInfo>() : BaseDeviceInfo();
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setWindowTitle(windowTitle() + QStringLiteral(" ver. ") + version);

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
    restoreGeometry(settings->value(geometryKey).toByteArray());
    restoreState(settings->value(stateKey).toByteArray(), 0);
    const QByteArray headerState = settings->value(headerStateKey).toByteArray();
    if (!headerState.isEmpty())
        ui->treeResults->header()->restoreState(headerState);

    ui->treeResults->setSortingEnabled(true);
    ui->treeResults->setContextMenuPolicy(Qt::CustomContextMenu);

    StartSearch();
}

MainWindow::~MainWindow()
{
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
    QAction *copy = menu.addAction(QStringLiteral("Copy IP Address"));
    connect(copy, &QAction::triggered, this, [item] {
        QGuiApplication::clipboard()->setText(recordOf(item).ipAddress, QClipboard::Clipboard);
    });
    menu.exec(ui->treeResults->viewport()->mapToGlobal(pos));
}
