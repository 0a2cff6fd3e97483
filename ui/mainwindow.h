#pragma once

#include "basedeviceinfo.h"

#include <QHash>
#include <QMainWindow>
#include <QSet>

class DeviceManager;
class QAction;
class QLabel;
class QModelIndex;
class QTimeLine;
class QTreeWidgetItem;

namespace Ui {
class MainWindow;
}

// The application's only window: the device list, the search, stop, settings
// and web buttons, and the progress of the running search.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

private slots:
    void StartSearch();
    void StopSearch();
    void ShowContextMenu(const QPoint &pos);

private:
    void onDataReady(BaseDeviceInfo info);
    void onSearchEnded();
    void onSetup();
    void onItemDoubleClicked(QTreeWidgetItem *item, int column);
    void onOpenWeb();
    void onSelectionChanged();
    BaseDeviceInfo selectedRecord() const;

    void placeForFirstRun();
    void fitColumnsToTypicalRows();
    void fitColumnsToContents();
    void setUpKeys();
    void nameControls();

    void setFilter(const QString &text);
    void setOneRowPerDevice(bool on);
    bool groupRow(const QTreeWidgetItem *item, const BaseDeviceInfo &info);
    QString repliesText(const QModelIndex &index) const;
    bool matchesFilter(const QTreeWidgetItem *item) const;
    void showMatchingRows();
    void arrangeLater();
    void arrangeNewRows();
    void showCount();

    void copySelectedAddress();
    void openCurrentRow();
    void focusList();
    void saveList();
    void writeList(const QString &path, bool json);
    QList<BaseDeviceInfo> shownRecords() const;

    Ui::MainWindow *ui = nullptr;
    DeviceManager *manager = nullptr;
    QTimeLine *timeLine = nullptr;

    QLabel *countLabel = nullptr;
    QAction *saveAction = nullptr;
    QString filterText;
    int shownRows = 0;
    // New rows that the filter or the one-row view hides, until the list has
    // sorted them in: hiding a row by its item sorts the whole list first.
    QSet<const QTreeWidgetItem *> rowsToHide;
    bool arrangePending = false;
    // Until a search has ended with rows, unless a layout was restored or the
    // user sized a column.
    bool columnsFitPending = false;
    bool fittingColumns = false;

    // One row per device: each device's first row stands for all its
    // replies; the others are hidden. Kept only while that view is on.
    struct DeviceRow
    {
        const QTreeWidgetItem *row = nullptr;
        int replies = 0;
    };
    bool oneRowPerDevice = false;
    QHash<QString, DeviceRow> deviceRows;
    QSet<const QTreeWidgetItem *> repeatedRows;
};
