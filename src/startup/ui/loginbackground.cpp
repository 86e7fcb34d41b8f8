/*
 * Paints the login window's backdrop with QPainter on every repaint, keeping no state between
 * calls. Layers go from back to front: gradient, translucent wave, emblem, title. The gradient and
 * wave scale with the widget's size, while the emblem and title keep fixed vertical pixel
 * positions and only centre horizontally.
 */
#include "startup/ui/loginbackground.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vendrel {

namespace {

const QColor kDeepBlue(0x1f, 0x4e, 0x79);
const QColor kMidBlue(0x5b, 0x8d, 0xbe);
const QColor kPale(0xee, 0xf3, 0xf8);

// A television screen under three broadcast waves, centred on (cx, cy).
void drawEmblem(QPainter &p, QPointF c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(c, 58, 58);

    QPen line(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(line);
    p.setBrush(QColor(255, 255, 255, 60));
    const QRectF screen(c.x() - 30, c.y() - 6, 60, 40);
    p.drawRoundedRect(screen, 6, 6);
    p.drawLine(QPointF(c.x() - 12, screen.bottom() + 8), QPointF(c.x() + 12, screen.bottom() + 8));
    p.drawLine(QPointF(c.x(), screen.bottom()), QPointF(c.x(), screen.bottom() + 8));

    p.setBrush(Qt::NoBrush);
    // The waves share this centre, 10 pixels above c, with radii 9, 18 and 27.
    const QPointF source(c.x(), c.y() - 10);
    for (int i = 1; i <= 3; ++i) {
        const qreal r = 9.0 * i;
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so
        // each arc runs from 45 to 135 degrees and opens upwards.
        p.drawArc(QRectF(source.x() - r, source.y() - r, 2 * r, 2 * r), 45 * 16, 90 * 16);
    }
    p.setBrush(Qt::white);
    p.drawEllipse(source, 2.5, 2.5);
}

} // namespace

LoginBackground::LoginBackground(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loginBackground"));
}

void LoginBackground::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0.0, kDeepBlue);
    sky.setColorAt(0.45, kMidBlue);
    sky.setColorAt(0.62, kPale);
    sky.setColorAt(1.0, Qt::white);
    p.fillRect(rect(), sky);

    // A soft band where the input area begins.
    QPainterPath wave;
    wave.moveTo(0, height() * 0.58);
    // One control point lies above the end points and one below, which gives the edge its S shape.
    wave.cubicTo(width() * 0.3, height() * 0.50, width() * 0.7, height() * 0.66, width(), height() * 0.56);
    wave.lineTo(width(), height());
    wave.lineTo(0, height());
    wave.closeSubpath();
    p.fillPath(wave, QColor(255, 255, 255, 150));

    // With its centre at y = 70 and a radius of 58, the disc spans 12 to 128 and so clears the
    // title, which starts at 138.
    drawEmblem(p, QPointF(width() / 2.0, 70));

    QFont title = font();
    title.setPixelSize(22);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 138, width(), 32), Qt::AlignCenter, QStringLiteral("有线电视收费管理系统"));
}

} // namespace vendrel
