// Dialog units: the layout of the dialogs is given in units of the dialog
// font, a quarter of its average character width across and an eighth of its
// height down, so that the windows keep their proportions with any font.
#ifndef SPLICER_APP_DIALOG_UNITS_H
#define SPLICER_APP_DIALOG_UNITS_H

#include <QFont>
#include <QRect>
#include <QSize>

// The font of every dialog: "MS Sans Serif" 8 points, or the sans-serif font
// the system puts in its place.
QFont DialogFont();

class DialogUnits {
 public:
  // Measures font: average width of the 52 Latin letters, rounded, and the
  // font's height, in pixels.
  explicit DialogUnits(const QFont& font);

  int BaseX() const { return m_nBaseX; }
  int BaseY() const { return m_nBaseY; }
  // x, y, width, height in dialog units to pixels, each rounded to nearest.
  QRect Rect(int x, int y, int width, int height) const;
  QSize Size(int width, int height) const;

 private:
  int m_nBaseX;  // pixels per 4 horizontal units
  int m_nBaseY;  // pixels per 8 vertical units
};

#endif  // SPLICER_APP_DIALOG_UNITS_H
