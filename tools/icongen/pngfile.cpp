/*
 * Writes a PNG by hand: the pixels become RGBA rows, each behind a filter byte, the rows are
 * compressed as one stream, and putChunk wraps header, data and end marker. PNG numbers are stored
 * high byte first, which put32 takes care of.
 */
#include "pngfile.h"

#include <QtEndian>

#include <array>

namespace {

quint32 crc32(const QByteArray &data)
{
    // Built once, on the first call: each entry is the remainder of one byte after eight shifts,
    // so the loop below handles a byte per lookup.
    static const auto table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (char byte : data)
        c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

void putChunk(QByteArray &out, const char *type, const QByteArray &payload)
{
    // The length counts the payload alone, while the checksum also covers the four type bytes; an
    // empty IEND still gets one.
    put32(out, quint32(payload.size()));
    const QByteArray typed = QByteArray(type, 4) + payload;
    out.append(typed);
    put32(out, crc32(typed));
}

} // namespace

QByteArray encodePng(const QImage &source)
{
    // This format keeps bytes in R, G, B, A order on any host, so rows can be copied as they are.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const int w = image.width();
    const int h = image.height();

    QByteArray header;
    put32(header, quint32(w));
    put32(header, quint32(h));
    header.append(char(8));  // bits per channel
    header.append(char(6));  // RGBA
    header.append(3, '\0');  // deflate, adaptive filtering, no interlace

    QByteArray rows;
    rows.reserve(h * (1 + 4 * w));
    for (int y = 0; y < h; ++y) {
        rows.append('\0');  // filter type None
        rows.append(reinterpret_cast<const char *>(image.constScanLine(y)), 4 * w);
    }
    // qCompress puts the length in front of a plain zlib stream.
    const QByteArray data = qCompress(rows, 9).mid(4);

    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", data);
    putChunk(out, "IEND", QByteArray());
    return out;
}
