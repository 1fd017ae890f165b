// The real "Join Files" dialog under the offscreen platform: its start state
// and layout, the controls wired to the commands, the locked window during a
// join and its cancelling, the question before outputs are replaced, message
// boxes that fit the screen, files dropped on the list, the About box, and
// real joins from the dialog.
#include "app/join_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMimeData>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "app/about_dlg.h"
#include "app/dialog_units.h"
#include "app/message_box.h"
#include "app/timeline_widget.h"
#include "bfile/bfile_join.h"
#include "join/outputs.h"
#include "io/progress.h"
#include "app/options_dlg.h"
#include "dialog_test_support.h"
#include "join/status.h"
#include "scripted_join_dlg.h"
#include "rinex/rinex_join.h"
#include "support/test_files.h"
#include "tools/gen_sets.h"
#include "tools/rinex_gen.h"

namespace {

// The variable exists for its initialiser: the environment is registered during static
// initialisation, before gtest runs its tests. gtest takes ownership of the object and deletes it,
// so nothing here may do so.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new dialog_test::QtEnvironment);

using Strings = std::vector<std::string>;

// A worker of the test's own, held until the test releases it.
std::atomic<bool> g_release{true};
// Ends with JOIN_DONE without opening a file, so tests that use it can list made-up paths such as
// /d/B1.99. It spins on g_release while the dialog's event loop goes on running, which means it
// works on a thread of its own and the flag has to be atomic. A test that clears the flag must set
// it again, or the join never ends.
unsigned HeldWorker(void* p) {
  auto* job = static_cast<JoinJob*>(p);
  job->SetProgress(0.5f);
  while (!g_release) std::this_thread::yield();
  job->SetProgress(1.0f);
  job->SetStatus(JOIN_DONE);
  return 1;
}

using dialog_test::BoxedJoinDlg;
using dialog_test::Click;
using dialog_test::Control;
using dialog_test::Gate;
using dialog_test::ListTexts;
using dialog_test::ScriptedJoinDlg;

// Gives each test a fresh dialog, already on screen, with HeldWorker in both worker slots. No join
// started through this fixture reads or writes a file; tests that need real output build their own
// dialog instead.
class JoinDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The flag is global and outlives a test. If an earlier test left it false, the next join
    // would spin in HeldWorker for good, so it starts out true and a test clears it when it wants
    // the join held.
    g_release = true;
    dlg.show();
    // Visibility and geometry checks mean little before the window has been shown and laid out, so
    // wait for that here; the ASSERT ends the test if the window does not come up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  }
  // Queues one answer for the open dialog, then presses the Add button, so the files enter through
  // the dialog's own add path and its rules on duplicates apply. Calling it twice is the same as
  // choosing files in two separate rounds.
  void AddFiles(const Strings& files) {
    dlg.opens.push_back(files);
    Click(Control<QPushButton>(dlg, 1001));
  }
  ScriptedJoinDlg dlg{HeldWorker, HeldWorker};
};

TEST_F(JoinDlgTest, StartsIdleWithTheDescribedControls) {
  EXPECT_EQ(dlg.windowTitle(), "Join Files");
  EXPECT_FALSE(dlg.windowIcon().isNull());
  // The expected sizes are in dialog units, which scale with the font. They are therefore
  // converted with the dialog's own font and checked as lower bounds, since a layout may make a
  // control larger.
  const DialogUnits du(dlg.font());
  auto* list = Control<QListWidget>(dlg, 1000);
  ASSERT_NE(list, nullptr);
  const struct {
    int number;
    const char* text;
    QSize least;
  } buttons[] = {
      {1001, "&Add File to List", du.Size(77, 14)},
      {1002, "&Remove File from List", du.Size(77, 14)},
      {1003, "&Join Files in List", du.Size(77, 14)},
      {1004, "&Options...", du.Size(50, 14)},
      {1, "&Exit", du.Size(50, 14)},
  };
  for (const auto& b : buttons) {
    auto* button = Control<QPushButton>(dlg, b.number);
    ASSERT_NE(button, nullptr) << b.number;
    EXPECT_EQ(button->text(), b.text);
    EXPECT_GE(button->width(), b.least.width()) << b.number;
    EXPECT_GE(button->height(), b.least.height()) << b.number;
    EXPECT_TRUE(button->isVisible()) << b.number;
    // The button's left edge must lie to the right of the list's right edge. Both points are
    // mapped to the dialog first, because a widget's own coordinates start at its own corner and
    // could not be compared.
    EXPECT_GT(button->mapTo(&dlg, QPoint(0, 0)).x(), list->mapTo(&dlg, list->rect().topRight()).x()) << b.number;
  }
  // Exit being the default button is what lets Enter in the list end the dialog;
  // ExitEnterAndEscapeEndTheDialog relies on it.
  EXPECT_TRUE(Control<QPushButton>(dlg, 1)->isDefault());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1001)->isEnabled());
  // Remove and Join start disabled because the list is empty; they become enabled once it holds
  // files and go back when the last one is removed.
  EXPECT_FALSE(Control<QPushButton>(dlg, 1002)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dlg, 1003)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1004)->isEnabled());

  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_GE(list->width(), du.Size(163, 0).width());

  auto* bfiles = Control<QRadioButton>(dlg, 1005);
  auto* rinex = Control<QRadioButton>(dlg, 1006);
  ASSERT_TRUE(bfiles && rinex);
  EXPECT_EQ(bfiles->text(), "B-Files");
  EXPECT_EQ(rinex->text(), "RINEX Files");
  EXPECT_TRUE(bfiles->isChecked());
  EXPECT_FALSE(rinex->isChecked());

  // Hidden until a join runs: the progress bar and Cancel.
  auto* progress = Control<QProgressBar>(dlg, 1007);
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(progress->isVisible());
  auto* cancel = Control<QPushButton>(dlg, 2);
  ASSERT_NE(cancel, nullptr);
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_FALSE(cancel->isVisible());

  // Under the list: the timeline, then the status line, empty.
  auto* timeline = dlg.findChild<TimelineWidget*>();
  auto* status = dlg.findChild<QLabel*>(QStringLiteral("statusLine"));
  ASSERT_TRUE(timeline && status);
  EXPECT_TRUE(timeline->isVisible());
  // Top edge against bottom edge, again in dialog coordinates: the timeline must begin no higher
  // than the list ends, and the status line no higher than the timeline ends.
  EXPECT_GE(timeline->mapTo(&dlg, QPoint(0, 0)).y(), list->mapTo(&dlg, list->rect().bottomLeft()).y());
  EXPECT_GE(status->mapTo(&dlg, QPoint(0, 0)).y(), timeline->mapTo(&dlg, timeline->rect().bottomLeft()).y());
  EXPECT_TRUE(status->text().isEmpty());

  const QGroupBox* group = dlg.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "File Type to Join");
  // The label has no object name to look up, so every label is searched for the text. The
  // ampersand belongs to the text Qt returns, since it marks the shortcut letter.
  bool label = false;
  for (const QLabel* l : dlg.findChildren<QLabel*>()) label = label || l->text() == "&Files to be joined";
  EXPECT_TRUE(label);
  // The gap before anyone opens the options. OptionsShowsTheGapAndOkKeepsTheNewOne starts from the
  // same 120, so a new default has to be changed in both places.
  EXPECT_EQ(dlg.Logic().GetMaxGap(), 120u);
}

