#include "lab.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "settings.h"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

// The window on a screen of two device pixels per point: the buttons draw
// their pictures from the full-size files at that density, not a small copy
// enlarged.
namespace {

// Channel values within this of each other count as the same colour.
constexpr int tolerance = 3;

int largestDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    if (x.size() != y.size())
        return 256;
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column) {
            const QRgb p = x.pixel(column, row);
            const QRgb q = y.pixel(column, row);
            // Colour matters only where the picture is not transparent.
            const int alpha = qAbs(qAlpha(p) - qAlpha(q));
            const int colour = qMin(qAlpha(p), qAlpha(q)) < 16
                                   ? 0
                                   : qMax(qMax(qAbs(qRed(p) - qRed(q)), qAbs(qGreen(p) - qGreen(q))), qAbs(qBlue(p) - qBlue(q)));
            largest = qMax(largest, qMax(alpha, colour));
        }
    }
    return largest;
}

// A button like the window's, showing `picture` as its icon.
QImage drawnLike(const QPushButton *original, const QPixmap &picture)
{
    QPushButton copy;
    copy.setIcon(QIcon(picture));
    copy.setIconSize(original->iconSize());
    copy.setEnabled(original->isEnabled());
    copy.setSizePolicy(original->sizePolicy());
    copy.resize(original->size());
    copy.show();
    return copy.grab().toImage();
}

} // namespace

class tst_WindowHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buttonPicturesStaySharp_data();
    void buttonPicturesStaySharp();
};

void tst_WindowHighDpi::initTestCase()
{
    SKELVO_REQUIRE_LAB();
    startProgramLog();
    Settings::instance()->clear();
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
}

void tst_WindowHighDpi::buttonPicturesStaySharp_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("picture");
    QTest::addRow("search") << "pushSearch" << ":/icons/res/search.png";
    QTest::addRow("stop") << "pushStop" << ":/icons/res/stop.png";
    QTest::addRow("settings") << "pushSetup" << ":/icons/res/settings.png";
}

void tst_WindowHighDpi::buttonPicturesStaySharp()
{
    QFETCH(QString, button);
    QFETCH(QString, picture);
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *b = window.findChild<QPushButton *>(button);
    QCOMPARE(b->devicePixelRatio(), 2.0);

    // What the button asks its icon for: twice the points in pixels, made
    // from the 512-pixel file in one step.
    const QSize points = b->iconSize();
    const QPixmap asked = b->icon().pixmap(points, b->devicePixelRatio());
    QCOMPARE(asked.size(), points * 2);
    QCOMPARE(asked.deviceIndependentSize().toSize(), points);
    const QImage file(picture);
    QCOMPARE(file.size(), QSize(512, 512));
    const QImage sharp = file.scaled(points * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QImage enlarged = file.scaled(points, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .scaled(points * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(largestDifference(asked.toImage(), sharp) <= tolerance,
             qPrintable(QString::number(largestDifference(asked.toImage(), sharp))));
    // The comparison tells the two apart.
    QVERIFY(largestDifference(enlarged, sharp) > 4 * tolerance);

    // And the button draws exactly that picture.
    const QImage drawn = b->grab().toImage();
    QCOMPARE(drawn.size(), b->size() * 2);
    QPixmap sharpPixmap = QPixmap::fromImage(sharp);
    sharpPixmap.setDevicePixelRatio(2.0);
    QPixmap enlargedPixmap = QPixmap::fromImage(enlarged);
    enlargedPixmap.setDevicePixelRatio(2.0);
    QVERIFY(largestDifference(drawn, drawnLike(b, sharpPixmap)) <= tolerance);
    QVERIFY(largestDifference(drawn, drawnLike(b, enlargedPixmap)) > tolerance);
}

int main(int argc, char **argv)
{
    // Before the application object: the whole program at twice the density.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_WindowHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowhighdpi.moc"
