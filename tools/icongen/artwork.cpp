/*
 * Draws the toolbar pictures and the logo with QPainter calls on a square of 512 units. Each
 * drawing function makes a Canvas, which scales those units to the requested pixels, paints its
 * shapes from back to front and returns finish(). Painter state carries over from one shape to the
 * next, so a pen, brush or clip has to be replaced or switched off before the next shape. polar(),
 * octagon() and fillRounded() supply geometry and soft corners; logo() also chooses its details by
 * output size.
 */
#include "artwork.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QtMath>

namespace {

// One palette for the set: mid-tone fills read on light and dark buttons
// alike, white details keep them legible when shrunk.
const QColor searchBlue(0x2f, 0x80, 0xed);
// Darker than the ring, so the handle of search() stands apart from it.
const QColor searchBlueDark(0x1d, 0x5f, 0xc4);
const QColor lensTint(0xd6, 0xe7, 0xfd);
const QColor stopRed(0xe5, 0x48, 0x4d);
const QColor gearSlate(0x74, 0x86, 0x9e);
const QColor globeTeal(0x13, 0x9e, 0x95);
const QColor brandBlue(0x1f, 0x4b, 0xa5);
const QColor brandAccent(0xff, 0xb0, 0x20);

// Pairs the image with the painter that draws on it. A canvas serves one picture: after finish()
// the painter has ended and draws nothing more.
class Canvas
{
public:
    explicit Canvas(int size)
        : image(size, size, QImage::Format_ARGB32_Premultiplied)
    {
        // QImage leaves new pixels uninitialised, so without this the background would be random.
        image.fill(Qt::transparent);
        painter.begin(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 512.0, size / 512.0);
        painter.setPen(Qt::NoPen);
    }

    QImage finish()
    {
        // Painting ends before the pixels are read. The result has straight alpha; the
        // premultiplied format is only for composing.
        painter.end();
        return image.convertToFormat(QImage::Format_ARGB32);
    }