TEST_F(JoinDlgTest, TheWindowResizesAndTheListAndTimelineGrowWithIt) {
  auto* list = Control<QListWidget>(dlg, 1000);
  auto* timeline = dlg.findChild<TimelineWidget*>();
  ASSERT_TRUE(list && timeline);
  // A window of fixed size has equal minimum and maximum sizes, so a minimum below the maximum
  // shows that the user can resize it in that direction.
  EXPECT_LT(dlg.minimumSize().width(), dlg.maximumSize().width());
  EXPECT_LT(dlg.minimumSize().height(), dlg.maximumSize().height());
  const DialogUnits du(dlg.font());
  EXPECT_GE(dlg.width(), du.Size(271, 0).width());
  const QSize listBefore = list->size(), timelineBefore = timeline->size();
  dlg.resize(dlg.size() + QSize(200, 150));
  QApplication::processEvents();  // the layout follows the new size
  // The list takes all of the extra space: 200 pixels more in width and 150 more in height. The
  // timeline stretches by the same 200 in width but keeps its height, so a second widget that
  // grows downwards would break these exact sums.
  EXPECT_EQ(list->width(), listBefore.width() + 200);
  EXPECT_EQ(list->height(), listBefore.height() + 150);
  EXPECT_EQ(timeline->width(), timelineBefore.width() + 200);
  EXPECT_EQ(timeline->height(), timelineBefore.height());
}

TEST_F(JoinDlgTest, PathsAreShortenedInTheMiddleWithTheWholePathAsTooltip) {
  const std::string path = "/home/observer/gps/campaigns/2024/spring/site-north/receiver-two/hourly/TARN0920.24O";
  AddFiles({path});
  auto* list = Control<QListWidget>(dlg, 1000);
  QListWidgetItem* item = list->item(0);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->text().toStdString(), path);  // the entry keeps the whole path
  // The trailing newline is part of the check: the tooltip begins with the unshortened path on a
  // line of its own, and more text about the file may follow below it.
  EXPECT_TRUE(dlg.EntryTooltip(0).startsWith(QString::fromStdString(path) + QLatin1Char('\n')))
      << dlg.EntryTooltip(0).toStdString();
  EXPECT_EQ(list->textElideMode(), Qt::ElideMiddle);
  // The path is wider than the list, yet the entry is given the list's
  // width (where the view shortens it) and no scroll bar appears.
  EXPECT_GT(list->fontMetrics().horizontalAdvance(item->text()), list->viewport()->width());
  EXPECT_EQ(list->visualItemRect(item).width(), list->viewport()->width());
  EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
}

TEST_F(JoinDlgTest, DeleteKeyRemovesTheSelectedFile) {
  AddFiles({"/d/B1.99", "/d/B2.99", "/d/B3.99"});
  auto* list = Control<QListWidget>(dlg, 1000);
  // The middle file is chosen so that it has a neighbour on both sides. If the selection moved on
  // to either of them after the removal, the second Delete below would take that file as well.
  list->setCurrentRow(1);
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Delete);
  EXPECT_EQ(ListTexts(dlg), Strings({"/d/B1.99", "/d/B3.99"}));
  QTest::keyClick(list, Qt::Key_Delete);  // nothing selected any more
  EXPECT_EQ(ListTexts(dlg).size(), 2u);
}

TEST_F(JoinDlgTest, AddAndRemoveFollowTheListRules) {
  AddFiles({"/d/B1.99", "/d/B2.99"});
  // Differs from /d/B1.99 in letter case alone and must still count as the same file: the list
  // stays at two entries and one message is given.
  AddFiles({"/d/b1.99"});
  EXPECT_EQ(ListTexts(dlg), Strings({"/d/B1.99", "/d/B2.99"}));
  EXPECT_EQ(dlg.messages, Strings({"File is already in the list."}));
  EXPECT_TRUE(Control<QPushButton>(dlg, 1002)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1003)->isEnabled());

  auto* list = Control<QListWidget>(dlg, 1000);
  Click(Control<QPushButton>(dlg, 1002));  // nothing selected
  EXPECT_EQ(list->count(), 2);
  // Here left is the count expected after the removal, 1 and then 0. The row is chosen anew each
  // round because a removal leaves nothing selected.
  for (int left = 1; left >= 0; --left) {
    list->setCurrentRow(0);
    Click(Control<QPushButton>(dlg, 1002));
    EXPECT_EQ(list->count(), left);
  }
  EXPECT_FALSE(Control<QPushButton>(dlg, 1002)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dlg, 1003)->isEnabled());
}

TEST_F(JoinDlgTest, AfterRemoveNothingIsSelected) {
  AddFiles({"/d/B1.99", "/d/B2.99", "/d/B3.99"});
  auto* list = Control<QListWidget>(dlg, 1000);
  // Two different positions: row 0 of B1, B2, B3 has files after it, while row 1 of the remaining
  // B2, B3 is the last one. Qt would by itself move the current row to a neighbour in both cases,
  // so the dialog has to clear it. B2 is left at the end.
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    list->setCurrentRow(row);
    const int before = list->count();
    Click(Control<QPushButton>(dlg, 1002));
    EXPECT_EQ(list->count(), before - 1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // The current row is checked as well as the selection, because Qt keeps the two apart and a
    // row can be current without being selected.
    EXPECT_EQ(list->currentRow(), -1);
    // A second press without a new choice removes nothing.
    Click(Control<QPushButton>(dlg, 1002));
    EXPECT_EQ(list->count(), before - 1);
  }
  EXPECT_EQ(ListTexts(dlg), Strings({"/d/B2.99"}));
}

TEST_F(JoinDlgTest, TypeRadioAnsweredNoReturnsToTheCurrentType) {
  AddFiles({"/d/B1.99"});
  // Changing the type while files are listed asks first. On No the click has already moved the
  // radio mark, so the dialog must put it back on B-Files and keep the list.
  dlg.answers = {false};
  Click(Control<QRadioButton>(dlg, 1006));
  EXPECT_TRUE(Control<QRadioButton>(dlg, 1005)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(dlg, 1006)->isChecked());
  EXPECT_EQ(ListTexts(dlg).size(), 1u);
  // On Yes the files of the old type are dropped from the list and the job itself is switched, so
  // the next join runs as RINEX.
  dlg.answers = {true};
  Click(Control<QRadioButton>(dlg, 1006));
  EXPECT_TRUE(Control<QRadioButton>(dlg, 1006)->isChecked());
  EXPECT_TRUE(ListTexts(dlg).empty());
  EXPECT_TRUE(dlg.Logic().GetJob().m_bRinex);
}

