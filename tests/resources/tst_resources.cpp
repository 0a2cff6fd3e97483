/*
 * Decodes the logo and button pictures from the Qt resource paths, plus the logo PNG files in the
 * directory named by SKELVO_RES_DIR, and checks their sizes and pixels. The theme logos come from
 * disk through themedLogo() and the icon's images from the bundle through programIcon(); both meet
 * in drawnAlike(), which decides whether two pictures match. logoComparison() tests that decision
 * itself, giving it icon images altered in known ways by changed(). main() settles the platform
 * plugin first, then hands the slots to QTest.
 */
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
    void logoComparison_data();
    void logoComparison();
};

namespace {

QStringList filesUnder(const QString &root)
{
    // Holds full resource paths such as ":/icons/res/stop.png", in whatever order the iterator
    // yields them, so a caller has to sort before comparing. A root that does not exist gives an
    // empty list.
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

QImage themedLogo(int size)
{
    const QString path = qEnvironmentVariable("SKELVO_RES_DIR") + QStringLiteral("/logo-%1.png").arg(size);
    QImageReader file(path, "png");
    const QImage image = file.read();
    // Callers only test for a null image, so the path and the reader's reason have to be logged
    // here or they are lost.
    if (image.isNull())
        qWarning("%s: %s", qPrintable(path), qPrintable(file.errorString()));
    return image;
}

// The program icon's image of this size as the reader decodes it, or none.
QImage programIcon(int size)
{
    QImageReader reader(QStringLiteral(":/branding/res/Logo.ico"), "ico");
    for (int i = 0; i < reader.imageCount(); ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage image = reader.read();
        // Only the width is matched, which is enough for square images, and the first match wins.
        // An entry that fails to decode has width 0 and is passed over.
        if (image.width() == size)
            return image;
    }
    return QImage();
}

// Compared as they are painted, premultiplied: making premultiplied pixels
// straight rounds differently with different processor instructions (the
// icon's entries decode premultiplied), premultiplying does not.
bool drawnAlike(const QImage &a, const QImage &b)
{
    // QImage's == compares size and pixels, so both sides need the same format first. Straight
    // pixels with alpha 0 all become 0, so colour hidden under full transparency does not count.
    // Two null images would be equal, which is why callers rule them out beforehand.
    return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) == b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Premultiplied pixels made straight, each channel rounded to nearest: one
// of the roundings a processor's instructions may give.
QImage straightRoundedToNearest(const QImage &image)
{
    const QImage premultiplied = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage straight(premultiplied.size(), QImage::Format_ARGB32);
    for (int y = 0; y < premultiplied.height(); ++y) {
        const QRgb *in = reinterpret_cast<const QRgb *>(premultiplied.constScanLine(y));
        QRgb *out = reinterpret_cast<QRgb *>(straight.scanLine(y));
        for (int x = 0; x < premultiplied.width(); ++x) {
            const int alpha = qAlpha(in[x]);
            // Adding alpha / 2 before dividing rounds to nearest: value 50 at alpha 100 gives
            // (12750 + 50) / 100 = 128. Alpha 0 must skip the division, and the cap keeps a
            // channel larger than its alpha within a byte.
            const auto channel = [alpha](int value) { return alpha ? qMin(255, (value * 255 + alpha / 2) / alpha) : 0; };
            out[x] = qRgba(channel(qRed(in[x])), channel(qGreen(in[x])), channel(qBlue(in[x])), alpha);
        }
    }
    return straight;
}

// The first two must still compare as alike, the last three must not; logoComparison_data() pairs
// each with its expected answer.
enum class Change { None, StraightRoundedToNearest, OpaquePixelRedder, EdgePixelMoreOpaque, MovedOnePixel };

// The first pixel in reading order whose alpha passes the test.
QPoint firstPixel(const QImage &image, bool (*wanted)(int alpha))
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (wanted(qAlpha(image.pixel(x, y))))
                return QPoint(x, y);
        }
    }
    // changed() uses the returned point directly, so the images given to it need both an opaque
    // and a partly transparent pixel.
    return QPoint(-1, -1);
}

