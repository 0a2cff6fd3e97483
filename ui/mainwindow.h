#pragma once

#include "basedeviceinfo.h"

#include <QMainWindow>

class DeviceManager;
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
    void fitColumnTitles();
    BaseDeviceInfo selectedRecord() const;

    Ui::MainWindow *ui = nullptr;
    DeviceManager *manager = nullptr;
    QTimeLine *timeLine = nullptr;
};