TEST_F(JoinDlgTest, OptionsShowsTheGapAndOkKeepsTheNewOne) {
  // The steps build on one another, so their order matters: the text shown is the value the step
  // before left behind. OK turns 120 into 300, Cancel throws the typed 5 away so 300 is shown
  // again, and OK then stores 0, which is accepted as a gap.
  const struct {
    bool ok;
    const char* typed;
    const char* shown;
    unsigned after;
  } steps[] = {{true, "300", "120", 300}, {false, "5", "300", 300}, {true, "0", "300", 0}};
  for (const auto& s : steps) {
    QString shown;
    // Must be set up before the Options button is pressed: that click does not return until the
    // modal dialog has closed, and it is this callback that closes it. The checks on the results
    // can therefore follow the click directly.
    dialog_test::WhenModal([&](QWidget* modal) {
      EXPECT_NE(qobject_cast<COptionsDlg*>(modal), nullptr);
      auto* field = Control<QLineEdit>(*modal, 1005);
      shown = field->text();
      field->setText(QString::fromUtf8(s.typed));
      Click(Control<QPushButton>(*modal, s.ok ? 1 : 2));
    });
    Click(Control<QPushButton>(dlg, 1004));
    EXPECT_EQ(shown, s.shown);
    EXPECT_EQ(dlg.Logic().GetMaxGap(), s.after);
  }
}

// The check boxes are remembered as the gap is: shown again the next time,
// kept by OK, left as they were by Cancel.
TEST_F(JoinDlgTest, OptionsCheckBoxesAreRememberedLikeTheGap) {
  constexpr int kKeepFirst = 1006, kFirmware = 1007, kMergeTypes = 1008;
  struct Boxes {
    // The members are not in the order of the control numbers: firmware is 1007 but stands last.
    // The brace lists in the table, in the callback and in the check afterwards all follow this
    // order, so moving a member means changing all of them.
    bool keepFirst, mergeTypes, firmware;
    bool operator==(const Boxes& o) const {
      return keepFirst == o.keepFirst && mergeTypes == o.mergeTypes && firmware == o.firmware;
    }
  };
  // Each step clicks one box and leaves through OK or Cancel, and starts from what the step before
  // left. In the second, the firmware box is ticked and cancelled, and the third shows it still
  // clear. The last clears a box that was set, so unticking is shown to be kept too.
  const struct {
    bool ok;
    int click;  // the box clicked
    Boxes shown, after;
  } steps[] = {{true, kKeepFirst, {false, false, false}, {true, false, false}},
               {false, kFirmware, {true, false, false}, {true, false, false}},
               {true, kFirmware, {true, false, false}, {true, false, true}},
               {true, kMergeTypes, {true, false, true}, {true, true, true}},
               {false, kKeepFirst, {true, true, true}, {true, true, true}},
               {true, kKeepFirst, {true, true, true}, {false, true, true}}};
  for (const auto& s : steps) {
    // Starts as the opposite of what is expected, so the comparison below fails if the callback
    // never ran.
    Boxes shown{!s.shown.keepFirst, !s.shown.mergeTypes, !s.shown.firmware};
    dialog_test::WhenModal([&](QWidget* modal) {
      shown = {Control<QCheckBox>(*modal, kKeepFirst)->isChecked(), Control<QCheckBox>(*modal, kMergeTypes)->isChecked(),
               Control<QCheckBox>(*modal, kFirmware)->isChecked()};
      Click(Control<QCheckBox>(*modal, s.click));
      Click(Control<QPushButton>(*modal, s.ok ? 1 : 2));
    });
    Click(Control<QPushButton>(dlg, 1004));
    EXPECT_TRUE(shown == s.shown) << "step clicking " << s.click;
    const Boxes after{dlg.Logic().GetKeepFirst(), dlg.Logic().GetMergeTypes(), dlg.Logic().GetAllowFirmwareChange()};
    EXPECT_TRUE(after == s.after) << "step clicking " << s.click;
  }
}

TEST_F(JoinDlgTest, ExitEnterAndEscapeEndTheDialog) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    // Each way of ending needs a dialog that is still open, so every round makes its own and the
    // fixture's is left alone.
    ScriptedJoinDlg other(HeldWorker, HeldWorker);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    auto* list = Control<QListWidget>(other, 1000);
    if (way == 0) Click(Control<QPushButton>(other, 1));
    if (way == 1) QTest::keyClick(list, Qt::Key_Return);  // no other push button has the focus
    if (way == 2) QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(other.isVisible());
  }
}

TEST_F(JoinDlgTest, WhileJoiningTheWindowIsLockedAndShowsProgress) {
  AddFiles({"/d/B1.99", "/d/B2.99"});
  dlg.saves = {"/d/OUT.NEW"};
  // Cleared before Join is pressed, so the worker cannot finish before the callback below has
  // looked at the locked window.
  g_release = false;
  bool checked = false;
  // The click on Join returns only after the join has ended, so the checks made during it have to
  // run from the event loop that the dialog keeps going meanwhile. The timer is queued beforehand
  // for that reason, and checked proves afterwards that it fired.
  QTimer::singleShot(0, [&] {
    checked = true;
    EXPECT_TRUE(Control<QProgressBar>(dlg, 1007)->isVisible());
    EXPECT_FALSE(Control<QPushButton>(dlg, 1)->isVisible());
    for (int number : {1001, 1002, 1003, 1004})
      EXPECT_FALSE(Control<QPushButton>(dlg, number)->isEnabled()) << number;
    EXPECT_FALSE(Control<QRadioButton>(dlg, 1006)->isEnabled());
    EXPECT_FALSE(Control<QListWidget>(dlg, 1000)->isEnabled());
    const QCursor* cursor = QApplication::overrideCursor();
    EXPECT_TRUE(cursor != nullptr && cursor->shape() == Qt::WaitCursor);
    // close() returns false when the window refuses the close event. Neither that nor Escape or
    // Enter may end the dialog while the worker still uses its job.
    EXPECT_FALSE(dlg.close());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    // Has to come last in the callback: from here on the worker may finish, and the checks above
    // would then meet an unlocked window.
    g_release = true;
  });
  Click(Control<QPushButton>(dlg, 1003));
  // Needed if the click came back without the callback having run, for instance because no join
  // was started; the flag is then not left false.
  g_release = true;
  EXPECT_TRUE(checked);
  EXPECT_TRUE(dlg.isVisible());
  // Override cursors form a stack in Qt. A null pointer here means that the wait cursor set for
  // the join was taken off again and none was left over.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(Control<QProgressBar>(dlg, 1007)->isVisible());
  EXPECT_EQ(Control<QProgressBar>(dlg, 1007)->value(), 100);
  EXPECT_TRUE(Control<QPushButton>(dlg, 1)->isVisible());
  EXPECT_TRUE(ListTexts(dlg).empty());
  for (int number : {1001, 1002, 1003, 1004})
    EXPECT_TRUE(Control<QPushButton>(dlg, number)->isEnabled()) << number;
  EXPECT_TRUE(dlg.messages.empty());
}

