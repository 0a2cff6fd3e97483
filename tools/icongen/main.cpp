// icongen <output-folder>: draws the program's pictures and the logo icon.

#include "artwork.h"
#include "icofile.h"
#include "pngfile.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QSet>
#include <QTextStream>

namespace {

// One stream for the whole run; the messages end in Qt::endl, which flushes them at once.
QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

// Checks the encoded bytes before the file is opened, so a picture that fails to decode never
// reaches the disk. Both sides are converted to one format because QImage also compares formats.
bool writePng(const QDir &dir, const QString &name, const QImage &image)
{
    const QString path = dir.filePath(name);
    const QByteArray png = encodePng(image);
    // Read back as the program will: same size, same pixels.
    if (QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32)
        != image.convertToFormat(QImage::Format_ARGB32)) {
        err() << "icongen: " << name << " does not read back as drawn" << Qt::endl;
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an earlier picture as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit()) {
        err() << "icongen: cannot write " << path << Qt::endl;
        return false;
    }
    return true;
}

// Reads the icon back the way the program will, so a broken container
// never reaches res/.
bool readsBack(const QByteArray &ico, const QList<int> &sizes)
{
    // The reader works on this buffer, so it has to stay open and alive until the last image is
    // read.
    QBuffer buffer;
    buffer.setData(ico);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    QSet<int> seen;
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            return false;
        const QImage image = reader.read();
        if (image.isNull() || image.width() != image.height())
            return false;
        seen.insert(image.width());
    }
    // Every wanted size must occur, and the count must match too. As the sizes are distinct, the
    // two tests together rule out missing, extra and repeated images.
    for (int size : sizes) {
        if (!seen.contains(size))
            return false;
    }
    return reader.imageCount() == sizes.size();
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before QGuiApplication, which loads the platform plugin in its constructor.
    // Offscreen needs no display; a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QStringList args = app.arguments();
    // Wrong usage returns 2, a failure while working returns 1.
    if (args.size() != 2) {
        err() << "usage: icongen <output-folder>" << Qt::endl;
        return 2;
    }
    QDir dir(args.at(1));
    if (!dir.mkpath(QStringLiteral("."))) {
        err() << "icongen: cannot create " << args.at(1) << Qt::endl;
        return 1;
    }

    const int full = 512;
    // The chain stops at the first failure, so the pictures after it are not written.
    bool ok = writePng(dir, QStringLiteral("search.png"), Artwork::search(full))
            && writePng(dir, QStringLiteral("stop.png"), Artwork::stop(full))
            && writePng(dir, QStringLiteral("settings.png"), Artwork::settings(full))
            && writePng(dir, QStringLiteral("web.png"), Artwork::web(full))
            && writePng(dir, QStringLiteral("assign.png"), Artwork::assign(full));
    if (!ok)
        return 1;

    // images is filled in this order; the loop at the end pairs both lists by index to name the
    // logo files.
    const QList<int> sizes = { 16, 24, 32, 48, 64, 128, 256 };
    QList<QImage> images;
    for (int size : sizes)
        images.append(Artwork::logo(size));
    const QByteArray ico = encodeIco(images);
    // Checked while the icon is still only in memory, so a faulty one does not replace an existing
    // Logo.ico.
    if (!readsBack(ico, sizes)) {
        err() << "icongen: Qt cannot read the icon back" << Qt::endl;
        return 1;
    }
    QSaveFile file(dir.filePath(QStringLiteral("Logo.ico")));
    if (!file.open(QIODevice::WriteOnly) || file.write(ico) != ico.size() || !file.commit()) {
        err() << "icongen: cannot write " << file.fileName() << Qt::endl;
        return 1;
    }

    // The same drawings for the desktop's icon theme, one file per size.
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        if (!writePng(dir, QStringLiteral("logo-%1.png").arg(sizes.at(i)), images.at(i)))
            return 1;
    }
    return 0;
}
