#include "deferrediconengine.h"

#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// Icons read on first use must look exactly like icons read at once. The
// reference for each picture is a QIcon given the same images by addPixmap,
// which is the framework's own engine. The test runs at a device pixel ratio
// of two (see main), where a delegating engine could scale twice.
class tst_DeferredIconEngine : public QObject
{
    Q_OBJECT

private slots:
    void pictures_data();
    void pictures();
    void readOnFirstUse();
    void unreadableFileGivesNullIcon_data();
    void unreadableFileGivesNullIcon();
    void laterAdditions();
    void fileOnDiskReadAtOnce();
};

namespace {

QIcon reference(const QString &path)
{
    QIcon icon;
    QImageReader reader(path);
    for (int i = 0; i < qMax(1, reader.imageCount()); ++i) {
        if (i > 0)
            reader.jumpToImage(i);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

QString engineKey(const QIcon &icon)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << icon;
    QDataStream in(bytes);
    QString key;
    in >> key;
    return key;
}

QImage shown(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

void tst_DeferredIconEngine::pictures_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : {":/icons/res/search.png", ":/icons/res/stop.png", ":/icons/res/settings.png",
                             ":/icons/res/web.png", ":/icons/res/assign.png", ":/branding/res/Logo.ico"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void tst_DeferredIconEngine::pictures()
{
    QFETCH(QString, path);
    QCOMPARE(qApp->devicePixelRatio(), 2.0);

    // What the forms do: a file icon, default size, normal mode, off state.
    QIcon icon;
    icon.addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    QCOMPARE(engineKey(icon), QStringLiteral("DeferredIconEngine"));
    const QIcon expected = reference(path);
    QCOMPARE(engineKey(expected), QStringLiteral("QPixmapIconEngine"));

    QVERIFY(!icon.isNull());
    QCOMPARE(icon.availableSizes(), expected.availableSizes());
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
        for (int extent : {16, 24, 32, 100, 256, 600}) {
            const QSize size(extent, extent);
            const QByteArray where = QByteArray::number(extent) + " mode " + QByteArray::number(mode);
            QVERIFY2(icon.actualSize(size, mode) == expected.actualSize(size, mode), where.constData());
            for (qreal ratio : {1.0, 1.5, 2.0}) {
                const QPixmap got = icon.pixmap(size, ratio, mode);
                const QPixmap want = expected.pixmap(size, ratio, mode);
                QVERIFY2(got.size() == want.size(), where.constData());
                QVERIFY2(got.devicePixelRatio() == want.devicePixelRatio(), where.constData());
                QVERIFY2(shown(got) == shown(want), where.constData());
            }
        }
    }

    // Painted into a rectangle, as a style would.
    QImage painted(64, 64, QImage::Format_ARGB32);
    QImage wanted(64, 64, QImage::Format_ARGB32);
    painted.fill(Qt::transparent);
    wanted.fill(Qt::transparent);
    {
        QPainter p(&painted);
        icon.paint(&p, QRect(8, 4, 48, 40));
        QPainter q(&wanted);
        expected.paint(&q, QRect(8, 4, 48, 40));
    }
    QCOMPARE(painted, wanted);
}

void tst_DeferredIconEngine::readOnFirstUse()
{
    auto *engine = new DeferredIconEngine;
    engine->addFile(QStringLiteral(":/icons/res/search.png"), QSize(), QIcon::Normal, QIcon::Off);
    QCOMPARE(engine->pendingFiles(), 1);
    QIcon icon(engine);  // owns the engine
    QPushButton button;
    button.setIcon(icon);  // what the form does: nothing read yet
    QCOMPARE(engine->pendingFiles(), 1);

    // A copy made before the first use reads on its own and looks the same.
    QIcon copy = icon;
    copy.detach();
    QVERIFY(!button.icon().pixmap(32).isNull());
    QCOMPARE(engine->pendingFiles(), 0);
    QCOMPARE(shown(copy.pixmap(32)), shown(icon.pixmap(32)));

    // Once the event loop has run, the full-size picture goes again: what was
    // drawn is kept, anything else is read again, alike.
    const QIcon expected = reference(QStringLiteral(":/icons/res/search.png"));
    QTRY_COMPARE(engine->pendingFiles(), 1);
    QCOMPARE(shown(icon.pixmap(32)), shown(expected.pixmap(32)));
    QCOMPARE(engine->pendingFiles(), 1);
    QCOMPARE(shown(icon.pixmap(24)), shown(expected.pixmap(24)));
    QCOMPARE(shown(icon.pixmap(QSize(24, 24), QIcon::Disabled)), shown(expected.pixmap(QSize(24, 24), QIcon::Disabled)));
    QCOMPARE(icon.availableSizes(), expected.availableSizes());

    // Asking whether an icon is null reads it: only a decoded file can say.
    auto *other = new DeferredIconEngine;
    other->addFile(QStringLiteral(":/icons/res/web.png"), QSize(), QIcon::Normal, QIcon::Off);
    const QIcon asked(other);
    QVERIFY(!asked.isNull());
    QCOMPARE(other->pendingFiles(), 0);
}

void tst_DeferredIconEngine::unreadableFileGivesNullIcon_data()
{
    QTest::addColumn<QByteArray>("content");  // empty: no file at all
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a picture") << QByteArray("this is not a PNG file");
    QTest::newRow("PNG signature only") << QByteArray("\x89PNG\r\n\x1a\n", 8);
}

void tst_DeferredIconEngine::unreadableFileGivesNullIcon()
{
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    const QIcon icon(path);
    QCOMPARE(icon.isNull(), reference(path).availableSizes().isEmpty());
    QVERIFY(icon.availableSizes().isEmpty());
    QVERIFY(icon.pixmap(32).isNull());
}

void tst_DeferredIconEngine::laterAdditions()
{
    // A second file and a pixmap added to the same icon, before and after
    // its first use, all end up in it.
    QIcon icon(QStringLiteral(":/icons/res/stop.png"));
    icon.addFile(QStringLiteral(":/branding/res/Logo.ico"), QSize(48, 48), QIcon::Normal, QIcon::Off);
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(512, 512), QSize(48, 48)}));