TEST_F(JoinDlgTest, MessageBoxKeepsItsTextAndShowsTheDetailUnderIt) {
  // Twelve lines, "notice 1" to "notice 12", joined by newlines with none at the end, so the text
  // can be compared whole with the details area.
  std::string twelve;
  for (int i = 1; i <= 12; ++i) twelve += (i > 1 ? "\n" : "") + std::string("notice ") + std::to_string(i);
  const struct {
    MessageKind kind;
    std::string more;
    QMessageBox::Icon icon;
    QString informativeStart;
    bool details;
  } cases[] = {
      {MESSAGE_WARNING, "", QMessageBox::Warning, "", false},
      {MESSAGE_WARNING, "B2.99 starts 300 s after B1.99 ends", QMessageBox::Warning,
       "B2.99 starts 300 s after B1.99 ends", false},
      {MESSAGE_INFORMATION, twelve, QMessageBox::Information, "notice 1\nnotice 2\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.more);
    QString text, informative, detailed;
    // NoIcon is not expected by any case, so a callback that did not run shows up as a failure.
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    dialog_test::WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      informative = box->informativeText();
      detailed = box->detailedText();
      icon = box->icon();
      text = dialog_test::CloseMessageBox(box);
    });
    // The qualified name bypasses virtual dispatch, so the real message box opens rather than the
    // scripted answer the test dialog would give. The call blocks until the callback set up above
    // has closed the box.
    dlg.CJoinDlg::ShowMessage(c.kind, "Files overlap, cannot join", c.more);
    EXPECT_EQ(text, "Files overlap, cannot join");
    EXPECT_EQ(icon, c.icon);
    // Compares just the beginning. For the case with an empty start this holds for whatever text
    // there is; the longer detail is where it bites.
    EXPECT_EQ(informative.left(c.informativeStart.size()), c.informativeStart);
    EXPECT_EQ(detailed.isEmpty(), !c.details);
    if (c.details) {
      // With twelve lines, eight are shown and the rest are counted: 12 - 8 = 4, so "4 more"
      // appears and "notice 9" must not. The details area still has all twelve.
      EXPECT_TRUE(informative.contains("4 more")) << informative.toStdString();
      EXPECT_FALSE(informative.contains("notice 9"));
      EXPECT_EQ(detailed.toStdString(), twelve);
    }
  }
}

TEST_F(JoinDlgTest, MessageBoxIsWideEnoughForADetailNamingAFile) {
  const QString path = QStringLiteral("/home/observer/gps/2024/site-north/BSITEB.001");
  const QString detail = QStringLiteral("The output ") + path + QStringLiteral(" cannot be put in place: Read-only file system");
  // Twelve copies of the path with spaces between them: too long for one line on the screen, but
  // with places where the text can wrap.
  QString longLine;
  for (int i = 0; i < 12; ++i) longLine += path + QLatin1Char(' ');
  const struct {
    QString more;
    bool oneLine;  // false: wider than the screen
  } cases[] = {{detail, true}, {longLine, false}};
  for (const auto& c : cases) {
    const QString& more = c.more;
    SCOPED_TRACE(more.toStdString());
    int boxWidth = 0, labelWidth = 0, lineWidth = 0, screenWidth = 0;
    dialog_test::WhenModal([&](QWidget* modal) {
      // This is the object name Qt itself gives the label that holds the informative text.
      // QMessageBox has no public way to reach the label, and its width is what decides where a
      // line breaks.
      auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      ASSERT_NE(label, nullptr);
      boxWidth = modal->frameGeometry().width();  // the window frame too
      labelWidth = label->width();
      // Measured with the label's own font, which need not be that of the dialog; another font
      // would give a width that says nothing about wrapping.
      lineWidth = QFontMetrics(label->font()).horizontalAdvance(more);
      screenWidth = modal->screen()->availableGeometry().width();
      dialog_test::CloseMessageBox(modal);
    });
    dlg.CJoinDlg::ShowMessage(MESSAGE_WARNING, "The output cannot be written", more.toStdString());
    EXPECT_LE(boxWidth, screenWidth);
    // Wider than the toolkit's own boxes (half the screen), or the test
    // shows nothing.
    EXPECT_GT(lineWidth, screenWidth / 2);
    if (c.oneLine) {
      EXPECT_GE(labelWidth, lineWidth) << "box " << boxWidth;  // nothing breaks inside the file name
    } else {
      EXPECT_EQ(boxWidth, screenWidth);  // as wide as the screen allows, frame and all
    }
  }
}

TEST_F(JoinDlgTest, QuestionAnswersYesOrNo) {
  for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::No}) {
    QString asked;
    dialog_test::WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      asked = box->text();
      // Clicking the real button ends the modal box, so AskYesNo gets its answer the way a user
      // would give it, once as Yes and once as No.
      box->button(answer)->click();
    });
    EXPECT_EQ(dlg.CJoinDlg::AskYesNo("Proceed?"), answer == QMessageBox::Yes);
    EXPECT_EQ(asked, "Proceed?");
  }
}

// --- Message boxes that fit the screen -----------------------------------

TEST(JoinDlgBoxes, EveryBoxFitsTheScreenThatShowsTheDialog) {
  BoxedJoinDlg dlg(HeldWorker, HeldWorker);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  // Taken from the screen the dialog is on, without areas such as a task bar. The boxes are
  // compared with this same rectangle below.
  const QRect screen = dlg.screen()->availableGeometry();
  // Near the screen's corner: a box centred on the dialog would run off it.
  dlg.move(screen.right() - dlg.width() / 3, screen.bottom() - dlg.height() / 3);
  const QFontMetrics metrics(QApplication::font());
  // One unbroken run of letters and digits, grown to at least twice the screen's width. It offers
  // no place to wrap, so the box is expected to shorten it with an ellipsis.
  QString name = QStringLiteral("BTARN");
  while (metrics.horizontalAdvance(name) < 2 * screen.width()) name += QStringLiteral("0123456789");
  // Grown to at least three screens, but with slashes between the folders. Such a path can be
  // split over several lines, so it is expected to appear without an ellipsis although it is
  // longer than the name above.
  QString folders = QStringLiteral("/data");
  while (metrics.horizontalAdvance(folders) < 3 * screen.width()) folders += QStringLiteral("/campaign-2024-north");
  QStringList notices, outputs;
  // Two hundred lines are far beyond what a box shows, so both the notices and the question about
  // outputs have to move their full text into the details area.
  for (int i = 0; i < 200; ++i) {
    notices << QStringLiteral("TARN%1.05O passed over: no time of first observation, %2").arg(i).arg(folders);
    outputs << QStringLiteral("/data/out/joined%1.05n").arg(i);
  }
  const struct {
    const char* what;
    bool question;
    QString more;
    bool shortened;  // a piece too long for the screen shows with "…"
    bool details;    // the lines go into the details area
  } cases[] = {
      {"a name wider than the screen", false, QStringLiteral("The output /data/") + name + QStringLiteral(" cannot be put in place"),
       true, false},
      {"a path wider than the screen", false, folders + QStringLiteral("/TARN0920.05O cannot be read"), false, false},
      {"many long notices", false, notices.join(QLatin1Char('\n')), false, true},
      {"a question about many files", true, outputs.join(QLatin1Char('\n')), false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dlg.boxes.clear();
    if (c.question) {
      // Supplies the button for the box that Confirm opens; with No, Confirm must return false.
      dlg.buttons = {QMessageBox::No};
      EXPECT_FALSE(dlg.Confirm("These files exist and will be replaced:", c.more.toStdString()));
    } else {
      dlg.ShowMessage(MESSAGE_WARNING, "An IO Error Occured. If Trimble-Rinex check for bad file Headers",
                      c.more.toStdString());
    }
    ASSERT_EQ(dlg.boxes.size(), 1u);
    const BoxedJoinDlg::Box& box = dlg.boxes[0];
    EXPECT_EQ(box.screen, screen);
    // Size alone is not enough: the dialog sits near the bottom right corner, so the frame must
    // also have been moved to lie wholly inside the screen.
    EXPECT_TRUE(screen.contains(box.frame)) << box.frame.x() << "," << box.frame.y() << " " << box.frame.width()
                                            << "x" << box.frame.height();
    const QStringList lines = box.informative.split(QLatin1Char('\n'));
    // One line beyond the limit is allowed for the count of those left out.
    EXPECT_LE(lines.size(), FittedMessageBox::kMaxMoreLines + 1);
    // No line may be wider than the label, or the label would wrap it again and the box would grow
    // taller than was reckoned when it was fitted.
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), box.labelWidth) << line.toStdString();
    EXPECT_EQ(box.informative.contains(QChar(0x2026)), c.shortened);
    // The details area holds every line as given.
    EXPECT_EQ(box.detailed, c.details ? c.more : QString());
  }
}

