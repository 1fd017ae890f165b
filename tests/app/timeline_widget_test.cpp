// The timeline under the dialog's list, with real files read by the join's
// own readers: bars in time order, a gap and an overlap marked, the station
// and span written beside it, every input form, unreadable files, reading
// off the user-interface thread, the selection shared with the list, and the
// pair a refusal names.
#include "app/timeline_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/join_dlg.h"
#include "dialog_test_support.h"
#include "io/codec/open_stream.h"
#include "rinex/rinex_join.h"
#include "scripted_join_dlg.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new dialog_test::QtEnvironment);

using dialog_test::Click;
using dialog_test::Control;
using dialog_test::Gate;
using dialog_test::ListTexts;
using dialog_test::ScriptedJoinDlg;
using dialog_test::Strings;
using dialog_test::WaitForTimes;

// Hourly files of 30 s data: hour h of 2005-04-02 (day 092).
RinexGenOptions Hour(int hour, const std::string& marker = "TARN") {
  RinexGenOptions options;
  options.hour = hour;
  options.epochs = 120;
  options.interval = 30.0;
  options.satellites = 3;
  options.marker = marker;
  return options;
}

std::string HourName(int hour) { return std::string("tarn092") + static_cast<char>('a' + hour) + ".05o"; }

// The dialog on the RINEX type with the real RINEX worker.
class TimelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    Click(Control<QRadioButton>(dlg, 1006));
    timeline = dlg.findChild<TimelineWidget*>();
    ASSERT_NE(timeline, nullptr);
  }
  void List(const Strings& files) {
    dlg.opens.push_back(files);
    Click(Control<QPushButton>(dlg, 1001));
    WaitForTimes(dlg);
  }
  // The colour drawn at point.
  QColor At(const QPoint& point) { return timeline->grab().toImage().pixelColor(point); }

  testing_support::TempDir dir;
  ScriptedJoinDlg dlg{nullptr, JoinRinexFiles};
  TimelineWidget* timeline = nullptr;
};

