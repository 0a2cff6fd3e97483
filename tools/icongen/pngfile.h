#pragma once

#include <QByteArray>
#include <QImage>

// Encodes an image as an 8-bit RGBA PNG whose rows carry no filter. The
// program decodes every picture at start-up, before its first probe: an
// unfiltered row costs the decoder nothing to restore, where Qt's own writer
// picks per-row filters that cost about a third of the decoding. The pixels
// are the same either way.
QByteArray encodePng(const QImage &image);