// --- Replacing outputs ------------------------------------------------------

// name -> contents of every file in folder (subfolders left aside).
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // A map keyed by file name makes two snapshots comparable with ==, whatever order the folder is
  // read in. A file that was added, removed or altered between them makes them differ.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = testing_support::ReadFile(entry.path().string());
  }
  return files;
}

TEST(JoinDlgReplace, AsksOnceAboutEveryExistingOutputAndNoTouchesNothing) {
  const struct {
    const char* what;
    bool rinex;
  } cases[] = {{"RINEX: the observation file and each kind of navigation file", true},
               {"B-files: the B-file and its E-file", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    Strings inputs, existing;
    std::string output;
    if (c.rinex) {
      RinexGenOptions first;
      first.epochs = 10;
      first.satellites = 3;
      first.marker = "TARN";
      const RinexGenOptions second = FollowingFile(first, first.interval);
      inputs = {dir.File("TARN0920.05O"), dir.File("TARN0921.05O")};
      ASSERT_TRUE(WriteRinexObs(inputs[0], first) && WriteRinexNav(dir.File("TARN0920.05N"), first));
      ASSERT_TRUE(WriteRinexObs(inputs[1], second) && WriteRinexNav(dir.File("TARN0921.05N"), second));
      // A GLONASS navigation file beside one input: its joined file too.
      ASSERT_TRUE(WriteRinexNav(dir.File("TARN0921.05G"), second));
      output = dir.File("joined.05o");
      // The order counts, since the question's lines are compared with this list as they stand.
      // The names follow from the chosen output: the last letter of .05o becomes n or g, in the
      // same lower case.
      existing = {output, dir.File("joined.05n"), dir.File("joined.05g")};
    } else {
      BFileSetOptions set;
      set.files = 2;
      set.epochsPerFile = 10;
      set.interval = 30.0;
      set.site = "VELK";
      std::string error;
      ASSERT_TRUE(WriteBFileSet(dir.Path(), set, &inputs, &error)) << error;
      output = dir.File("BVELK.NEW");
      // The E-file's name is that of the B-file with the first letter changed, BVELK.NEW to
      // EVELK.NEW.
      existing = {output, dir.File("EVELK.NEW")};
    }
    // A marker that no real join writes. It lets the end of the test tell a replaced file from one
    // that was merely left alone.
    for (const std::string& path : existing) testing_support::WriteFile(path, "from an earlier join");

    BoxedJoinDlg dlg(JoinBFiles, JoinRinexFiles);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    if (c.rinex) Click(Control<QRadioButton>(dlg, 1006));
    dlg.opens.push_back(inputs);
    Click(Control<QPushButton>(dlg, 1001));
    // Taken after the old outputs have been written, so it covers the inputs and the outputs at
    // once.
    const auto before = Snapshot(dir.Path());

    // No: nothing touched, the list kept, the join called off.
    dlg.saves = {output};
    dlg.buttons = {QMessageBox::No};
    Click(Control<QPushButton>(dlg, 1003));
    ASSERT_EQ(dlg.boxes.size(), 1u);
    const BoxedJoinDlg::Box& question = dlg.boxes[0];
    EXPECT_EQ(question.text, "These files exist and will be replaced:");
    // No is the default, so pressing Enter without reading does not replace files.
    EXPECT_EQ(question.defaultButton, QMessageBox::No);
    Strings listed;
    // The question lists one path per line, so splitting at newlines gives back the files: three
    // for RINEX, two for B-files.
    for (const QString& line : question.informative.split(QLatin1Char('\n'))) listed.push_back(line.toStdString());
    EXPECT_EQ(listed, existing);
    EXPECT_EQ(Snapshot(dir.Path()), before);
    EXPECT_EQ(ListTexts(dlg), inputs);
    EXPECT_EQ(dlg.findChild<QLabel*>(QStringLiteral("statusLine"))->text(), "Join cancelled");

    // Yes: the join runs and replaces them.
    dlg.boxes.clear();
    // The Join button asks for an output again on each press, so the second attempt needs an
    // answer of its own.
    dlg.saves = {output};
    dlg.buttons = {QMessageBox::Yes};
    Click(Control<QPushButton>(dlg, 1003));
    // At least one rather than exactly one: a join that goes through may show further boxes
    // afterwards, and the question must be the first of them.
    ASSERT_GE(dlg.boxes.size(), 1u);
    EXPECT_EQ(dlg.boxes[0].text, "These files exist and will be replaced:");
    EXPECT_TRUE(ListTexts(dlg).empty()) << "the join did not succeed";
    for (const std::string& path : existing) EXPECT_NE(testing_support::ReadFile(path), "from an earlier join") << path;
  }
}

TEST(JoinDlgReplace, TheSaveDialogLeavesTheQuestionToTheJoin) {
  // Puts the real SaveFile back in place of the scripted one and stops at the point where the file
  // dialog would be run. The test can thus look at how the dialog was set up without showing it.
  struct SaveDlg : ScriptedJoinDlg {
    using ScriptedJoinDlg::ScriptedJoinDlg;
    bool SaveFile(const std::string& name, std::string* path) override { return CJoinDlg::SaveFile(name, path); }
    int ExecFileDialog(QFileDialog& dialog) override {
      EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
      // Without this option Qt would ask about an existing file by itself, and the join would then
      // ask a second time. Qt's question would also know nothing of the other outputs that go with
      // the chosen one.
      EXPECT_TRUE(dialog.testOption(QFileDialog::DontConfirmOverwrite));
      proposed = dialog.selectedFiles();
      // Rejecting stands for a user who gives no output name; the join must then not start, which
      // the two files still in the list confirm.
      return QDialog::Rejected;
    }
    QStringList proposed;
  } dlg(HeldWorker, HeldWorker);
  testing_support::TempDir dir;
  dlg.opens.push_back({dir.File("BVELKA.001"), dir.File("BVELKB.001")});
  dlg.OnAddFile();
  dlg.OnJoin();
  // The proposal takes the first file in the list, keeps its folder and base name and changes the
  // extension: BVELKA.001 gives BVELKA.NEW.
  EXPECT_EQ(dlg.proposed, QStringList({QString::fromStdString(dir.File("BVELKA.NEW"))}));
  EXPECT_EQ(ListTexts(dlg).size(), 2u);
}

// --- Cancelling a join ------------------------------------------------------

Gate* g_gate = nullptr;

// A join worker that stages its output and writes half of it, waits at
// g_gate, and then ends as the real workers do: asked to cancel, it discards
// what it staged; else it writes the rest and puts the output in place.
unsigned StagingWorker(void* p) {
  auto* job = static_cast<JoinJob*>(p);
  int status = JOIN_DONE;
  std::string detail;
  {
    // The inner block ends the life of the outputs before the detail and the status are handed to
    // the job.
    JoinOutputs outputs;
    outputs.Add(job->m_strOutput, "The output " + job->m_strOutput);
    detail = outputs.Create();
    // An empty detail means that Create succeeded. If it failed, no stream is opened, and the null
    // pointer leads to JOIN_IO_ERROR below with the reason still in detail.
    std::FILE* out = detail.empty() ? outputs.OpenStream(0, "wb", &detail) : nullptr;
    if (out != nullptr) std::fputs("first half\n", out);
    job->SetProgress(0.5f);
    // Waits here with half of the output written, so the test decides whether a cancel request
    // comes before the worker looks for one. Report is called after the gate for the same reason.
    g_gate->Pass();
    const JoinProgress progress(*job, 2);
    if (out == nullptr) {
      status = JOIN_IO_ERROR;
    } else if (!progress.Report(1)) {
      status = JOIN_IO_ERROR;
      // A cancelled join has the same status as a failed one and is told apart by this detail.
      // That is how the dialog comes to show "Join cancelled" in the status line without a message
      // box.
      detail = kJoinCancelledDetail;
    } else {
      std::fputs("second half\n", out);
    }
    // The stream is closed before Commit or Discard on both paths: closing writes out what is
    // still buffered, and an open file cannot be renamed or deleted on every platform.
    if (out != nullptr) std::fclose(out);
    if (status == JOIN_DONE) {
      // Putting the output in place can fail too. Commit then returns a text, and the join counts
      // as failed although all the data was written.
      detail = outputs.Commit();
      if (!detail.empty()) status = JOIN_IO_ERROR;
    } else {
      outputs.Discard();
    }
  }
  job->SetDetail(detail);
  job->SetStatus(status);
  return status == JOIN_DONE ? 1 : 0;
}

TEST(JoinDlgCancel, CancelEscapeAndTheCloseBoxAskAndYesLeavesNothingWritten) {
  enum Way { kCancelButton, kEscape, kCloseBox };
  const struct {
    const char* what;
    Way way;
    bool yes;
  } cases[] = {
      {"Cancel, Yes", kCancelButton, true},
      {"Escape, Yes", kEscape, true},
      {"the close box, Yes", kCloseBox, true},
      {"Cancel, No: the join goes on", kCancelButton, false},
      {"the close box, No: the join goes on", kCloseBox, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    const Strings inputs = {dir.File("BVELKA.001"), dir.File("BVELKB.001")};
    for (const std::string& input : inputs) testing_support::WriteFile(input, "not read by this worker");
    const std::string output = dir.File("BVELK.NEW");
    // An output from before makes the cancelled cases stricter: the snapshot must match
    // afterwards, so the half written so far may not have gone into this file.
    testing_support::WriteFile(output, "from an earlier join");
    const auto before = Snapshot(dir.Path());

    // A new gate for each case, closed at the start. The worker is a plain function that receives
    // just the job, so it finds the gate through the global pointer. The gate is declared before
    // the dialog and therefore outlives it.
    Gate gate;
    g_gate = &gate;
    ScriptedJoinDlg dlg(StagingWorker, StagingWorker);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    dlg.opens.push_back(inputs);
    Click(Control<QPushButton>(dlg, 1001));
    dlg.saves = {output};
    // Answers are used in the order of the questions. The first must be true in every case, or the
    // join would be called off before the worker started and the callback would have nothing to
    // cancel.
    dlg.confirms = {true, c.yes};  // replace the earlier output; cancel?
    bool acted = false;
    QTimer::singleShot(0, &dlg, [&] {
      // The worker has written half of its output and waits.
      ASSERT_TRUE(gate.WaitForArrivals(1));
      EXPECT_TRUE(Control<QPushButton>(dlg, 2)->isVisible());
      EXPECT_TRUE(Control<QProgressBar>(dlg, 1007)->isVisible());
      EXPECT_FALSE(Control<QPushButton>(dlg, 1)->isVisible());
      if (c.way == kCancelButton) Click(Control<QPushButton>(dlg, 2));
      if (c.way == kEscape) QTest::keyClick(&dlg, Qt::Key_Escape);
      if (c.way == kCloseBox) {
        EXPECT_FALSE(dlg.close());
      }
      EXPECT_TRUE(dlg.isVisible());
      // The question has been answered by the time the click, key or close returns, so the job's
      // flag must already match: set after Yes, clear after No.
      EXPECT_EQ(dlg.Logic().GetJob().IsCancelRequested(), c.yes);
      acted = true;
      // Opened last, so the worker cannot run on before the request has been made and checked.
      gate.Open();
    });
    Click(Control<QPushButton>(dlg, 1003));  // returns when the join has ended
    ASSERT_TRUE(acted);
    // Both questions, in order, and neither asked twice. The scripted dialog records a heading and
    // its detail as one string with " / " between them.
    EXPECT_EQ(dlg.confirmed, Strings({"These files exist and will be replaced: / " + output, "Cancel the join?"}));
    EXPECT_TRUE(dlg.messages.empty());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_FALSE(Control<QPushButton>(dlg, 2)->isVisible());
    EXPECT_TRUE(Control<QPushButton>(dlg, 1)->isVisible());
    const QString status = dlg.findChild<QLabel*>(QStringLiteral("statusLine"))->text();
    if (c.yes) {
      // Equal snapshots show two things: the earlier output still has its old contents, and no
      // staged file was left in the folder.
      EXPECT_EQ(Snapshot(dir.Path()), before);
      EXPECT_EQ(ListTexts(dlg), inputs);
      EXPECT_EQ(status, "Join cancelled");
    } else {
      EXPECT_EQ(testing_support::ReadFile(output), "first half\nsecond half\n");
      EXPECT_TRUE(ListTexts(dlg).empty());
      EXPECT_EQ(status.toStdString(), "Joined into " + output);
    }
  }
  // The gates were local to the loop and are gone, so the pointer must not keep the address of the
  // last one.
  g_gate = nullptr;
}

TEST(JoinDlgCancel, TheQuestionGoesAwayWhenTheJoinEndsBeforeItIsAnswered) {
  // The real question, run modally; the worker is let through once it shows.
  struct AskingDlg : BoxedJoinDlg {
    using BoxedJoinDlg::BoxedJoinDlg;
    // Other boxes go to the recording base class. The question about cancelling is run for real,
    // because the test is about a box that is open when the join ends.
    int ExecMessageBox(QMessageBox& box) override {
      if (box.text() != "Cancel the join?") return BoxedJoinDlg::ExecMessageBox(box);
      asked = true;
      defaultNo = box.defaultButton() == box.button(QMessageBox::No);
      // Fires inside the box's own modal loop, when the question is already up. With the box as
      // context the call is dropped if the box is destroyed first. Opening the gate lets the
      // worker finish with nobody having pressed a button.
      QTimer::singleShot(0, &box, [] { g_gate->Open(); });
      return CJoinDlg::ExecMessageBox(box);
    }
    bool asked = false, defaultNo = false;
  };
  testing_support::TempDir dir;
  const std::string output = dir.File("BVELK.NEW");
  Gate gate;
  g_gate = &gate;
  AskingDlg dlg(StagingWorker, StagingWorker);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  dlg.opens.push_back({dir.File("BVELKA.001"), dir.File("BVELKB.001")});
  Click(Control<QPushButton>(dlg, 1001));
  // This output does not exist yet, so there is no question about replacing it and the cancel
  // question is the one to come up.
  dlg.saves = {output};
  QTimer::singleShot(0, &dlg, [&] {
    ASSERT_TRUE(gate.WaitForArrivals(1));
    Click(Control<QPushButton>(dlg, 2));  // returns once the question has gone
    // A question that closed by itself counts as No. If it counted as Yes, a join that had already
    // succeeded would be marked as cancelled.
    EXPECT_FALSE(dlg.Logic().GetJob().IsCancelRequested());
  });
  Click(Control<QPushButton>(dlg, 1003));
  EXPECT_TRUE(dlg.asked);
  EXPECT_TRUE(dlg.defaultNo);
  EXPECT_EQ(testing_support::ReadFile(output), "first half\nsecond half\n");
  EXPECT_TRUE(ListTexts(dlg).empty());
  g_gate = nullptr;
}

// --- Dropping files and folders on the list --------------------------------

void Drop(QWidget* target, const std::vector<std::string>& paths) {
  QMimeData data;
  QList<QUrl> urls;
  for (const std::string& path : paths) urls << QUrl::fromLocalFile(QString::fromStdString(path));
  data.setUrls(urls);
  // In a real drag the drop follows only if the enter event was accepted, so both are sent and
  // checked. sendEvent delivers at once, which is why the mime data can live on the stack.
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
  EXPECT_TRUE(drop.isAccepted());
}

TEST_F(JoinDlgTest, ADroppedFolderAddsItsInputsOfTheTypeAndDropsFollowTheListRules) {
  testing_support::TempDir dir;
  const std::string folder = dir.File("day092");
  // One subfolder will hold a valid observation file and the other stays empty. The first shows
  // that a dropped folder is not searched deeper, the second gives a folder without inputs.
  std::filesystem::create_directories(folder + "/older");
  std::filesystem::create_directories(folder + "/empty");
  for (const char* name : {"tarn092a.05o", "TARN092B.05O", "tarn092c.05d.Z", "TARN00XYZ_R_20050920300_01H_30S_MO.crx.gz",
                           "TARN00XYZ_R_20050920300_01H_MN.rnx.gz", "tarn092a.05n", "notes.txt", "older/tarn091x.05o"})
    testing_support::WriteFile(folder + "/" + name, "");
  Click(Control<QRadioButton>(dlg, 1006));
  // An item view receives drag and drop events through its viewport, so the events go there and
  // not to the list widget itself.
  auto* viewport = Control<QListWidget>(dlg, 1000)->viewport();

  Drop(viewport, {folder});
  // In plain character order, where capitals come before small letters: TARN00..., TARN092B,
  // tarn092a, tarn092c. The navigation files, notes.txt and the file in the subfolder are left
  // out, and without a message, because they were not dropped by name.
  const Strings observations = {folder + "/TARN00XYZ_R_20050920300_01H_30S_MO.crx.gz", folder + "/TARN092B.05O",
                                folder + "/tarn092a.05o", folder + "/tarn092c.05d.Z"};
  EXPECT_EQ(ListTexts(dlg), observations);
  EXPECT_TRUE(dlg.messages.empty());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1003)->isEnabled());

  // Again, with a file of another kind and a folder without inputs: the list
  // stays, and each rule is said once.
  Drop(viewport, {folder, folder + "/notes.txt", folder + "/empty"});
  EXPECT_EQ(ListTexts(dlg), observations);
  std::string duplicates;
  for (const std::string& path : observations) duplicates += (duplicates.empty() ? "" : "\n") + path;
  // Three messages in this order, each gathering its paths one to a line. notes.txt is named this
  // time because it was dropped itself, not found in a folder.
  EXPECT_EQ(dlg.messages, Strings({"File is already in the list. / " + duplicates,
                                   "These files are not RINEX observation files, not added: / " + folder + "/notes.txt",
                                   "These folders hold no RINEX observation files: / " + folder + "/empty"}));

  // A single file of the type is added like a chosen one.
  dlg.messages.clear();
  Drop(viewport, {folder + "/older/tarn091x.05o"});
  // The new file goes to the end. Sorted in among the others it would stand before the names that
  // start with a small t.
  EXPECT_EQ(ListTexts(dlg).back(), folder + "/older/tarn091x.05o");
  EXPECT_TRUE(dlg.messages.empty());
}

