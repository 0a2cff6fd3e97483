#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QIconEnginePlugin>
#include <QList>

// An icon engine for the program's own pictures (resource files) that reads
// them on first use instead of in QIcon::addFile; files on disk are read at
// once, as before. The window's form and main load five pictures, among
// them four of 512 x 512 pixels, before the first search can start; decoded
// at once they took longer than all the rest of start-up. Once read, the
// pictures go into an ordinary QIcon, which does all the drawing and scaling,
// so a deferred icon looks exactly like one read at once.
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

    QList<File> pending;
    QIcon pictures;
};

// Makes QIcon use DeferredIconEngine for ".png" and ".ico" files.
class DeferredIconEnginePlugin : public QIconEnginePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QIconEngineFactoryInterface_iid FILE "deferredicons.json")

public:
    QIconEngine *create(const QString &fileName) override;
};
