#include "deferrediconengine.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPaintDevice>
#include <QTimer>

#include <utility>

void DeferredIconEngine::addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    // Checked at once, so a file that cannot be read leaves the icon null now.
    if (fileName.isEmpty() || !QImageReader(fileName).canRead())
        return;
    const File file{fileName, size, mode, state};
    // Only the program's own resources wait: they cannot change. A file on
    // disk is read now, as it is at this moment, relative to this folder.
    const bool resource = fileName.startsWith(u':');
    changed();
    if (resource)
        resources.append(file);
    else
        rereadable = false;
    if (!resource || (pending.isEmpty() && !pictures.isNull())) {
        icon();
        readFile(file);
    } else {
        pending.append(file);
    }
}

void DeferredIconEngine::addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state)
{
    changed();
    rereadable = false;
    icon();
    pictures.addPixmap(pixmap, mode, state);
}

void DeferredIconEngine::changed()
{
    drawn.clear();
    sizes.clear();
    null.reset();
}

void DeferredIconEngine::releaseLater()
{
    if (!rereadable || releaseQueued || !QCoreApplication::instance())
        return;
    releaseQueued = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [this, alive = std::weak_ptr<char>(alive)] {
        if (alive.lock())
            release();
    });
}

void DeferredIconEngine::release()
{
    releaseQueued = false;
    if (!rereadable)
        return;
    pictures = QIcon();
    pending = resources;
}

void DeferredIconEngine::readFile(const File &file)
{
    // Every picture in the file, or the one of the requested size, as the
    // framework's own engine takes them.
    QImageReader reader(file.name);
    QImage image;
    const int count = qMax(1, reader.imageCount());
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        if (!reader.read(&image))
            break;
        if (file.size.isValid() && image.size() != file.size)
            continue;
        pictures.addPixmap(QPixmap::fromImage(image), file.mode, file.state);
        if (file.size.isValid())
            break;
    }
}

const QIcon &DeferredIconEngine::icon()
{
    const QList<File> files = std::exchange(pending, {});
    for (const File &file : files)
        readFile(file);
    return pictures;
}

void DeferredIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const QPaintDevice *device = painter->device();
    const qreal dpr = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
    painter->drawPixmap(rect, pixmap(rect.size() * dpr, mode, state));
}

QPixmap DeferredIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    const quint64 key = quint64(quint16(size.width())) | quint64(quint16(size.height())) << 16
                        | quint64(mode) << 32 | quint64(state) << 40;
    const auto known = drawn.constFind(key);
    if (known != drawn.constEnd())
        return *known;
    // A ratio of one asks the pictures' engine for exactly this size in
    // device pixels; the caller applies its own ratio to the result.
    const QPixmap result = icon().pixmap(size, 1.0, mode, state);
    if (rereadable)
        drawn.insert(key, result);
    releaseLater();
    return result;
}

QSize DeferredIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    // QIcon::actualSize would apply the screen's ratio a second time; the
    // pixmap for the size has exactly the engine's actual size.
    return pixmap(size, mode, state).size();
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    const int key = int(mode) << 1 | int(state);
    const auto known = sizes.constFind(key);
    if (known != sizes.constEnd())
        return *known;
    const QList<QSize> result = icon().availableSizes(mode, state);
    sizes.insert(key, result);
    releaseLater();
    return result;
}

bool DeferredIconEngine::isNull()
{
    // Reads: a file whose header is fine may still fail to decode, and then
    // the icon is null, as it would have been. (Buttons never ask; window
    // icons do, and the logo is small.)
    if (!null) {
        null = icon().isNull();
        releaseLater();
    }
    return *null;
}

QString DeferredIconEngine::key() const
{
    return QStringLiteral("DeferredIconEngine");
}

QIconEngine *DeferredIconEngine::clone() const
{
    auto *copy = new DeferredIconEngine(*this);
    copy->alive = std::make_shared<char>();
    copy->releaseQueued = false;
    copy->releaseLater();
    return copy;
}

QIconEngine *DeferredIconEnginePlugin::create(const QString &)
{
    // QIcon calls addFile with the name next.
    return new DeferredIconEngine;
}