// --- The open dialog's filters ---------------------------------------------

TEST(JoinDlgFilters, TheFirstFilterShowsEveryInputFormInAnyLetterCase) {
  testing_support::TempDir dir;
  const Strings shown = {"TARN0920.05O",         "tarn0921.05o.gz",     "TARN0922.05D.Z",
                         "tarn0923.05d.bz2",     "site.OBS",            "X00ABC_R_20050920000_01H_30S_MO.rnx",
                         "X00ABC_R_20050920100_01H_30S_MO.crx.gz", "Y00ABC_R_20050920000_01H_30S_MO.RNX.GZ"};
  // Near misses: a navigation file with an accepted compression, a B-file, and an observation file
  // in an archive form that the filter does not name.
  const Strings hidden = {"notes.txt", "tarn0920.05n.gz", "BTARNA.001", "tarn0920.05o.zip"};
  for (const std::string& name : shown) testing_support::WriteFile(dir.File(name), "");
  for (const std::string& name : hidden) testing_support::WriteFile(dir.File(name), "");

  // Restores the real OpenFiles, then uses the file dialog it builds as a measuring device: it
  // notes the filter names and what the first filter lets through, and leaves without choosing a
  // file.
  struct FilterDlg : ScriptedJoinDlg {
    using ScriptedJoinDlg::ScriptedJoinDlg;
    bool OpenFiles(const std::string& filter, Strings* paths) override { return CJoinDlg::OpenFiles(filter, paths); }
    int ExecFileDialog(QFileDialog& dialog) override {
      // The platform's own dialog has no Qt widgets or model to inspect, so Qt's version is asked
      // for before the children are looked up.
      dialog.setOption(QFileDialog::DontUseNativeDialog);
      auto* model = dialog.findChild<QFileSystemModel*>();
      auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
      EXPECT_TRUE(model && combo);
      if (model == nullptr || combo == nullptr) return QDialog::Rejected;
      for (int i = 0; i < combo->count(); ++i) labels << combo->itemText(i);
      // The folder's entries, once the model has listed them.
      const QString where = QString::fromStdString(folder);
      QEventLoop loop;
      // The model reads folders in the background and reports through this signal. It is connected
      // before setDirectory, so the signal is not missed, and the folder is compared because
      // others may be loaded too.
      QObject::connect(model, &QFileSystemModel::directoryLoaded, &loop, [&](const QString& loaded) {
        if (QFileInfo(loaded) == QFileInfo(where)) loop.quit();
      });
      // Turns a wait that would not end into a test failure after 20 seconds.
      QTimer limit;
      QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        ADD_FAILURE() << "the file dialog did not list the folder";
        loop.quit();
      });
      limit.start(20000);
      dialog.setDirectory(where);
      loop.exec();
      const QModelIndex root = model->index(where);
      for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex entry = model->index(row, 0, root);
        // The model may keep names that fail the filter as disabled rows instead of hiding them,
        // so only enabled rows count as shown.
        if (model->flags(entry) & Qt::ItemIsEnabled) listed.push_back(model->fileName(entry).toStdString());
      }
      return QDialog::Rejected;
    }
    std::string folder;
    QStringList labels;
    Strings listed;
  } dlg(HeldWorker, HeldWorker);
  dlg.folder = dir.Path();
  // The filters depend on the file type, so RINEX is chosen before the open dialog is asked for.
  dlg.OnRinexFiles();
  dlg.OnAddFile();
  EXPECT_EQ(dlg.labels, QStringList({QStringLiteral("RINEX observation files (*.??o, *.obs, *.rnx, *.crx, *.??d, also .gz, .Z, .bz2)"),
                                     QStringLiteral("RINEX 2 observation files (*.??o, *.obs)"),
                                     QStringLiteral("RINEX 3 and 4 observation files (*.rnx)"),
                                     QStringLiteral("Compact RINEX (*.crx, *.??d)"),
                                     QStringLiteral("Compressed observation files (.gz, .Z, .bz2)"),
                                     QStringLiteral("All files (*)")}));
  Strings expected = shown;
  std::sort(expected.begin(), expected.end());
  // The order of the rows is not under test, so both lists are sorted and then compared as sets of
  // names.
  std::sort(dlg.listed.begin(), dlg.listed.end());
  EXPECT_EQ(dlg.listed, expected);
}

