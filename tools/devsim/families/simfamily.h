#pragma once

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>

// The device families as the simulator and the tests know them, in search
// order. Apart from protocols/ on purpose: the tests hold the program's
// reading of each family against this independent one.
enum class Family { Old, New, Tavik, OrvelDevs };
Q_DECLARE_METATYPE(Family)

inline const QList<Family> &allFamilies()
{
    static const QList<Family> families = {Family::Old, Family::New, Family::Tavik, Family::OrvelDevs};
    return families;
}

// The simulator's name, in its output lines and after --device family=.
inline QString simulatorName(Family family)
{
    switch (family) {
    case Family::Old: return QStringLiteral("old");
    case Family::New: return QStringLiteral("new");
    case Family::Tavik: return QStringLiteral("tavik");
    case Family::OrvelDevs: return QStringLiteral("orvel");
    }
    return {};
}

// A simulator name, or the program's "orveldevs", in any case.
inline bool familyFromName(const QString &text, Family *family)
{
    static const QHash<QString, Family> names = {
        {QStringLiteral("old"), Family::Old},           {QStringLiteral("new"), Family::New},
        {QStringLiteral("tavik"), Family::Tavik},       {QStringLiteral("orvel"), Family::OrvelDevs},
        {QStringLiteral("orveldevs"), Family::OrvelDevs},
    };
    const auto it = names.constFind(text.toLower());
    if (it == names.constEnd())
        return false;
    *family = it.value();
    return true;
}
