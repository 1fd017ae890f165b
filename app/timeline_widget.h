// TimelineWidget: the strip under the dialog's list that draws a
// TimelineModel - a line naming the earliest input's station and the whole
// span, then one bar per input along the time axis (in lanes where inputs
// overlap), the gaps longer than the maximum gap and the overlaps marked in
// red, hours (or days, or minutes) under the axis, and a grey box per input
// whose times cannot be read at the right end.
//
// A click on a bar or a box reports its list index; the selected entry's bar
// is drawn in the selection colour, the entries a refusal named with a red
// outline. Bars, marks and boxes show their times as tooltips.
#ifndef SPLICER_APP_TIMELINE_WIDGET_H
#define SPLICER_APP_TIMELINE_WIDGET_H

#include <QColor>
#include <QRect>
#include <QWidget>

#include <vector>

#include "app/timeline_model.h"

class TimelineWidget : public QWidget {
  Q_OBJECT

 public:
  explicit TimelineWidget(QWidget* parent = nullptr);

  // The listed inputs, in list order, and the maximum gap in seconds.
  void SetInputs(const std::vector<TimelineInput>& inputs, double maxGap);
  const TimelineModel& Model() const { return m_model; }
  // The selected list entry, -1 for none.
  void SetSelected(int index);
  int Selected() const { return m_nSelected; }
  // The entries a refusal named; empty for none.
  void SetHighlighted(const std::vector<int>& indices);
  const std::vector<int>& Highlighted() const { return m_highlighted; }

  // Where things are drawn, in widget coordinates; empty when not drawn.
  QRect BarRect(int index) const;
  QRect MarkRect(const TimelineModel::Mark& mark) const;
  QRect UnreadableRect(int index) const;
  // The line of text over the strip.
  QRect TextRect() const;
  // The list index drawn at point, -1 for none.
  int IndexAt(const QPoint& point) const;

  // The colours bars and marks are filled with.
  static QColor BarColor();
  static QColor GapColor();
  static QColor OverlapColor();
  static QColor UnreadableColor();
  static QColor HighlightColor();

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 signals:
  void entryClicked(int index);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Where the parts of the strip go, worked out once per size, font and
  // model (not for every bar drawn).
  struct Geometry {
    bool valid = false;
    QRect text;      // the line over the strip
    QRect band;      // where bars are drawn
    int lane = 0;    // height of one lane
    int lanes = 1;   // lanes drawn; those beyond the last share it
  };
  const Geometry& Layout() const;
  int ShownLanes() const;
  int LaneHeight() const;
  int X(double seconds) const;
  QRect BarRect(const TimelineModel::Bar& bar) const;
  QString Tooltip(const QPoint& point) const;

  TimelineModel m_model;
  std::vector<TimelineInput> m_inputs;
  int m_nSelected = -1;
  std::vector<int> m_highlighted;
  mutable Geometry m_geometry;
};

#endif  // SPLICER_APP_TIMELINE_WIDGET_H