TEST_F(TimelineTest, BarsInTimeOrderWithTheGapAndTheOverlapMarked) {
  const struct {
    const char* what;
    std::vector<RinexGenOptions> files;  // listed in this order
    std::vector<int> timeOrder;          // list indices
    int gaps, overlaps;
    const char* notice;
  } cases[] = {
      {"hour 1 missing: a gap of an hour", {Hour(2), Hour(0), Hour(3)}, {1, 0, 2}, 1, 0, "1 gap longer than 120 s"},
      {"the third file starts 10 min before the second ends",
       {Hour(0), Hour(1), [] {
          RinexGenOptions late = Hour(1);
          late.minute = 50;
          return late;
        }()},
       {0, 1, 2}, 0, 1, "1 overlap"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.ClearList();
    Strings paths;
    for (size_t i = 0; i < c.files.size(); ++i) {
      paths.push_back(dir.File(std::to_string(i) + "-" + HourName(c.files[i].hour)));
      ASSERT_TRUE(WriteRinexObs(paths.back(), c.files[i]));
    }
    List(paths);
    const TimelineModel& model = timeline->Model();
    ASSERT_EQ(model.Bars().size(), c.files.size());
    std::vector<int> order;
    for (const TimelineModel::Bar& bar : model.Bars()) order.push_back(bar.index);
    EXPECT_EQ(order, c.timeOrder);
    ASSERT_EQ(static_cast<int>(model.Gaps().size()), c.gaps);
    ASSERT_EQ(static_cast<int>(model.Overlaps().size()), c.overlaps);
    EXPECT_EQ(model.NoticeText(), c.notice);
    EXPECT_EQ(model.SpanText().rfind("TARN  2005-04-02 00:00:00 to 2005-04-02 ", 0), 0u) << model.SpanText();

    // Drawn left to right, each bar after the one before it in time.
    for (size_t k = 1; k < order.size(); ++k) {
      const QRect earlier = timeline->BarRect(order[k - 1]), later = timeline->BarRect(order[k]);
      ASSERT_FALSE(earlier.isEmpty() || later.isEmpty());
      EXPECT_LT(earlier.left(), later.left());
    }
    for (const TimelineModel::Mark& gap : model.Gaps()) {
      const QRect mark = timeline->MarkRect(gap);
      // Between the two bars, and drawn in the gap colour.
      EXPECT_GE(mark.left(), timeline->BarRect(gap.earlier).right());
      EXPECT_LE(mark.right(), timeline->BarRect(gap.later).left());
      EXPECT_GT(mark.width(), 10);
      EXPECT_EQ(At(mark.center()), TimelineWidget::GapColor());
    }
    for (const TimelineModel::Mark& overlap : model.Overlaps()) {
      const QRect mark = timeline->MarkRect(overlap);
      const QRect earlier = timeline->BarRect(overlap.earlier), later = timeline->BarRect(overlap.later);
      // Over the part both bars cover, the later one in a lane of its own.
      EXPECT_GE(mark.left(), later.left() - 1);
      EXPECT_LE(mark.right(), earlier.right() + 1);
      EXPECT_GT(later.top(), earlier.top());
      const QColor drawn = At(QPoint(mark.center().x(), earlier.center().y()));
      EXPECT_GT(drawn.red(), 140);
      EXPECT_LT(drawn.blue(), 120) << "a bar, not marked";
    }
  }
}

TEST_F(TimelineTest, EveryInputFormIsReadAndAnUnreadableFileShowsAsSuch) {
  // Hours 0 to 4 in five forms, then a file that is no observation file.
  const struct {
    const char* name;
    codec::StreamForm form;
  } forms[] = {
      {"tarn092a.05o", {codec::Compression::kNone, 0}},   {"tarn092b.05o.gz", {codec::Compression::kGzip, 0}},
      {"tarn092c.05d", {codec::Compression::kNone, 1}},   {"tarn092d.05d.Z", {codec::Compression::kCompress, 1}},
      {"tarn092e.05o.bz2", {codec::Compression::kBzip2, 0}},
  };
  Strings paths;
  for (int hour = 0; hour < 5; ++hour) {
    const std::string text = MakeRinexObs(Hour(hour));
    paths.push_back(dir.File(forms[hour].name));
    auto sink = codec::OpenSink(paths.back(), forms[hour].form);
    ASSERT_TRUE(sink->Write(text.data(), text.size()) && sink->Finish()) << forms[hour].name;
  }
  paths.push_back(dir.File("notes.txt"));
  testing_support::WriteFile(paths.back(), "no RINEX here\n");
  List(paths);

  const TimelineModel& model = timeline->Model();
  ASSERT_EQ(model.Bars().size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(model.Bars()[static_cast<size_t>(i)].index, i);
  EXPECT_TRUE(model.Gaps().empty());
  EXPECT_TRUE(model.Overlaps().empty());
  EXPECT_EQ(model.SpanText(), "TARN  2005-04-02 00:00:00 to 2005-04-02 04:59:30 (4 h 59 min 30 s)");
  EXPECT_EQ(model.Unreadable(), std::vector<int>({5}));
  EXPECT_FALSE(timeline->UnreadableRect(5).isEmpty());
  EXPECT_EQ(At(timeline->UnreadableRect(5).topLeft() + QPoint(1, 1)), TimelineWidget::UnreadableColor());
  EXPECT_EQ(model.NoticeText(), "1 file without readable times");
  // The entry says why in its tooltip.
  EXPECT_EQ(dlg.EntryTooltip(5).toStdString(), paths[5] + "\nTimes cannot be read: not a RINEX observation file");
  EXPECT_EQ(dlg.EntryTooltip(1).toStdString(), paths[1] + "\n2005-04-02 01:00:00 to 2005-04-02 01:59:30");
}

TEST_F(TimelineTest, TimesAreReadOffTheWindowsThread) {
  // Every read waits at the gate: were reading done on this thread, adding
  // the files could not return before the gate opens.
  Gate gate;
  std::vector<std::thread::id> readers;
  std::mutex readersLock;
  dlg.SetTimesReadFunction([&](const std::string& path, bool rinex) {
    {
      std::lock_guard<std::mutex> lock(readersLock);
      readers.push_back(std::this_thread::get_id());
    }
    gate.Pass();
    return ReadInputTimes(path, rinex);
  });
  Strings paths;
  for (int hour = 0; hour < 3; ++hour) {
    paths.push_back(dir.File(HourName(hour)));
    ASSERT_TRUE(WriteRinexObs(paths.back(), Hour(hour)));
  }
  dlg.opens.push_back(paths);
  Click(Control<QPushButton>(dlg, 1001));
  ASSERT_TRUE(gate.WaitForArrivals(1));
  EXPECT_EQ(dlg.PendingTimes(), 3);
  EXPECT_EQ(timeline->Model().NoticeText(), "times of 3 files being read");
  // The window takes commands meanwhile.
  Control<QListWidget>(dlg, 1000)->setCurrentRow(2);
  Click(Control<QPushButton>(dlg, 1002));
  EXPECT_EQ(ListTexts(dlg).size(), 2u);
  gate.Open(3);
  WaitForTimes(dlg);
  EXPECT_EQ(timeline->Model().Bars().size(), 2u);
  std::lock_guard<std::mutex> lock(readersLock);
  for (std::thread::id id : readers) EXPECT_NE(id, std::this_thread::get_id());
}

TEST_F(TimelineTest, SelectingAFileSelectsItsBarAndClickingABarSelectsItsFile) {
  Strings paths;
  for (int hour = 0; hour < 3; ++hour) {
    paths.push_back(dir.File(HourName(hour)));
    ASSERT_TRUE(WriteRinexObs(paths.back(), Hour(hour)));
  }
  List(paths);
  auto* list = Control<QListWidget>(dlg, 1000);
  list->setCurrentRow(1);
  EXPECT_EQ(timeline->Selected(), 1);
  EXPECT_EQ(At(timeline->BarRect(1).center()), timeline->palette().color(QPalette::Highlight));
  EXPECT_EQ(At(timeline->BarRect(0).center()), TimelineWidget::BarColor());
  QTest::mouseClick(timeline, Qt::LeftButton, Qt::NoModifier, timeline->BarRect(2).center());
  EXPECT_EQ(list->currentRow(), 2);
  EXPECT_EQ(timeline->Selected(), 2);
  Click(Control<QPushButton>(dlg, 1002));  // removed: no selection left
  EXPECT_EQ(timeline->Selected(), -1);
}

TEST_F(TimelineTest, ARefusalMarksItsPairAndNamesSameNamedFilesByTheirPaths) {
  // The same hour twice, from two folders under one name: they overlap.
  std::filesystem::create_directories(dir.File("north"));
  std::filesystem::create_directories(dir.File("south"));
  const Strings paths = {dir.File("north/" + HourName(0)), dir.File(HourName(1)),
                         dir.File("south/" + HourName(0))};
  ASSERT_TRUE(WriteRinexObs(paths[0], Hour(0)));
  ASSERT_TRUE(WriteRinexObs(paths[1], Hour(2)));
  RinexGenOptions later = Hour(0);
  later.minute = 30;
  ASSERT_TRUE(WriteRinexObs(paths[2], later));
  List(paths);
  dlg.saves = {dir.File("joined.05o")};
  Click(Control<QPushButton>(dlg, 1003));

  ASSERT_EQ(dlg.messages.size(), 1u);
  EXPECT_EQ(dlg.messages[0], "Files overlap, cannot join / " + paths[0] + " ends 2005-04-02 00:59:30, " + paths[2] +
                                 " begins 2005-04-02 00:30:00: overlap 1770 s");
  EXPECT_EQ(timeline->Highlighted(), std::vector<int>({0, 2}));
  auto* list = Control<QListWidget>(dlg, 1000);
  EXPECT_NE(list->item(0)->background(), list->item(1)->background());
  EXPECT_EQ(list->item(0)->background(), list->item(2)->background());
  EXPECT_EQ(At(timeline->BarRect(0).center()), TimelineWidget::HighlightColor());
  EXPECT_EQ(At(timeline->BarRect(1).center()), TimelineWidget::BarColor());
  // Any change of the list takes the marks away.
  list->setCurrentRow(1);
  Click(Control<QPushButton>(dlg, 1002));
  EXPECT_TRUE(timeline->Highlighted().empty());
}

}  // namespace
