#pragma once

#include <QMetaType>
#include <QString>

// The network settings an OrvelDevs device reported in its "config.get" answer.
struct JsonData
{
    QString address;
    QString netmask;
    QString gateway;
    qint32 ipMode = 0;
};

Q_DECLARE_METATYPE(JsonData)
