/*
 * Draws the timeline and answers which listed input lies under a point. SetInputs stores the
 * inputs, rebuilds the model from them and marks the cached geometry stale; Layout works it out
 * again on the next use. Painting, hit tests and tooltips take their rectangles from the same
 * functions, so what is drawn and what reacts to the mouse agree. Marks and bars refer to inputs
 * by list index, which is why m_inputs and m_model must be replaced together.
 */
#include "app/timeline_widget.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

const int kMargin = 4;
// Caps the height of the strip however many inputs overlap.
const int kMaxLanes = 4;

// Accepts both kinds of slash; a path without one is returned whole.
QString NameOf(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Calendar date of a Modified Julian Day (proleptic Gregorian).
void DateOfMjd(long long mjd, int* year, int* month, int* day) {
  // Counting years from March puts the leap day at the end of the year, so month lengths do not
  // depend on it.
  long long z = mjd + 678881;  // days since 0000-03-01
  // 146097 days make 400 years. The shift for negative z makes the division round down, which
  // keeps doe within 0 to 146096.
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  // Takes out the leap days passed so far, so that dividing by 365 gives the year within the era,
  // 0 to 399.
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Five months from March on hold 153 days. MJD 51544 has yoe 399 and doy 306, so mp is 10:
  // January 1, and the year moves on from 1999 to 2000.
  const long long mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = static_cast<int>(yoe + era * 400 + (*month <= 2 ? 1 : 0));
}

// The label of a tick at seconds for ticks step seconds apart.
QString TickLabel(double seconds, double step) {
  // Seconds count from the start of MJD 0, so whole days are Julian day numbers of that kind.
  const long long whole = std::llround(std::floor(seconds));
  // Rounds down before zero too: -1 gives day -1 and second 86399, that is 23:59:59.
  const long long mjd = whole >= 0 ? whole / 86400 : (whole - 86399) / 86400;
  const long long ofDay = whole - mjd * 86400;
  // Ticks a day or more apart fall at midnight, so a time of day would tell nothing; month and day
  // are shown.
  if (step >= 86400) {
    int year, month, day;
    DateOfMjd(mjd, &year, &month, &day);
    return QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
  }
  const QString hm = QStringLiteral("%1:%2")
                         .arg(ofDay / 3600, 2, 10, QLatin1Char('0'))
                         .arg(ofDay / 60 % 60, 2, 10, QLatin1Char('0'));
  return step >= 60 ? hm : hm + QStringLiteral(":%1").arg(ofDay % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

TimelineWidget::TimelineWidget(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("timeline"));
  // The height follows from the font and the lanes, so a layout may stretch only the width.
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel is painted
}

QColor TimelineWidget::BarColor() { return QColor(70, 120, 180); }
QColor TimelineWidget::GapColor() { return QColor(250, 200, 200); }
// Partly transparent, because overlaps are painted over the bars and these must still show.
QColor TimelineWidget::OverlapColor() { return QColor(220, 0, 0, 150); }
QColor TimelineWidget::UnreadableColor() { return QColor(160, 160, 160); }
QColor TimelineWidget::HighlightColor() { return QColor(230, 120, 0); }

void TimelineWidget::SetInputs(const std::vector<TimelineInput>& inputs, double maxGap) {
  // Taken before the model changes, to tell below whether the height has to change.
  const int lanes = ShownLanes();
  m_inputs = inputs;
  m_model.Set(inputs, maxGap);
  m_geometry.valid = false;
  // A shorter list may no longer hold the selected entry.
  if (m_nSelected >= m_model.Count()) m_nSelected = -1;
  // Asks the parent layout for a new height only when the number of drawn lanes differs.
  if (ShownLanes() != lanes) updateGeometry();
  update();
}

void TimelineWidget::SetSelected(int index) {
  if (index == m_nSelected) return;
  m_nSelected = index;
  update();
}

void TimelineWidget::SetHighlighted(const std::vector<int>& indices) {
  if (indices == m_highlighted) return;
  m_highlighted = indices;
  update();
}

void TimelineWidget::resizeEvent(QResizeEvent* event) {
  // The band and the text line depend on the width.
  m_geometry.valid = false;
  QWidget::resizeEvent(event);
}

// Fills the cache on first use, from const methods too, as m_geometry is mutable. Whatever alters
// size, font or model must clear valid, or old rectangles stay in use.
const TimelineWidget::Geometry& TimelineWidget::Layout() const {
  if (m_geometry.valid) return m_geometry;
  Geometry& g = m_geometry;
  const QFontMetrics metrics = fontMetrics();
  // One lane is kept even without bars, so an empty strip still has a band.
  g.lanes = qBound(1, m_model.Lanes(), kMaxLanes);
  g.lane = qMax(10, metrics.height());
  g.text = QRect(kMargin, kMargin, width() - 2 * kMargin, metrics.height());
  // QRect::bottom() is the last row inside the rectangle, hence the 1.
  const int top = g.text.bottom() + 1 + kMargin;
  const int boxes = static_cast<int>(m_model.Unreadable().size());
  // Three pixels less than a lane, the same height as a bar.
  const int box = g.lane - 3;
  // The boxes of unreadable inputs take the right end, up to a third.
  const int right = boxes == 0 ? 0 : qMin(width() / 3, boxes * (box + 3) + 2 * kMargin);
  // With lanes of 16 pixels, two boxes reserve 2 * 16 + 8 = 40. The band keeps at least one pixel,
  // however narrow the widget.
  g.band = QRect(kMargin, top, qMax(1, width() - 2 * kMargin - right), g.lanes * g.lane);
  g.valid = true;
  return g;
}

int TimelineWidget::ShownLanes() const { return qBound(1, m_model.Lanes(), kMaxLanes); }

int TimelineWidget::LaneHeight() const { return Layout().lane; }

QRect TimelineWidget::TextRect() const { return Layout().text; }

int TimelineWidget::X(double seconds) const {
  const QRect& band = Layout().band;
  const double span = m_model.End() - m_model.Start();
  // With no span, as for a single instant, everything sits at the left edge and nothing is divided
  // by zero.
  if (!(span > 0.0)) return band.left();
  const double at = (seconds - m_model.Start()) / span;
  // The factor is width - 1 so that the end falls on the band's last pixel: left 4 and width 101
  // put the middle at 54 and the end at 104.
  return band.left() + static_cast<int>(std::lround(at * (band.width() - 1)));
}

QRect TimelineWidget::BarRect(int index) const {
  const TimelineModel::Bar* bar = m_model.BarOf(index);
  return bar == nullptr ? QRect() : BarRect(*bar);
}

QRect TimelineWidget::BarRect(const TimelineModel::Bar& bar) const {
  const Geometry& g = Layout();
  // Lanes past the last drawn one are folded into it: with four drawn, lane 6 becomes 3.
  const int lane = qMin(bar.lane, g.lanes - 1);
  const int left = X(bar.start);
  // A very short recording still gets two pixels, or it would vanish on a long axis.
  const int width = qMax(2, X(bar.end) - left);
  // Leaves one pixel free above the bar and two below, which separates the lanes.
  return QRect(left, g.band.top() + lane * g.lane + 1, width, g.lane - 3);
}

// Spans the full height of the band, since the two inputs may lie in different lanes. A mark from
// 10 to 11 is widened to 8 to 12.
QRect TimelineWidget::MarkRect(const TimelineModel::Mark& mark) const {
  const QRect& band = Layout().band;
  int left = X(mark.from), right = X(mark.to);
  if (right - left < 4) {  // too narrow to see: widened around its middle
    const int middle = (left + right) / 2;
    left = middle - 2;
    right = middle + 2;
  }
  return QRect(left, band.top(), right - left, band.height());
}

QRect TimelineWidget::UnreadableRect(int index) const {
  const std::vector<int>& unreadable = m_model.Unreadable();
  for (size_t k = 0; k < unreadable.size(); ++k) {
    if (unreadable[k] != index) continue;
    const int box = LaneHeight() - 3;
    const QRect& band = Layout().band;
    // The place in the unreadable list, not the list index, decides the slot to the right of the
    // band.
    const QRect rect(band.right() + 1 + kMargin + static_cast<int>(k) * (box + 3), band.top() + 1, box, box);
    // Layout caps the room for boxes, so later ones may not fit; those get an empty rectangle,
    // which is neither painted nor hit.
    return rect.right() < width() ? rect : QRect();
  }
  return QRect();
}

int TimelineWidget::IndexAt(const QPoint& point) const {
  for (int index : m_model.Unreadable()) {
    if (UnreadableRect(index).contains(point)) return index;
  }
  const std::vector<TimelineModel::Bar>& bars = m_model.Bars();
  for (auto it = bars.rbegin(); it != bars.rend(); ++it) {  // the last drawn is on top
    // Two extra pixels on each side make the narrowest bars easier to hit.
    if (BarRect(*it).adjusted(-2, 0, 2, 0).contains(point)) return it->index;
  }
  return -1;
}

// Adds up the rows from top to bottom: text line, lanes, three pixels for the ticks and their
// labels, with margins. It must stay in step with Layout and paintEvent; a font height of 16 and
// one lane give 63.
QSize TimelineWidget::minimumSizeHint() const {
  const int height = kMargin + fontMetrics().height() + kMargin + ShownLanes() * LaneHeight() + 3 +
                     fontMetrics().height() + kMargin;
  return QSize(120, height);
}

QSize TimelineWidget::sizeHint() const { return QSize(400, minimumSizeHint().height()); }

// Entries come before marks, so a mark is described only where no bar or box lies under the point.
QString TimelineWidget::Tooltip(const QPoint& point) const {
  const int index = IndexAt(point);
  if (index >= 0 && index < static_cast<int>(m_inputs.size())) {
    const TimelineInput& input = m_inputs[static_cast<size_t>(index)];
    const QString path = QString::fromStdString(input.path);
    // An index found here belongs to a bar or to an unreadable box, never to a pending input.
    if (!input.times.known)
      return path + QStringLiteral("\nTimes cannot be read: ") + QString::fromStdString(input.times.problem);
    return path + QLatin1Char('\n') + QString::fromStdString(input.times.firstText) + QStringLiteral(" to ") +
           QString::fromStdString(input.times.lastText);
  }
  const auto describe = [this](const TimelineModel::Mark& mark, const char* what) {
    return QStringLiteral("%1 of %2 between %3 and %4")
        .arg(QLatin1String(what), QString::fromStdString(TimelineModel::FormatSpan(mark.to - mark.from)),
             NameOf(m_inputs[static_cast<size_t>(mark.earlier)].path),
             NameOf(m_inputs[static_cast<size_t>(mark.later)].path));
  };
  for (const TimelineModel::Mark& mark : m_model.Overlaps()) {
    if (MarkRect(mark).contains(point)) return describe(mark, "Overlap");
  }
  for (const TimelineModel::Mark& mark : m_model.Gaps()) {
    if (MarkRect(mark).contains(point)) return describe(mark, "Gap");
  }
  return QString();
}

bool TimelineWidget::event(QEvent* event) {
  // Row heights come from the font; the event still goes on to QWidget below.
  if (event->type() == QEvent::FontChange) m_geometry.valid = false;
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = Tooltip(help->pos());
    // Hides a tooltip left from an earlier position when nothing lies under the pointer.
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

void TimelineWidget::mousePressEvent(QMouseEvent* event) {
  const int index = IndexAt(event->position().toPoint());
  // Only reports the click; the selection changes through SetSelected.
  if (event->button() == Qt::LeftButton && index >= 0) emit entryClicked(index);
  QWidget::mousePressEvent(event);
}

void TimelineWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& colours = palette();
  const QFontMetrics metrics = fontMetrics();
  // Covers the whole widget first, as WA_OpaquePaintEvent means Qt does not clear the background.
  painter.fillRect(rect(), colours.color(QPalette::Base));
  painter.setPen(colours.color(QPalette::Mid));
  // An outline one pixel wide reaches one pixel past the rectangle's right and bottom, so it is
  // shrunk to stay inside.
  painter.drawRect(rect().adjusted(0, 0, -1, -1));

  // The line over the strip.
  const QRect text = TextRect();
  const QString notice = QString::fromStdString(m_model.NoticeText());
  // Times still being read are no trouble, so a notice about them alone keeps the normal text
  // colour.
  const bool trouble = !m_model.Gaps().empty() || !m_model.Overlaps().empty() || !m_model.Unreadable().empty();
  QString span = QString::fromStdString(m_model.SpanText());
  if (span.isEmpty() && m_model.Count() == 0) span = QStringLiteral("When each listed file was recorded shows here.");
  // The notice takes what the span leaves, and at least half when both do
  // not fit.
  const int room = qMax(text.width() - metrics.horizontalAdvance(span) - 2 * kMargin, text.width() / 2);
  // (A pixel to spare: the advance is rounded, the text's width is not.)
  const int noticeWidth = notice.isEmpty() ? 0 : qMin(metrics.horizontalAdvance(notice) + 2, room);
  // Also the placeholder colour while inputs are listed but none has known times.
  painter.setPen(colours.color(m_model.Empty() ? QPalette::PlaceholderText : QPalette::Text));
  painter.drawText(QRect(text.left(), text.top(), text.width() - noticeWidth - kMargin, text.height()),
                   Qt::AlignLeft | Qt::AlignVCenter,
                   metrics.elidedText(span, Qt::ElideRight, text.width() - noticeWidth - kMargin));
  if (!notice.isEmpty()) {
    painter.setPen(trouble ? QColor(190, 0, 0) : colours.color(QPalette::Text));
    painter.drawText(QRect(text.right() - noticeWidth + 1, text.top(), noticeWidth, text.height()),
                     Qt::AlignRight | Qt::AlignVCenter, metrics.elidedText(notice, Qt::ElideRight, noticeWidth));
  }

  const QRect band = Layout().band;
  painter.fillRect(band, colours.color(QPalette::AlternateBase));

  // Gaps behind the bars, overlaps over them.
  for (const TimelineModel::Mark& mark : m_model.Gaps()) {
    const QRect r = MarkRect(mark);
    painter.fillRect(r, GapColor());
    painter.setPen(QPen(QColor(200, 0, 0), 1, Qt::DashLine));
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.drawLine(r.topRight(), r.bottomRight());
  }
  const QColor plain = BarColor(), plainEdge = plain.darker(140);
  const QColor selected = colours.color(QPalette::Highlight), selectedEdge = selected.darker(140);
  for (const TimelineModel::Bar& bar : m_model.Bars()) {
    const QRect r = BarRect(bar);
    const bool highlighted =
        std::find(m_highlighted.begin(), m_highlighted.end(), bar.index) != m_highlighted.end();
    const bool chosen = bar.index == m_nSelected;
    // Selection wins the fill and a refusal wins the outline, so an entry that is both shows both.
    painter.fillRect(r, chosen ? selected : highlighted ? HighlightColor() : plain);
    painter.setPen(highlighted ? QPen(QColor(170, 0, 0), 2) : QPen(chosen ? selectedEdge : plainEdge, 1));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
  for (const TimelineModel::Mark& mark : m_model.Overlaps()) {
    const QRect r = MarkRect(mark);
    painter.fillRect(r, OverlapColor());
    painter.setPen(QPen(QColor(170, 0, 0), 1));
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
  for (int index : m_model.Unreadable()) {
    const QRect r = UnreadableRect(index);
    if (r.isEmpty()) continue;
    painter.fillRect(r, index == m_nSelected ? colours.color(QPalette::Highlight) : UnreadableColor());
    painter.setPen(colours.color(QPalette::Text));
    painter.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
  }

  // Ticks under the band, at round times at least a label apart.
  if (m_model.Empty() || !(m_model.End() > m_model.Start())) return;
  static const double kSteps[] = {1,    2,    5,     10,    15,    30,    60,     120,    300,    600,   900,
                                  1800, 3600, 7200,  10800, 21600, 43200, 86400,  172800, 604800, 2419200};
  // Pixels per second on the same scale as X.
  const double perSecond = (band.width() - 1) / (m_model.End() - m_model.Start());
  // Labels are "hh:mm:ss" below a minute, shorter ones above.
  const int shortLabel = metrics.horizontalAdvance(QStringLiteral("00:00")) + 3 * metrics.averageCharWidth();
  const int longLabel = metrics.horizontalAdvance(QStringLiteral("00:00:00")) + 3 * metrics.averageCharWidth();
  // Used when even the widest step leaves too little room for a label.
  double step = kSteps[sizeof kSteps / sizeof kSteps[0] - 1];
  for (double candidate : kSteps) {
    // The first step that fits is the finest. Over a day in a band of 601 pixels, 3600 s gives 25
    // pixels and 7200 s gives 50, so a label needing 45 gets ticks every two hours.
    if (candidate * perSecond >= (candidate < 60 ? longLabel : shortLabel)) {
      step = candidate;
      break;
    }
  }
  painter.setPen(colours.color(QPalette::Text));
  const int tickTop = band.bottom() + 1;
  // Starts at the first multiple of step within the span, so ticks fall on full minutes, hours or
  // days: start 3700 with step 3600 begins at 7200.
  for (double t = std::ceil(m_model.Start() / step) * step; t <= m_model.End(); t += step) {
    const int x = X(t);
    painter.drawLine(x, tickTop, x, tickTop + 2);
    const QString label = TickLabel(t, step);
    const int labelWidth = metrics.horizontalAdvance(label);
    // Labels near the ends are moved inwards so that the widget's edge does not cut them.
    const int left = qBound(0, x - labelWidth / 2, width() - labelWidth);
    painter.drawText(QRect(left, tickTop + 3, labelWidth, metrics.height()), Qt::AlignCenter, label);
  }
}
