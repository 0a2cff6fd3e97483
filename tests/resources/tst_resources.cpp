#include <QDirIterator>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>

class TestResources : public QObject
{
    Q_OBJECT

private slots:
    void bundleHoldsExactlyThePictures();
    void buttonPicture_data();
    void buttonPicture();
    void logoHoldsSeveralSizes();
    void themeLogoMatchesTheProgramIcon_data();
    void themeLogoMatchesTheProgramIcon();
};

namespace {

QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

} // namespace

void TestResources::bundleHoldsExactlyThePictures()
{
    QStringList found = filesUnder(QStringLiteral(":/icons")) + filesUnder(QStringLiteral(":/branding"));
    found.sort();
    QStringList expected = {
        QStringLiteral(":/icons/res/search.png"),
        QStringLiteral(":/icons/res/stop.png"),
        QStringLiteral(":/icons/res/settings.png"),
        QStringLiteral(":/icons/res/web.png"),
        QStringLiteral(":/branding/res/Logo.ico"),
    };
    expected.sort();
    QCOMPARE(found, expected);
}

void TestResources::buttonPicture_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : { "search", "stop", "settings", "web" })
        QTest::newRow(name) << QStringLiteral(":/icons/res/%1.png").arg(QLatin1String(name));
}

void TestResources::buttonPicture()
{
    QFETCH(QString, path);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), QSize(512, 512));
    QVERIFY(image.hasAlphaChannel());

    // A drawn picture: a see-through surround around a solid body.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    int transparent = 0;
    int opaque = 0;
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0)
                ++transparent;
            else if (alpha == 255)
                ++opaque;
        }
    }
    const int total = argb.width() * argb.height();
    QVERIFY2(opaque > total / 5, "too little is drawn");
    QVERIFY2(transparent > total / 20, "no transparent surround");
}

void TestResources::logoHoldsSeveralSizes()
{
    QImageReader reader(QStringLiteral(":/branding/res/Logo.ico"), "ico");
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QVERIFY(reader.imageCount() >= 3);

    QSet<int> sizes;
    for (int i = 0; i < reader.imageCount(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
        QCOMPARE(image.width(), image.height());
        QVERIFY(image.hasAlphaChannel());
        // Rounded tile: corners see-through, centre solid.
        const int last = image.width() - 1;
        QVERIFY(qAlpha(image.pixel(0, 0)) < 128);
        QCOMPARE(qAlpha(image.pixel(last / 2, last / 2)), 255);
        sizes.insert(image.width());
    }
    for (int wanted : { 16, 32, 256 })
        QVERIFY2(sizes.contains(wanted), qPrintable(QStringLiteral("no %1 px image").arg(wanted)));
}

void TestResources::themeLogoMatchesTheProgramIcon_data()
{
    QTest::addColumn<int>("size");
    for (int size : { 16, 24, 32, 48, 64, 128, 256 })
        QTest::addRow("%d px", size) << size;
}

// The desktop's icon theme gets the logo as single PNG files; they must show
// what the program's own icon shows at that size, not an older drawing.
void TestResources::themeLogoMatchesTheProgramIcon()
{
    QFETCH(int, size);
    const QString path = qEnvironmentVariable("SKELVO_RES_DIR") + QStringLiteral("/logo-%1.png").arg(size);
    QImageReader file(path, "png");
    QVERIFY2(file.canRead(), qPrintable(path + QStringLiteral(": ") + file.errorString()));
    const QImage themed = file.read().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(themed.size(), QSize(size, size));

    QImageReader reader(QStringLiteral(":/branding/res/Logo.ico"), "ico");
    QImage own;
    for (int i = 0; i < reader.imageCount() && own.isNull(); ++i) {
        QVERIFY(reader.jumpToImage(i));
        const QImage image = reader.read();
        if (image.width() == size)
            own = image.convertToFormat(QImage::Format_ARGB32);
    }
    QVERIFY2(!own.isNull(), "the program icon has no image of this size");
    QVERIFY(themed == own);
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
