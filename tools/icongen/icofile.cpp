/*
 * Builds the icon in memory: a 6-byte header, one 16-byte directory entry per image, then the
 * image data in the same order. The images are encoded first because each entry records its data's
 * length and offset. Numbers go out low byte first through put16 and put32, whatever the host's
 * byte order.
 */
#include "icofile.h"

#include "pngfile.h"

#include <QBuffer>

namespace {

void put8(QByteArray &out, quint8 v) { out.append(char(v)); }

void put16(QByteArray &out, quint16 v)
{
    put8(out, quint8(v & 0xff));
    put8(out, quint8(v >> 8));
}

void put32(QByteArray &out, quint32 v)
{
    put16(out, quint16(v & 0xffff));
    put16(out, quint16(v >> 16));
}

QByteArray encodeDib(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width();
    const int h = image.height();
    // One bit per pixel, with rows padded to four bytes: 16 pixels take 4 bytes, 48 take 8.
    const int maskStride = ((w + 31) / 32) * 4;
    const quint32 pixelBytes = quint32(w * h * 4);
    const quint32 maskBytes = quint32(maskStride * h);

    QByteArray out;
    out.reserve(int(40 + pixelBytes + maskBytes));
    put32(out, 40);
    put32(out, quint32(w));
    put32(out, quint32(h * 2)); // colour rows plus mask rows
    put16(out, 1);
    put16(out, 32);
    put32(out, 0); // BI_RGB
    // The size covers colour and mask but not the 40-byte header: 1024 + 64 = 1088 for a 16-pixel
    // image.
    put32(out, pixelBytes + maskBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);

    // DIB rows run bottom-up.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            put8(out, quint8(qBlue(line[x])));
            put8(out, quint8(qGreen(line[x])));
            put8(out, quint8(qRed(line[x])));
            put8(out, quint8(qAlpha(line[x])));
        }
    }
    // Older readers ignore alpha and go by the mask: set = transparent.
    for (int y = h - 1; y >= 0; --y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        QByteArray row(maskStride, '\0');
        for (int x = 0; x < w; ++x) {
            // Only fully transparent pixels are masked. The leftmost pixel is the highest bit, so
            // x = 10 sets 0x20 in byte 1.
            if (qAlpha(line[x]) == 0)
                row[x / 8] = char(quint8(row[x / 8]) | (0x80 >> (x % 8)));
        }
        out.append(row);
    }
    return out;
}


} // namespace

QByteArray encodeIco(const QList<QImage> &images)
{
    QList<QByteArray> payloads;
    for (const QImage &image : images)
        payloads.append(image.width() >= 256 ? encodePng(image) : encodeDib(image));

    QByteArray out;
    put16(out, 0);
    put16(out, 1); // icon, not cursor
    put16(out, quint16(images.size()));

    // Offsets count from the start of the file: with seven images the first data begins at 6 + 112
    // = 118.
    quint32 offset = quint32(6 + 16 * images.size());
    for (int i = 0; i < images.size(); ++i) {
        const QImage &image = images.at(i);
        put8(out, quint8(image.width() >= 256 ? 0 : image.width())); // 0 means 256
        put8(out, quint8(image.height() >= 256 ? 0 : image.height()));
        put8(out, 0); // no palette
        put8(out, 0);
        put16(out, 1);
        put16(out, 32);
        put32(out, quint32(payloads.at(i).size()));
        put32(out, offset);
        offset += quint32(payloads.at(i).size());
    }
    for (const QByteArray &payload : payloads)
        out.append(payload);
    return out;
}
