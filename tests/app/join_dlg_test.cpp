// The real "Join Files" dialog under the offscreen platform: its start state
// and layout, the controls wired to the commands, the locked window during a
// join, the About box, and one real RINEX join from the dialog.
#include "app/join_dlg.h"

#include <gtest/gtest.h>

#include <QApplication>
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

#include <atomic>
#include <deque>
#include <string>
#include <thread>
#include <vector>

#include "app/about_dlg.h"
#include "app/dialog_units.h"
#include "app/options_dlg.h"
#include "dialog_test_support.h"
#include "join/status.h"
#include "rinex/rinex_join.h"
#include "support/test_files.h"
#include "tools/rinex_gen.h"

namespace {

const auto* const kQt = ::testing::AddGlobalTestEnvironment(new dialog_test::QtEnvironment);

using Strings = std::vector<std::string>;

// A worker of the test's own, held until the test releases it.
std::atomic<bool> g_release{true};
unsigned HeldWorker(void* p) {
  auto* job = static_cast<JoinJob*>(p);
  job->SetProgress(0.5f);
  while (!g_release) std::this_thread::yield();
  job->SetProgress(1.0f);
  job->SetStatus(JOIN_DONE);
  return 1;
}

// The real dialog with its file dialogs and questions answered by a script
// and its messages recorded, so that no modal window blocks the test.
class ScriptedJoinDlg : public CJoinDlg {
 public:
  ScriptedJoinDlg(JoinWorkerProc bfiles, JoinWorkerProc rinex) : CJoinDlg(bfiles, rinex) {}

  std::deque<Strings> opens;
  std::deque<std::string> saves;
  std::deque<bool> answers;
  Strings messages;

  bool OpenFiles(const std::string&, Strings* paths) override {
    if (opens.empty()) return false;
    *paths = opens.front();
    opens.pop_front();
    return true;
  }
  bool SaveFile(const std::string&, std::string* path) override {
    if (saves.empty()) return false;
    *path = saves.front();
    saves.pop_front();
    return true;
  }
  bool AskYesNo(const std::string&) override {
    if (answers.empty()) return false;
    bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void ShowMessage(MessageKind, const std::string& text, const std::string& more) override {
    messages.push_back(more.empty() ? text : text + " / " + more);
  }
};

template <class T>
T* Control(QWidget& dlg, int number) {
  return dlg.findChild<T*>(QStringLiteral("control%1").arg(number));
}

Strings ListTexts(QWidget& dlg) {
  Strings texts;
  auto* list = Control<QListWidget>(dlg, 1000);
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton);
}

class JoinDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_release = true;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
  }
  void AddFiles(const Strings& files) {
    dlg.opens.push_back(files);
    Click(Control<QPushButton>(dlg, 1001));
  }
  ScriptedJoinDlg dlg{HeldWorker, HeldWorker};
};

TEST_F(JoinDlgTest, StartsIdleWithTheDescribedControls) {
  EXPECT_EQ(dlg.windowTitle(), "Join Files");
  EXPECT_FALSE(dlg.windowIcon().isNull());
  const DialogUnits du(dlg.font());
  EXPECT_EQ(dlg.size(), du.Size(271, 173));
  const struct {
    int number;
    const char* text;
    QRect rect;
  } buttons[] = {
      {1001, "&Add File to List", du.Rect(185, 18, 77, 14)},
      {1002, "&Remove File from List", du.Rect(185, 37, 77, 14)},
      {1003, "&Join Files in List", du.Rect(185, 57, 77, 14)},
      {1004, "&Options...", du.Rect(197, 78, 50, 14)},
      {1, "&Exit", du.Rect(197, 147, 50, 14)},
  };
  for (const auto& b : buttons) {
    auto* button = Control<QPushButton>(dlg, b.number);
    ASSERT_NE(button, nullptr) << b.number;
    EXPECT_EQ(button->text(), b.text);
    EXPECT_EQ(button->geometry(), b.rect) << b.number;
    EXPECT_TRUE(button->isVisible()) << b.number;
  }
  EXPECT_TRUE(Control<QPushButton>(dlg, 1)->isDefault());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1001)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dlg, 1002)->isEnabled());
  EXPECT_FALSE(Control<QPushButton>(dlg, 1003)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1004)->isEnabled());

  auto* list = Control<QListWidget>(dlg, 1000);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count(), 0);
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(list->geometry(), du.Rect(10, 18, 163, 144));

  auto* bfiles = Control<QRadioButton>(dlg, 1005);
  auto* rinex = Control<QRadioButton>(dlg, 1006);
  ASSERT_TRUE(bfiles && rinex);
  EXPECT_EQ(bfiles->text(), "B-Files");
  EXPECT_EQ(rinex->text(), "RINEX Files");
  EXPECT_TRUE(bfiles->isChecked());
  EXPECT_FALSE(rinex->isChecked());

  auto* progress = Control<QProgressBar>(dlg, 1007);
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(progress->isVisible());
  EXPECT_EQ(progress->geometry(), du.Rect(183, 147, 80, 14));

  const QGroupBox* group = dlg.findChild<QGroupBox*>();
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->title(), "File Type to Join");
  bool label = false;
  for (const QLabel* l : dlg.findChildren<QLabel*>()) label = label || l->text() == "&Files to be joined";
  EXPECT_TRUE(label);
  EXPECT_EQ(dlg.Logic().GetMaxGap(), 120u);
}

