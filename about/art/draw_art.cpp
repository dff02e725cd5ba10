// Draws the Info window's picture and the program icon. Run once by the corvessa_art target; the
// PNGs it writes are committed, so a build needs neither this tool nor Qt's SVG module.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <cstdio>

namespace {

// A 1U cubesat seen from above one corner, with a solar wing on each side. size is the cube edge.
void drawCubesat(QPainter &painter, QPointF centre, qreal size)
{
    // h is half the cube edge. The top face is the rhombus top, right, middle, left, and the two
    // visible sides hang from left, middle and right by `down`, 0.9 of the edge. With size 26, h
    // is 13: top sits 13 above the centre, left and right sit 15.6 to each side and 5.2 above it,
    // and middle sits 2.6 below it.
    const qreal h = size / 2;
    const QPointF top(centre.x(), centre.y() - h);
    const QPointF left(centre.x() - h * 1.2, centre.y() - h * 0.4);
    const QPointF right(centre.x() + h * 1.2, centre.y() - h * 0.4);
    const QPointF middle(centre.x(), centre.y() + h * 0.2);
    const QPointF down(0, size * 0.9);

    const QColor wing(40, 70, 150);
    const QPen wingEdge(QColor(170, 180, 200), size / 24);
    painter.setPen(wingEdge);
    // The wings are drawn before the body, so the cube covers their inner ends. Side -1 starts at
    // the left corner and reaches left, +1 starts at the right corner and reaches right. Each
    // panel spans 1.3 edges outward, lies from 0.15 to 0.6 edges below its root, and slopes down
    // by 0.15 edges towards its tip.
    for (const int side : {-1, 1}) {
        const QPointF root = side < 0 ? left : right;
        const QPointF reach(side * size * 1.3, size * 0.15);
        QPolygonF panel{root + QPointF(0, size * 0.15), root + reach + QPointF(0, size * 0.15),
                        root + reach + QPointF(0, size * 0.6), root + QPointF(0, size * 0.6)};
        painter.setBrush(wing);
        painter.drawPolygon(panel);
        // Cell lines across the wing.
        for (int i = 1; i < 4; ++i) {
            // t takes the values 0.25, 0.5 and 0.75. Each line joins matching points on the
            // panel's top and bottom edges, which splits the wing into four cells.
            const qreal t = i / 4.0;
            painter.drawLine(panel[0] + (panel[1] - panel[0]) * t,
                             panel[3] + (panel[2] - panel[3]) * t);
        }
    }

    // The faces are painted last with one outline pen. The three greys shade them: lightest on
    // top, mid-tone on the left side, darkest on the right side.
    painter.setPen(QPen(QColor(60, 60, 70), size / 30));
    painter.setBrush(QColor(215, 215, 220));
    painter.drawPolygon(QPolygonF{top, right, middle, left});
    painter.setBrush(QColor(165, 165, 175));
    painter.drawPolygon(QPolygonF{left, middle, middle + down, left + down});
    painter.setBrush(QColor(120, 120, 135));
    painter.drawPolygon(QPolygonF{middle, right, right + down, middle + down});
    // Antenna whip.
    painter.setPen(QPen(QColor(230, 230, 230), size / 30));
    // The whip starts at the foot of the front edge (middle + down) and runs half an edge left and
    // 0.7 of an edge down.
    painter.drawLine(middle + down, middle + down + QPointF(-size * 0.5, size * 0.7));
}

// Dits and dahs along a line from `from` towards `to`: the beacon going out.
void drawMorse(QPainter &painter, QPointF from, QPointF to, const char *code, qreal unit,
               const QColor &colour)
{
    // A unit vector pointing from `from` towards `to`. Every mark and gap is then measured in
    // pixels along it.
    const QPointF direction = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    painter.setPen(QPen(colour, unit, Qt::SolidLine, Qt::RoundCap));
    QPointF at = from;
    for (const char *c = code; *c != '\0'; ++c) {
        const qreal length = *c == '-' ? 3 * unit : *c == '.' ? 0.01 : -1;
        if (length > 0)
            painter.drawLine(at, at + direction * length);
        // The position moves on by the mark's length (0 for a space), then by 2 units after a mark
        // or 3 after a space. The caps stick out half a unit at each end, so marks show a 1-unit
        // gap. With unit 3, "-." puts the dah from 0 to 9 and the dot at 15.
        at += direction * (std::max<qreal>(length, 0) + (*c == ' ' ? 3 : 2) * unit);
    }
}

QImage drawPicture()
{
    // 300 x 172 is the size of the Info window's picture label, so the image is shown without
    // scaling.
    QImage image(300, 172, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, 172);
    sky.setColorAt(0, QColor(5, 8, 30));
    sky.setColorAt(1, QColor(20, 40, 90));
    painter.fillRect(image.rect(), sky);

    // The fixed seed makes every run write the same star field. Stars land only in the top 120
    // rows, above the Earth. Each gets a grey of 150 to 254 with full blue, and a pen 0.6 to 1.8
    // px wide.
    QRandomGenerator stars(1706);
    for (int i = 0; i < 90; ++i) {
        const int grey = 150 + stars.bounded(105);
        painter.setPen(QPen(QColor(grey, grey, 255), 0.6 + stars.bounded(1.2)));
        painter.drawPoint(QPointF(stars.bounded(300.0), stars.bounded(120.0)));
    }

    // The Earth's limb with its thin blue atmosphere.
    const QPointF earth(120, 560);
    // The Earth's centre lies far below the image, so only the top of its 420 px disc shows, from
    // y 140 down. The glow disc reaches 440 px, to y 120. It is opaque-ish up to 0.9 of its
    // radius, then fades out, and the ground disc then covers all of it but a thin band above the
    // limb.
    QRadialGradient glow(earth, 440);
    glow.setColorAt(0.90, QColor(90, 170, 255, 200));
    glow.setColorAt(1.0, QColor(90, 170, 255, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(glow);
    painter.drawEllipse(earth, 440, 440);
    // The ground gradient is centred left of the Earth's centre, so the limb is lighter on the
    // left and darker towards the right.
    QRadialGradient ground(QPointF(60, 160), 300);
    ground.setColorAt(0, QColor(40, 110, 170));
    ground.setColorAt(0.5, QColor(20, 70, 130));
    ground.setColorAt(1, QColor(10, 30, 70));
    painter.setBrush(ground);
    painter.drawEllipse(earth, 420, 420);
    // A few clouds.
    painter.setBrush(QColor(235, 240, 250, 120));
    // Flat, half-transparent ellipses lying on the limb, between y 150 and 166.
    painter.drawEllipse(QPointF(40, 158), 26, 5);
    painter.drawEllipse(QPointF(150, 150), 34, 4);
    painter.drawEllipse(QPointF(240, 166), 30, 5);

    // Starts at the foot of the satellite's front edge (215, 50 + 2.6 + 23.4 = 76) and runs
    // down-left towards the Earth. The satellite is drawn afterwards, so it covers the line's
    // start.
    drawMorse(painter, QPointF(205, 78), QPointF(120, 160), "-.-. --.-", 3.0, QColor(255, 190, 60));
    drawCubesat(painter, QPointF(215, 50), 26);
    return image;
}

QImage drawIcon()
{
    // The format has alpha and the image is cleared to transparent, so the corners outside the
    // rounded square stay see-through.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QLinearGradient back(0, 0, 0, 64);
    back.setColorAt(0, QColor(10, 20, 60));
    back.setColorAt(1, QColor(30, 70, 140));
    painter.setPen(QPen(QColor(200, 210, 230), 2));
    painter.setBrush(back);
    // The square is inset by 2 px, so the 2 px border stays inside the 64 px image.
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    drawCubesat(painter, QPointF(32, 24), 13);
    // "C" in Morse under the satellite.
    drawMorse(painter, QPointF(11, 50), QPointF(60, 50), "-.-.", 3.5, QColor(255, 190, 60));
    return image;
}

} // namespace

int main(int argc, char **argv)
{
    // The application object exists for the whole run, before any painting.
    QGuiApplication app(argc, argv);
    // Pictures are written into the folder given as the first argument, or into the current
    // directory when there is none.
    const QDir folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath());
    // && stops at the first failed save, so the icon is neither drawn nor written when the picture
    // fails. Either failure exits with status 1.
    const bool ok = drawPicture().save(folder.filePath(QStringLiteral("info_picture.png"))) &&
                    drawIcon().save(folder.filePath(QStringLiteral("corvessa_icon.png")));
    if (!ok)
        std::fprintf(stderr, "cannot write the pictures into %s\n", qPrintable(folder.path()));
    return ok ? 0 : 1;
}