QImage changed(const QImage &image, Change change)
{
    // Edits are made on a straight-alpha copy, where one channel can move by one step without
    // touching the others. The caller's image stays as it was.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    switch (change) {
    case Change::None:
        return image;
    case Change::StraightRoundedToNearest:
        return straightRoundedToNearest(image);
    case Change::OpaquePixelRedder: {
        // At alpha 255 premultiplying leaves colours as they are, so a single step of red survives
        // the comparison. At low alpha it could round away: red 100 and 101 at alpha 10 both
        // become 4.
        const QPoint at = firstPixel(out, [](int alpha) { return alpha == 255; });
        const QRgb pixel = out.pixel(at);
        // A red of 255 goes down to 254 instead of overflowing, so the pixel differs either way.
        out.setPixel(at, qRgba(qRed(pixel) < 255 ? qRed(pixel) + 1 : 254, qGreen(pixel), qBlue(pixel), 255));
        return out;
    }
    case Change::EdgePixelMoreOpaque: {
        // Excluding 255 leaves room for the + 1. Alpha is not scaled by premultiplying, so this
        // one step stays visible to drawnAlike().
        const QPoint at = firstPixel(out, [](int alpha) { return alpha > 0 && alpha < 255; });
        const QRgb pixel = out.pixel(at);
        out.setPixel(at, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), qAlpha(pixel) + 1));
        return out;
    }
    case Change::MovedOnePixel: {
        // Shifts the drawing right: column 0 stays transparent and the last column is dropped.
        QImage moved(out.size(), QImage::Format_ARGB32);
        moved.fill(Qt::transparent);
        for (int y = 0; y < out.height(); ++y) {
            for (int x = 1; x < out.width(); ++x)
                moved.setPixel(x, y, out.pixel(x - 1, y));
        }
        return moved;
    }
    }
    return out;
}

} // namespace

// Lets QTest store a Change in a data column and fetch it again. The macro has to stand at global
// scope, outside the namespace above.
Q_DECLARE_METATYPE(Change)

void TestResources::bundleHoldsExactlyThePictures()
{
    QStringList found = filesUnder(QStringLiteral(":/icons")) + filesUnder(QStringLiteral(":/branding"));
    found.sort();
    QStringList expected = {
        QStringLiteral(":/icons/res/search.png"),
        QStringLiteral(":/icons/res/stop.png"),
        QStringLiteral(":/icons/res/settings.png"),
        QStringLiteral(":/icons/res/web.png"),
        QStringLiteral(":/icons/res/assign.png"),
        QStringLiteral(":/branding/res/Logo.ico"),
    };
    expected.sort();
    // Comparing whole sorted lists catches a picture too many as well as one missing.
    QCOMPARE(found, expected);
}

void TestResources::buttonPicture_data()
{
    QTest::addColumn<QString>("path");
    for (const char *name : { "search", "stop", "settings", "web", "assign" })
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
    // Of 512 x 512 = 262144 pixels, more than 52428 must be solid and more than 13107 fully clear.
    // Partly transparent edge pixels count for neither.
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
        // For an even width this is the pixel just before the middle, for example 127 in a 256 px
        // image.
        QCOMPARE(qAlpha(image.pixel(last / 2, last / 2)), 255);
        // A set, because an icon may hold the same size more than once.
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
    const QImage themed = themedLogo(size);
    QVERIFY(!themed.isNull());
    QCOMPARE(themed.size(), QSize(size, size));
    const QImage own = programIcon(size);
    QVERIFY2(!own.isNull(), "the program icon has no image of this size");
    QVERIFY(drawnAlike(themed, own));
}

void TestResources::logoComparison_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<Change>("change");
    QTest::addColumn<bool>("alike");
    for (int size : {48, 128}) {
        QTest::addRow("%d px unchanged", size) << size << Change::None << true;
        QTest::addRow("%d px made straight with other rounding", size) << size << Change::StraightRoundedToNearest << true;
        QTest::addRow("%d px one opaque pixel redder", size) << size << Change::OpaquePixelRedder << false;
        QTest::addRow("%d px one edge pixel more opaque", size) << size << Change::EdgePixelMoreOpaque << false;
        QTest::addRow("%d px moved one pixel", size) << size << Change::MovedOnePixel << false;
    }
}

// The comparison above holds however the processor rounds, and still tells
// a changed drawing apart.
void TestResources::logoComparison()
{
    QFETCH(int, size);
    QFETCH(Change, change);
    QFETCH(bool, alike);
    const QImage themed = themedLogo(size);
    const QImage own = programIcon(size);
    QVERIFY(!themed.isNull() && !own.isNull());
    // The icon's side is altered, never the theme file, so the "unchanged" row also fails if the
    // two drawings already differ.
    const QImage other = changed(own, change);
    if (change == Change::StraightRoundedToNearest) {
        // Otherwise the row would prove nothing: the rounding does differ.
        QVERIFY(other != own.convertToFormat(QImage::Format_ARGB32));
    }
    QCOMPARE(drawnAlike(themed, other), alike);
}

int main(int argc, char **argv)
{
    // Has to come before QGuiApplication, which loads the platform plugin while it is constructed.
    // A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestResources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
