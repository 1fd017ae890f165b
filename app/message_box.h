// FittedMessageBox: the dialog's message boxes, made to fit the screen that
// shows their parent.
//
// The box is as wide as its longest line needs, up to the screen's width;
// a line wider than that is broken at blanks and path separators, and a
// piece that still does not fit (a long name) is shortened in the middle
// with "…". The lines given as "more" (what failed and where, the notices,
// the files concerned) go under the text as long as they take at most
// kMaxMoreLines lines there; otherwise the first of them do, with a line
// saying how many more there are, and all of them, as given, go into the
// details area (scrollable, behind "Show Details..."). Once shown, and
// whenever its size changes, the box is moved wholly onto the screen.
#ifndef SPLICER_APP_MESSAGE_BOX_H
#define SPLICER_APP_MESSAGE_BOX_H

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QFontMetrics;
class QScreen;

class FittedMessageBox : public QMessageBox {
 public:
  // Lines of "more" shown under the text at most.
  static constexpr int kMaxMoreLines = 8;

  // text: the message (plain text). more: lines separated by "\n", "" for
  // none. parent: the window whose screen the box must fit (nullptr: the
  // primary screen).
  FittedMessageBox(Icon icon, const QString& title, const QString& text, const QString& more,
                   StandardButtons buttons, QWidget* parent);

  // text broken into lines of at most width pixels in metrics: at blanks
  // and after "/" and "\"; pieces wider than width shortened in the middle.
  // A line that fits stays whole.
  static QStringList FitLines(const QString& text, const QFontMetrics& metrics, int width);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QScreen* TargetScreen() const;
  // The widest a text line may be: the screen's width less what the box
  // needs beside its text.
  int MaxLineWidth() const;
  void Fit();

  bool m_bFitting = false;
  bool m_bBroken = false;  // a line was broken: the box takes the screen's width
};

#endif  // SPLICER_APP_MESSAGE_BOX_H