    // Declared before the painter and so destroyed after it: a painter must not outlive the image
    // it paints on.
    QImage image;
    QPainter painter;
};

// The y axis points down, so angles grow clockwise on the screen: -90 is the top, 30 the lower
// right, 150 the lower left.
QPointF polar(QPointF centre, qreal radius, qreal degrees)
{
    const qreal a = qDegreesToRadians(degrees);
    return centre + QPointF(radius * qCos(a), radius * qSin(a));
}

// The apothem is the distance from the centre to a side. Corners lie farther out, at apothem / cos
// 22.5°: 212 gives about 229.5. Starting at 22.5° puts flat sides at the top, bottom, left and
// right.
QPolygonF octagon(QPointF centre, qreal apothem)
{
    const qreal radius = apothem / qCos(qDegreesToRadians(22.5));
    QPolygonF shape;
    for (int i = 0; i < 8; ++i)
        shape << polar(centre, radius, 22.5 + 45.0 * i);
    return shape;
}

// Fills a path grown by half of `round` with round joins: softens corners
// without computing fillets.
void fillRounded(QPainter &p, const QPainterPath &path, const QColor &colour, qreal round)
{
    p.setBrush(colour);
    p.setPen(QPen(colour, round, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
    // Later shapes expect no outline; the white square in stop() would otherwise get a red one.
    p.setPen(Qt::NoPen);
}

} // namespace

namespace Artwork {

QImage search(int size)
{
    Canvas c(size);
    QPainter &p = c.painter;
    const QPointF lens(208, 208);
    const qreal axis = 1.0 / qSqrt(2.0);
    // Walks d units from the lens centre towards the lower right; the factor 1/√2 keeps d a true
    // length on the diagonal.
    const auto along = [&](qreal d) { return lens + QPointF(d * axis, d * axis); };

    // Handle first, so the ring covers its end.
    p.setPen(QPen(searchBlueDark, 44, Qt::SolidLine, Qt::FlatCap));
    // The neck starts at 140, under the ring, which covers 111 to 165. The grip's round cap begins
    // at 214 - 42 = 172, so a sliver of neck stays visible.
    p.drawLine(along(140), along(220));
    p.setPen(QPen(searchBlueDark, 84, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(along(214), along(318));

    p.setPen(Qt::NoPen);
    p.setBrush(lensTint);
    // The glass reaches 120 and the ring starts at 111, so the overlap leaves no gap between them.
    p.drawEllipse(lens, 120, 120);

    p.setPen(QPen(Qt::white, 24, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt counts arcs in sixteenths of a degree, anticlockwise from three o'clock: this highlight
    // runs from 100° to 160°, at the upper left.
    p.drawArc(QRectF(lens - QPointF(74, 74), QSizeF(148, 148)), 100 * 16, 60 * 16);

    p.setPen(QPen(searchBlue, 54));
    p.drawEllipse(lens, 138, 138);
    return c.finish();
}

QImage stop(int size)
{
    Canvas c(size);
    QPainter &p = c.painter;
    QPainterPath sign;
    // With the 12 units that fillRounded() adds, the sign reaches 224 from the centre and keeps 32
    // units free at each side.
    sign.addPolygon(octagon(QPointF(256, 256), 212));
    sign.closeSubpath();
    fillRounded(p, sign, stopRed, 24);

    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(168, 168, 176, 176), 22, 22);
    return c.finish();
}

QImage settings(int size)
{
    Canvas c(size);
    QPainter &p = c.painter;
    const QPointF centre(256, 256);
    const int teeth = 8;
    const qreal round = 20;

    QPainterPath gear;
    gear.addEllipse(centre, 170, 170);
    for (int i = 0; i < teeth; ++i) {
        const qreal angle = 360.0 / teeth * i;
        const qreal a = qDegreesToRadians(angle);
        const QPointF radial(qCos(a), qSin(a));
        const QPointF side(-radial.y(), radial.x());
        // Tapered tooth: wider at its root.
        QPolygonF tooth;
        // The root at 140 lies inside the body's radius of 170, so tooth and body overlap and
        // unite into one outline.
        tooth << centre + radial * 140 + side * 46 << centre + radial * 216 + side * 30
              << centre + radial * 216 - side * 30 << centre + radial * 140 - side * 46;
        QPainterPath t;
        t.addPolygon(tooth);
        t.closeSubpath();
        // Uniting matters: overlapping subpaths would cancel out under the default odd-even fill,
        // and the stroke would trace their inner edges.
        gear = gear.united(t);
    }
    QPainterPath hole;
    // The stroke also grows into the hole by round / 2, so 92 is cut to leave 82.
    hole.addEllipse(centre, 82 + round / 2, 82 + round / 2);
    gear = gear.subtracted(hole);
    fillRounded(p, gear, gearSlate, round);
    return c.finish();
}

QImage web(int size)
{
    Canvas c(size);
    QPainter &p = c.painter;
    const QPointF centre(256, 256);
    const qreal r = 222;

    p.setBrush(globeTeal);
    p.drawEllipse(centre, r, r);

    // Few, heavy lines: a finer grid turns to mush at 16 px.
    QPainterPath clip;
    // Clipping at 188 keeps a teal rim 34 units wide, and lets the lines below run past the grid's
    // edge without exact end points.
    clip.addEllipse(centre, r - 34, r - 34);
    p.setClipPath(clip);
    p.setPen(QPen(Qt::white, 32, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0, 256), QPointF(512, 256));
    p.drawEllipse(centre, 92, r);
    const qreal parallel = 118;
    // Half the globe's width at that height, by Pythagoras: √(222² - 118²) is about 188.
    const qreal halfChord = qSqrt(r * r - parallel * parallel);
    p.drawLine(QPointF(256 - halfChord, 256 - parallel), QPointF(256 + halfChord, 256 - parallel));
    p.drawLine(QPointF(256 - halfChord, 256 + parallel), QPointF(256 + halfChord, 256 + parallel));
    p.setClipping(false);
    return c.finish();
}

QImage assign(int size)
{
    Canvas c(size);
    QPainter &p = c.painter;
    // Three rows with a tag each: heavy bars, which stay apart at 16 px.
    for (int row = 0; row < 3; ++row) {
        // Tops fall at 56, 204 and 352, and the last tag ends at 456, which leaves 56 units above
        // and below.
        const qreal top = 56 + row * 148;
        p.setBrush(searchBlue);
        p.drawRoundedRect(QRectF(40, top, 120, 104), 26, 26);
        p.setBrush(gearSlate);
        p.drawRoundedRect(QRectF(200, top + 20, 272, 64), 28, 28);
    }
    return c.finish();
}

QImage logo(int size)
{
    Canvas c(size);
    QPainter &p = c.painter;
    // Lengths multiplied by this are whole pixels: 32 units at size 16, 2 units at size 256.
    const qreal px = 512.0 / size; // one output pixel in drawing units
    const bool tiny = size <= 24;
    const bool small = size <= 48;

    // Tile edges on whole pixels, so small sizes have a crisp border.
    const qreal margin = qRound(size * 0.03) * px;
    // The margin is 0 at size 16, one pixel at 32 and eight pixels at 256.
    p.setBrush(brandBlue);
    p.drawRoundedRect(QRectF(margin, margin, 512 - 2 * margin, 512 - 2 * margin), 104, 104);

    // Below 32 px the hub sits on a pixel centre so its one-pixel spokes stay sharp.
    QPointF hub(256, 280);
    // At size 16 the hub moves to (272, 272), the middle of pixel 8 in both directions.
    if (size <= 32)
        hub = QPointF((qFloor(size / 2.0) + 0.5) * px, (qFloor(280 / px) + 0.5) * px);
    const qreal reach = tiny ? 160 : 150;
    QPointF nodes[] = { polar(hub, reach, -90), polar(hub, reach, 30), polar(hub, reach, 150) };
    // Snapping can shift a node by up to half a pixel: at size 16 the lower right one goes from
    // about (410.6, 352) to (400, 368).
    if (tiny) {
        for (QPointF &node : nodes)
            node = QPointF((qFloor(node.x() / px) + 0.5) * px, (qFloor(node.y() / px) + 0.5) * px);
    }

    if (!small) {
        // Radar sweep trailing the top node, and the scope ring.
        QConicalGradient sweep(hub, 90);
        // The gradient turns anticlockwise from the top, like the pie: 0.22 of a turn is 79°, so
        // the sweep has faded out just before the pie ends at 80°.
        sweep.setColorAt(0.0, QColor(255, 255, 255, 150));
        sweep.setColorAt(0.22, QColor(255, 255, 255, 0));
        sweep.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.setBrush(sweep);
        p.drawPie(QRectF(hub - QPointF(reach, reach), QSizeF(2 * reach, 2 * reach)), 90 * 16, 80 * 16);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 120), 12));
        p.drawEllipse(hub, reach, reach);
        p.drawEllipse(hub, reach / 2, reach / 2);
    } else if (!tiny) {
        p.setBrush(Qt::NoBrush);
        // Never thinner than one pixel: 16 units at size 32, but 12 at size 48, where a pixel is
        // only 10.7.
        p.setPen(QPen(QColor(255, 255, 255, 120), qMax<qreal>(12, px)));
        p.drawEllipse(hub, reach, reach);
    }

    p.setPen(QPen(Qt::white, qMax<qreal>(22, px), Qt::SolidLine, Qt::RoundCap));
    for (const QPointF &node : nodes)
        p.drawLine(hub, node);

    p.setPen(Qt::NoPen);
    // At tiny sizes the radii are set in pixels; 40 units would be a mere 1.25 pixels at size 16.
    const qreal hubRadius = tiny ? 1.6 * px : (size <= 32 ? 44 : 50);
    const qreal nodeRadius = tiny ? 1.7 * px : 40;
    p.setBrush(Qt::white);
    p.drawEllipse(hub, hubRadius, hubRadius);
    p.setBrush(brandAccent);
    for (const QPointF &node : nodes)
        p.drawEllipse(node, nodeRadius, nodeRadius);
    if (!small) {
        p.setBrush(brandBlue);
        p.drawEllipse(hub, hubRadius * 0.42, hubRadius * 0.42);
    }
    return c.finish();
}

} // namespace Artwork
