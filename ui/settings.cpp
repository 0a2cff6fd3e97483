#include "settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

Settings::Settings(const QString &path)
    : QSettings(path, QSettings::IniFormat)
{
}

Settings *Settings::instance()
{
    // Built on first use, after the application has its names; destroyed at
    // exit (instance before path), which is when the file is written.
    static const QString path =
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/settings.ini");
    static Settings settings(path);
    // A folder that cannot be made only means the layout is not kept.
    static const bool folderMade = QDir().mkpath(QFileInfo(path).absolutePath());
    Q_UNUSED(folderMade);
    return &settings;
}