    QPixmap red(20, 20);
    red.fill(Qt::red);
    icon.addPixmap(red, QIcon::Disabled);
    icon.addFile(QStringLiteral(":/icons/res/web.png"), QSize(), QIcon::Normal, QIcon::On);
    QCOMPARE(icon.availableSizes(QIcon::Disabled), (QList<QSize>{QSize(20, 20)}));
    QCOMPARE(icon.availableSizes(QIcon::Normal, QIcon::On), (QList<QSize>{QSize(512, 512)}));
    QCOMPARE(shown(icon.pixmap(QSize(20, 20), 1.0, QIcon::Disabled)).pixel(5, 5), QColor(Qt::red).rgb());
}

void tst_DeferredIconEngine::fileOnDiskReadAtOnce()
{
    // A file on disk may change or go; it is read when it is added, as the
    // framework's engine does.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stop.png"));
    QVERIFY(QFile::copy(QStringLiteral(":/icons/res/stop.png"), path));
    // The copy keeps the resource's read-only flag, which Windows refuses to delete.
    QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner));
    auto *engine = new DeferredIconEngine;
    engine->addFile(path, QSize(), QIcon::Normal, QIcon::Off);
    QCOMPARE(engine->pendingFiles(), 0);
    const QIcon icon(engine);
    QVERIFY(QFile::remove(path));
    QCOMPARE(icon.availableSizes(), (QList<QSize>{QSize(512, 512)}));
    QCOMPARE(shown(icon.pixmap(32)), shown(reference(QStringLiteral(":/icons/res/stop.png")).pixmap(32)));
}

int main(int argc, char **argv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_DeferredIconEngine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_deferrediconengine.moc"
