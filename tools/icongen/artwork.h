#pragma once

#include <QImage>

// Every picture is drawn on a 512-unit square and rendered at the requested
// pixel size, so small renderings are drawn, not downscaled.
namespace Artwork {

QImage search(int size);
QImage stop(int size);
QImage settings(int size);
QImage web(int size);
// Three rows, each with its own number: addresses given to several devices.
QImage assign(int size);
// The logo simplifies itself at small sizes so it stays legible at 16 px.
QImage logo(int size);

} // namespace Artwork