TEST_F(JoinDlgTest, AddAndRemoveFollowTheListRules) {
  AddFiles({"/d/B1.99", "/d/B2.99"});
  AddFiles({"/d/b1.99"});
  EXPECT_EQ(ListTexts(dlg), Strings({"/d/B1.99", "/d/B2.99"}));
  EXPECT_EQ(dlg.messages, Strings({"File is already in the list."}));
  EXPECT_TRUE(Control<QPushButton>(dlg, 1002)->isEnabled());
  EXPECT_TRUE(Control<QPushButton>(dlg, 1003)->isEnabled());

  auto* list = Control<QListWidget>(dlg, 1000);
  Click(Control<QPushButton>(dlg, 1002));  // nothing selected
  EXPECT_EQ(list->count(), 2);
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
  for (int row : {0, 1}) {
    SCOPED_TRACE(row);
    list->setCurrentRow(row);
    const int before = list->count();
    Click(Control<QPushButton>(dlg, 1002));
    EXPECT_EQ(list->count(), before - 1);
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(list->currentRow(), -1);
    // A second press without a new choice removes nothing.
    Click(Control<QPushButton>(dlg, 1002));
    EXPECT_EQ(list->count(), before - 1);
  }
  EXPECT_EQ(ListTexts(dlg), Strings({"/d/B2.99"}));
}

TEST_F(JoinDlgTest, TypeRadioAnsweredNoReturnsToTheCurrentType) {
  AddFiles({"/d/B1.99"});
  dlg.answers = {false};
  Click(Control<QRadioButton>(dlg, 1006));
  EXPECT_TRUE(Control<QRadioButton>(dlg, 1005)->isChecked());
  EXPECT_FALSE(Control<QRadioButton>(dlg, 1006)->isChecked());
  EXPECT_EQ(ListTexts(dlg).size(), 1u);
  dlg.answers = {true};
  Click(Control<QRadioButton>(dlg, 1006));
  EXPECT_TRUE(Control<QRadioButton>(dlg, 1006)->isChecked());
  EXPECT_TRUE(ListTexts(dlg).empty());
  EXPECT_TRUE(dlg.Logic().GetJob().m_bRinex);
}

TEST_F(JoinDlgTest, OptionsShowsTheGapAndOkKeepsTheNewOne) {
  const struct {
    bool ok;
    const char* typed;
    const char* shown;
    unsigned after;
  } steps[] = {{true, "300", "120", 300}, {false, "5", "300", 300}, {true, "0", "300", 0}};
  for (const auto& s : steps) {
    QString shown;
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

TEST_F(JoinDlgTest, ExitEnterAndEscapeEndTheDialog) {
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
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
  g_release = false;
  bool checked = false;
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
    EXPECT_FALSE(dlg.close());
    QTest::keyClick(&dlg, Qt::Key_Escape);
    QTest::keyClick(&dlg, Qt::Key_Return);
    EXPECT_TRUE(dlg.isVisible());
    g_release = true;
  });
  Click(Control<QPushButton>(dlg, 1003));
  g_release = true;
  EXPECT_TRUE(checked);
  EXPECT_TRUE(dlg.isVisible());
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
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    dialog_test::WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      informative = box->informativeText();
      detailed = box->detailedText();
      icon = box->icon();
      text = dialog_test::CloseMessageBox(box);
    });
    dlg.CJoinDlg::ShowMessage(c.kind, "Files overlap, cannot join", c.more);
    EXPECT_EQ(text, "Files overlap, cannot join");
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(informative.left(c.informativeStart.size()), c.informativeStart);
    EXPECT_EQ(detailed.isEmpty(), !c.details);
    if (c.details) {
      EXPECT_TRUE(informative.contains("4 more")) << informative.toStdString();
      EXPECT_FALSE(informative.contains("notice 9"));
      EXPECT_EQ(detailed.toStdString(), twelve);
    }
  }
}

TEST_F(JoinDlgTest, MessageBoxIsWideEnoughForADetailNamingAFile) {
  const QString path = QStringLiteral("/home/observer/gps/2024/site-north/BSITEB.001");
  const QString detail = QStringLiteral("The output ") + path + QStringLiteral(" cannot be put in place: Read-only file system");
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
      auto* label = modal->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
      ASSERT_NE(label, nullptr);
      boxWidth = modal->width();
      labelWidth = label->width();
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
      EXPECT_EQ(boxWidth, screenWidth);  // as wide as it can be before it wraps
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
      box->button(answer)->click();
    });
    EXPECT_EQ(dlg.CJoinDlg::AskYesNo("Proceed?"), answer == QMessageBox::Yes);
    EXPECT_EQ(asked, "Proceed?");
  }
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
    dlg.OnAbout();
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
  auto* poll = new QTimer(&dlg);
  poll->setInterval(5);
  QObject::connect(poll, &QTimer::timeout, [&, poll] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->actions().isEmpty()) return;
    poll->stop();
    item = menu->actions().front()->text();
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
  const RinexGenOptions second = FollowingFile(first, 1.0);
  ASSERT_TRUE(WriteRinexObs(a, first) && WriteRinexNav(dir.File("SITE1.05N"), first));
  ASSERT_TRUE(WriteRinexObs(b, second) && WriteRinexNav(dir.File("SITE2.05N"), second));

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
  Strings expected = DataLines(MakeRinexObs(first));
  const Strings later = DataLines(MakeRinexObs(second));
  expected.insert(expected.end(), later.begin(), later.end());
  EXPECT_EQ(DataLines(testing_support::ReadFile(out)), expected);
  EXPECT_TRUE(testing_support::FileExists(dir.File("SITE1.NUN")));
}

}  // namespace