#ifndef Q_OS_WIN
// Closes the About box, noting that it was the About box.
void ExpectAboutAndClose(QWidget* modal, bool* seen) {
  *seen = qobject_cast<CAboutDlg*>(modal) != nullptr;
  EXPECT_EQ(modal->windowTitle(), "About Splicer");
  bool version = false;
  for (const QLabel* l : modal->findChildren<QLabel*>()) version = version || l->text() == "Splicer Version 4.0 <3-8-99>";
  EXPECT_TRUE(version);
  Click(Control<QPushButton>(*modal, 1));
}

TEST_F(JoinDlgTest, AboutDoesNothingWhileAJoinRuns) {
  AddFiles({"/d/B1.99", "/d/B2.99"});
  dlg.saves = {"/d/OUT.NEW"};
  g_release = false;
  bool checked = false;
  // Whatever opens is noted and closed, so that a failing test does not hang.
  bool modalOpened = false, menuOpened = false;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    // An open menu is a popup and not a modal dialog, so it needs a check of its own. Left open,
    // it would block the callback below, and the worker would not be released.
    if (QWidget* popup = QApplication::activePopupWidget()) {
      menuOpened = true;
      popup->close();
    }
    if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      modalOpened = true;
      modal->reject();
    }
  });
  closer.start();
  QTimer::singleShot(0, [&] {
    checked = true;
    QTest::keyClick(&dlg, Qt::Key_F1);
    const QPoint at(20, 20);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, dlg.mapToGlobal(at));
    QApplication::sendEvent(&dlg, &event);
    // Called directly as well, so the test also covers the handler itself and not just the key and
    // the menu that lead to it.
    dlg.OnAbout();
    // Gives the 5 ms timer about ten turns to notice something that opens with a delay, while the
    // join is still held.
    QTest::qWait(50);
    g_release = true;
  });
  Click(Control<QPushButton>(dlg, 1003));  // returns when the join has ended
  g_release = true;
  closer.stop();
  EXPECT_TRUE(checked);
  EXPECT_FALSE(modalOpened);
  EXPECT_FALSE(menuOpened);
  EXPECT_FALSE(Control<QProgressBar>(dlg, 1007)->isVisible());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1)->isVisible());
}

