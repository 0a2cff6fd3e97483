#pragma once

#include <QSettings>

// The one INI settings file of the process, beside the log in the
// application data folder. Only the main window uses it.
class Settings : public QSettings
{
public:
    static Settings *instance();

private:
    explicit Settings(const QString &path);
};
