/*
 * Draws the icon in code instead of loading an image: two sheets and a band are painted on a 64 by
 * 64 grid that is scaled to each wanted pixel size. The finished QIcon is made once and then
 * shared by later calls.
 */
#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// One sheet of a recording: a page with a folded corner and data lines.
void PaintSheet(QPainter& p, const QRectF& page, const QColor& fill, const QColor& ink) {
  const qreal fold = page.width() * 0.28;
  QPainterPath outline;
  outline.moveTo(page.topLeft());
  outline.lineTo(page.right() - fold, page.top());
  outline.lineTo(page.right(), page.top() + fold);
  outline.lineTo(page.bottomRight());
  outline.lineTo(page.bottomLeft());
  outline.closeSubpath();
  p.setPen(QPen(ink, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(fill);
  p.drawPath(outline);
  p.drawLine(QPointF(page.right() - fold, page.top()), QPointF(page.right() - fold, page.top() + fold));
  p.drawLine(QPointF(page.right() - fold, page.top() + fold), QPointF(page.right(), page.top() + fold));
  p.setPen(QPen(ink, 2.0, Qt::SolidLine, Qt::RoundCap));
  // The first line lies 6 units under the fold. For a page from 6 to 50 with a fold of 8.4, the
  // lines fall at 20.4, 27.4, 34.4 and 41.4.
  for (qreal y = page.top() + fold + 6; y < page.bottom() - 5; y += 7)
    p.drawLine(QPointF(page.left() + 5, y), QPointF(page.right() - 5, y));
}

QPixmap PaintIcon(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid
  PaintSheet(p, QRectF(4, 6, 30, 44), QColor(0xdd, 0xe8, 0xf8), QColor(0x23, 0x4f, 0x8f));
  PaintSheet(p, QRectF(30, 14, 30, 44), QColor(0xde, 0xf2, 0xdb), QColor(0x2a, 0x6e, 0x2e));
  // The splice: a band across both sheets.
  p.setPen(QPen(QColor(0x9a, 0x4a, 0x00), 2.0));
  p.setBrush(QColor(0xf5, 0x9b, 0x1c));
  p.drawRoundedRect(QRectF(14, 26, 36, 12), 4, 4);
  p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(22, 32), QPointF(42, 32));
  return pixmap;
}

}  // namespace

QIcon SplicerIcon() {
  // A QPixmap needs the application object, so the icon is made on the first call and not at
  // program start.
  static const QIcon icon = [] {
    QIcon made;
    for (int size : {16, 24, 32, 48, 64}) made.addPixmap(PaintIcon(size));
    return made;
  }();
  return icon;
}
