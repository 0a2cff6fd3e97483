#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QHash>
#include <QList>
#include <QPixmap>

#include <memory>
#include <optional>

// An icon engine for the program's own pictures (resource files) that reads
// them on first use instead of in QIcon::addFile; files on disk are read at
// once, as before. The window's form and main load five pictures, among
// them four of 512 x 512 pixels, before the first search can start; decoded
// at once they took longer than all the rest of start-up. Once read, the
// pictures go into an ordinary QIcon, which does all the drawing and scaling,
// so a deferred icon looks exactly like one read at once. The full-size
// pictures are let go again once the event loop runs: what was drawn is
// kept, and anything else is read again when asked for. Four pictures of
// 512 x 512 pixels kept for buttons of 16 were most of the window's memory
// beyond a bare one's.
class DeferredIconEngine : public QIconEngine
{
public:
    DeferredIconEngine() = default;

    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    bool isNull() override;

    QString key() const override;
    QIconEngine *clone() const override;

    // Files added but not read yet (for tests).
    qsizetype pendingFiles() const { return pending.size(); }

private:
    struct File
    {
        QString name;
        QSize size;
        QIcon::Mode mode;
        QIcon::State state;
    };

    const QIcon &icon();
    void readFile(const File &file);
    void changed();
    void releaseLater();
    void release();

    QList<File> pending;
    QIcon pictures;
    // The resource files, read again after a release; none is released
    // once a file on disk or a pixmap was added, which cannot be read again.
    QList<File> resources;
    bool rereadable = true;
    // What was asked of the pictures, kept across releases.
    QHash<quint64, QPixmap> drawn;
    QHash<int, QList<QSize>> sizes;
    std::optional<bool> null;
    // Lives as long as this engine, for the release queued to the event loop.
    std::shared_ptr<char> alive = std::make_shared<char>();
    bool releaseQueued = false;
};

// Makes QIcon use DeferredIconEngine for ".png" and ".ico" files.
class DeferredIconEnginePlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "deferredicons.json")

public:
    QIconEngine *create(const QString &fileName) override;
};