TEST_F(JoinDlgTest, AboutOpensFromTheContextMenuAndFromF1) {
  bool fromMenu = false, fromKey = false;
  QString item;
  // The menu runs its own event loop, so sending the context menu event below does not return
  // while the menu is open. A timer that fires inside that loop has to find the menu and press its
  // entry.
  auto* poll = new QTimer(&dlg);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->actions().isEmpty()) return;
    poll->stop();
    item = menu->actions().front()->text();
    // Set up before Return is pressed, because that key opens the About box, which needs this
    // callback to be closed again.
    dialog_test::WhenModal([&](QWidget* modal) { ExpectAboutAndClose(modal, &fromMenu); });
    menu->setActiveAction(menu->actions().front());
    QTest::keyClick(menu, Qt::Key_Return);
  });
  poll->start();
  const QPoint at(20, 20);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, dlg.mapToGlobal(at));
  QApplication::sendEvent(&dlg, &event);
  EXPECT_EQ(item, "&About Splicer...");
  EXPECT_TRUE(fromMenu);

  // Window shortcuts in Qt work in the active window, and a menu and the About box have been open
  // since the dialog was last in front, so it is made active again before F1 is pressed.
  dlg.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  dialog_test::WhenModal([&](QWidget* modal) { ExpectAboutAndClose(modal, &fromKey); });
  QTest::keyClick(&dlg, Qt::Key_F1);
  EXPECT_TRUE(fromKey);
}
#endif

// --- A real RINEX join from the dialog ------------------------------------

TEST(JoinDlgEndToEnd, TwoRinexFilesJoinFromTheDialog) {
  testing_support::TempDir dir;
  const std::string a = dir.File("SITE1.05O"), b = dir.File("SITE2.05O"), out = dir.File("SITE1.NUO");
  RinexGenOptions first;
  first.epochs = 5;
  first.interval = 1.0;
  first.satellites = 3;
  // The second file's options are derived from the first's with the same one-second interval, so
  // the expected result is simply the data of one file after the other.
  const RinexGenOptions second = FollowingFile(first, 1.0);
  ASSERT_TRUE(WriteRinexObs(a, first) && WriteRinexNav(dir.File("SITE1.05N"), first));
  ASSERT_TRUE(WriteRinexObs(b, second) && WriteRinexNav(dir.File("SITE2.05N"), second));

  // The first worker serves B-files and the second RINEX, so just the RINEX slot needs the real
  // join here.
  ScriptedJoinDlg dlg(HeldWorker, JoinRinexFiles);
  dlg.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  Click(Control<QRadioButton>(dlg, 1006));
  dlg.opens.push_back({b, a});  // listed out of time order
  Click(Control<QPushButton>(dlg, 1001));
  dlg.saves = {out};
  Click(Control<QPushButton>(dlg, 1003));

  EXPECT_EQ(dlg.messages, Strings());
  EXPECT_TRUE(ListTexts(dlg).empty());
  EXPECT_EQ(Control<QProgressBar>(dlg, 1007)->value(), 100);
  EXPECT_FALSE(Control<QProgressBar>(dlg, 1007)->isVisible());
  // The inputs are generated again in memory and put in time order, first then second, although
  // the list had them the other way round. This fails if the join keeps the list's order, loses
  // lines or repeats some.
  Strings expected = DataLines(MakeRinexObs(first));
  const Strings later = DataLines(MakeRinexObs(second));
  expected.insert(expected.end(), later.begin(), later.end());
  EXPECT_EQ(DataLines(testing_support::ReadFile(out)), expected);
  // The navigation files beside the inputs are joined without being listed. Their output takes its
  // name from the chosen one, SITE1.NUO to SITE1.NUN.
  EXPECT_TRUE(testing_support::FileExists(dir.File("SITE1.NUN")));
}

}  // namespace
