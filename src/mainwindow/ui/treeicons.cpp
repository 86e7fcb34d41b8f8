/*
 * Paints small pictures with QPainter on a transparent ground, with no image files to load.
 * treeImage chooses a shape and its colours by number, and treeIcon joins two such pictures in one
 * QIcon, so a view swaps them on selection without asking the model again.
 */
#include "mainwindow/ui/treeicons.h"

#include "subscribers/villagetree.h"

#include <QPainter>
#include <QPainterPath>

namespace vendrel {

namespace {

constexpr int kSize = 16;

void drawHouse(QPainter &p, const QColor &roof, const QColor &wall)
{
    QPainterPath roofShape;
    roofShape.moveTo(1, 8);
    roofShape.lineTo(8, 1);
    roofShape.lineTo(15, 8);
    roofShape.closeSubpath();
    p.setPen(QPen(roof.darker(140), 1));
    p.setBrush(roof);
    p.drawPath(roofShape);
    p.setBrush(wall);
    // The half-pixel offsets centre the one-pixel pen on whole pixels: this outline fills columns
    // 3 and 12 and rows 8 and 14, and stays sharp under antialiasing.
    p.drawRect(QRectF(3.5, 8.5, 9, 6));
    p.setBrush(roof.darker(120));
    p.drawRect(QRectF(7, 10.5, 2.5, 4));
}

void drawPerson(QPainter &p, const QColor &colour)
{
    p.setPen(QPen(colour.darker(150), 1));
    p.setBrush(colour);
    p.drawEllipse(QRectF(5, 1.5, 6, 6));
    QPainterPath body;
    body.moveTo(2, 15);
    body.cubicTo(2, 8.5, 14, 8.5, 14, 15);
    body.closeSubpath();
    p.drawPath(body);
}

} // namespace

QPixmap treeImage(int number)
{
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (number) {
    case treeimage::Village: drawHouse(p, QColor(176, 84, 48), QColor(236, 214, 160)); break;
    case treeimage::VillageSelected: drawHouse(p, QColor(40, 96, 200), QColor(255, 236, 150)); break;
    case treeimage::Subscriber: drawPerson(p, QColor(96, 150, 96)); break;
    case treeimage::SubscriberSelected: drawPerson(p, QColor(40, 110, 220)); break;
    // An unknown number gives a fully transparent picture, not a null one.
    default: break;
    }
    return pixmap;
}

QIcon treeIcon(int normal, int selected)
{
    QIcon icon(treeImage(normal));
    icon.addPixmap(treeImage(selected), QIcon::Selected);
    return icon;
}

} // namespace vendrel
