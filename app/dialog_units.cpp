/*
 * Converts dialog units to pixels with two base sizes that the constructor measures from a font.
 * Rect and Size then only scale by them, through one rounding division.
 */
#include "app/dialog_units.h"

#include <QFontMetrics>

namespace {

// value * numerator / denominator, rounded to nearest (half away from zero).
int MulDiv(int value, int numerator, int denominator) {
  // The 64-bit product cannot overflow. Half the denominator is added away from zero: 7 * 6 / 4 is
  // 10.5 and gives 11, and -7 gives -11.
  const long long product = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

QFont DialogFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

DialogUnits::DialogUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters =
      metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // letters / 26 is twice the average width, so adding 1 before halving rounds it: 338 pixels give
  // 13, then 7.
  m_nBaseX = (letters / 26 + 1) / 2;
  m_nBaseY = metrics.height();
  if (m_nBaseX < 1) m_nBaseX = 1;
  if (m_nBaseY < 1) m_nBaseY = 1;
}

QRect DialogUnits::Rect(int x, int y, int width, int height) const {
  return QRect(MulDiv(x, m_nBaseX, 4), MulDiv(y, m_nBaseY, 8), MulDiv(width, m_nBaseX, 4),
               MulDiv(height, m_nBaseY, 8));
}

QSize DialogUnits::Size(int width, int height) const {
  return QSize(MulDiv(width, m_nBaseX, 4), MulDiv(height, m_nBaseY, 8));
}
