#pragma once

#include "basedeviceinfo.h"

#include <QList>
#include <QMainWindow>

class AlsoSearchAt;
class DeviceList;
class DeviceManager;
class NetworkChoice;
class ListWatch;
class QAction;
class QLabel;
class QTimeLine;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class MainWindow;
}

// The application's only window: the device list, the search, stop, settings
// and web buttons, and the progress of the running search. It wires the
// search to the list, the buttons and keys to what they do, and saves the
// list to a file.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget *parent = nullptr);
    ~MainWindow() override;

    // Saves the layout and ends the search, joining every worker thread, as
    // the destructor does; for when the process may end before it runs.
    void saveAndShutDown();

private slots:
    void StartSearch();
    void StopSearch();
    void ShowContextMenu(const QPoint &pos);

private:
    void onDataReady(BaseDeviceInfo info);
    void listSomeArrived();
    void listAllArrived();
    void dropArrived();
    void listRecord(const BaseDeviceInfo &info);
    void onSearchEnded();
    void onSearchRanOut();
    void onKeepSearchingToggled(bool on);
    void showCount(const QString &devices);
    void onSetup();
    void onItemDoubleClicked(QTreeWidgetItem *item, int column);
    void onOpenWeb();
    void onSelectionChanged();
    BaseDeviceInfo selectedRecord() const;
    void openSetupFor(const BaseDeviceInfo &record);

    void placeForFirstRun();
    void setUpKeys();
    void nameControls();

    void copySelectedAddresses();
    void assignAddresses();
    void openCurrentRow();
    void focusList();
    void saveList();
    void writeList(const QString &path, bool json);

    Ui::MainWindow *ui = nullptr;
    DeviceManager *manager = nullptr;
    QTimeLine *timeLine = nullptr;

    DeviceList *deviceList = nullptr;
    QLabel *countLabel = nullptr;
    QAction *saveAction = nullptr;
    QAction *assignAction = nullptr;
    NetworkChoice *networks = nullptr;
    AlsoSearchAt *alsoSearchAt = nullptr;
    ListWatch *listWatch = nullptr;
    // Records that came and wait for their rows, in the order they came: a
    // burst is listed a few milliseconds at a time, between which the window
    // paints and answers.
    QList<BaseDeviceInfo> arrived;
    QTimer *listing = nullptr;
};
