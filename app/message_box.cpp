#include "app/message_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStyle>

namespace {

// The pieces of a line, each ending after a blank or a path separator.
QStringList Pieces(const QString& line) {
  QStringList pieces;
  QString piece;
  for (const QChar c : line) {
    piece += c;
    if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QLatin1Char('\\')) {
      pieces << piece;
      piece.clear();
    }
  }
  if (!piece.isEmpty()) pieces << piece;
  return pieces;
}

QString WithoutTrailingBlanks(QString text) {
  while (text.endsWith(QLatin1Char(' '))) text.chop(1);
  return text;
}

}  // namespace

FittedMessageBox::FittedMessageBox(Icon icon, const QString& title, const QString& text, const QString& more,
                                   StandardButtons buttons, QWidget* parent)
    : QMessageBox(icon, title, QString(), buttons, parent) {
  setTextFormat(Qt::PlainText);
  const QFontMetrics metrics(font());
  const int width = MaxLineWidth();
  const QStringList textLines = FitLines(text, metrics, width);
  m_bBroken = textLines.size() != text.split(QLatin1Char('\n')).size();
  setText(textLines.join(QLatin1Char('\n')));
  if (more.isEmpty()) return;

  const QStringList lines = more.split(QLatin1Char('\n'));
  QStringList shown;
  int taken = 0;
  for (const QString& line : lines) {
    const QStringList fitted = FitLines(line, metrics, width);
    if (shown.size() + fitted.size() > kMaxMoreLines) {
      // A first line longer than the room shows in part.
      if (taken == 0) shown = fitted.mid(0, kMaxMoreLines);
      break;
    }
    m_bBroken = m_bBroken || fitted.size() > 1 || fitted.front() != line;
    shown << fitted;
    ++taken;
  }
  if (taken < lines.size()) {
    const int rest = static_cast<int>(lines.size()) - taken;
    shown << QStringLiteral("(%1 more line%2 under Show Details)").arg(rest).arg(rest == 1 ? "" : "s");
    setDetailedText(more);
  }
  setInformativeText(shown.join(QLatin1Char('\n')));
}

QStringList FittedMessageBox::FitLines(const QString& text, const QFontMetrics& metrics, int width) {
  QStringList out;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (metrics.horizontalAdvance(line) <= width) {
      out << line;
      continue;
    }
    QString current;
    for (const QString& piece : Pieces(line)) {
      if (metrics.horizontalAdvance(current + piece) <= width) {
        current += piece;
        continue;
      }
      if (!current.isEmpty()) out << WithoutTrailingBlanks(current);
      current = metrics.horizontalAdvance(piece) <= width ? piece : metrics.elidedText(piece, Qt::ElideMiddle, width);
    }
    if (!current.isEmpty()) out << WithoutTrailingBlanks(current);
  }
  return out;
}

QScreen* FittedMessageBox::TargetScreen() const {
  const QWidget* owner = parentWidget() != nullptr ? parentWidget()->window() : this;
  QScreen* where = owner->screen();
  return where != nullptr ? where : QGuiApplication::primaryScreen();
}

int FittedMessageBox::MaxLineWidth() const {
  const QScreen* where = TargetScreen();
  const int screenWidth = where != nullptr ? where->availableGeometry().width() : 1024;
  // Beside the text: the icon, the margins and spacings of the box and its
  // window frame, with room to spare.
  const QStyle* look = style();
  const int beside = look->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this) +
                     4 * look->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr, this) +
                     4 * fontMetrics().averageCharWidth() + 32;
  return qMax(screenWidth - beside, 8 * fontMetrics().averageCharWidth());
}

void FittedMessageBox::showEvent(QShowEvent* event) {
  QMessageBox::showEvent(event);  // the toolkit's size first
  Fit();
}

void FittedMessageBox::resizeEvent(QResizeEvent* event) {
  QMessageBox::resizeEvent(event);
  // The toolkit sizes the box again on later events (Show Details, a font
  // change); every new size is fitted again.
  if (isVisible()) Fit();
}

void FittedMessageBox::Fit() {
  if (m_bFitting) return;
  m_bFitting = true;
  const QScreen* where = TargetScreen();
  const QRect screen = where != nullptr ? where->availableGeometry() : QRect(0, 0, 1024, 768);
  const QSize frame = frameGeometry().size() - size();  // the window frame, when there is one
  const int widest = screen.width() - frame.width();
  const int tallest = screen.height() - frame.height();

  layout()->activate();  // the labels' widths as the toolkit's size gives them
  int wanted = width();
  for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
    const QLabel* label = findChild<QLabel*>(QLatin1String(name));
    if (label == nullptr || label->text().isEmpty()) continue;
    const QFontMetrics metrics(label->font());
    int longest = 0;
    for (const QString& line : label->text().split(QLatin1Char('\n')))
      longest = qMax(longest, metrics.horizontalAdvance(line));
    // What the box needs beside the label stays; the label grows to the
    // line (and a little for rounding).
    wanted = qMax(wanted, width() - label->width() + longest + metrics.averageCharWidth());
  }
  if (m_bBroken) wanted = widest;  // lines were broken to the screen's width
  wanted = qMin(wanted, widest);
  int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wanted) : this->height();
  height = qMin(qMax(height, layout()->totalMinimumSize().height()), tallest);
  if (QSize(wanted, height) != size()) setFixedSize(wanted, height);

  // Wholly on the screen, frame included.
  const QRect outer(pos(), size() + frame);
  const int x = qBound(screen.left(), outer.left(), qMax(screen.left(), screen.right() - outer.width() + 1));
  const int y = qBound(screen.top(), outer.top(), qMax(screen.top(), screen.bottom() - outer.height() + 1));
  if (QPoint(x, y) != outer.topLeft()) move(x, y);
  m_bFitting = false;
}
