#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// Packs square images into a Windows .ico container. Images below 256 px are
// stored as 32-bit DIBs with an AND mask (read by every Windows version and
// by Qt's ico plugin); 256 px is stored PNG-compressed, as Windows expects.
QByteArray encodeIco(const QList<QImage> &images);
