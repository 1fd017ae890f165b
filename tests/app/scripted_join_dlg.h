// The real "Join Files" dialog for tests: its file dialogs and questions
// answered by a script and its messages recorded (ScriptedJoinDlg), or its
// real message boxes shown without a modal loop and answered by a script
// (BoxedJoinDlg); and helpers to find and press its controls, wait for the
// times of its files, and hold a join worker at a gate.
#ifndef SPLICER_TESTS_APP_SCRIPTED_JOIN_DLG_H
#define SPLICER_TESTS_APP_SCRIPTED_JOIN_DLG_H

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "app/join_dlg.h"

namespace dialog_test {

using Strings = std::vector<std::string>;

// The real dialog with its file dialogs and questions answered by a script
// and its messages recorded, so that no modal window blocks the test.
class ScriptedJoinDlg : public CJoinDlg {
 public:
  ScriptedJoinDlg(JoinWorkerProc bfiles, JoinWorkerProc rinex) : CJoinDlg(bfiles, rinex) {}

  std::deque<Strings> opens;
  std::deque<std::string> saves;
  std::deque<bool> answers;   // AskYesNo; No once used up
  std::deque<bool> confirms;  // Confirm; No once used up
  Strings messages;           // "text" or "text / more"
  Strings confirmed;          // Confirm's questions, the same way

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
  bool Confirm(const std::string& text, const std::string& more) override {
    confirmed.push_back(more.empty() ? text : text + " / " + more);
    if (confirms.empty()) return false;
    bool answer = confirms.front();
    confirms.pop_front();
    return answer;
  }
  void ShowMessage(MessageKind, const std::string& text, const std::string& more) override {
    messages.push_back(more.empty() ? text : text + " / " + more);
  }
};

// The dialog with its real message boxes: each is shown (sized and placed
// as a modal run would), recorded, hidden again and answered from buttons
// (its default button, or OK, once the script is used up).
class BoxedJoinDlg : public ScriptedJoinDlg {
 public:
  using ScriptedJoinDlg::ScriptedJoinDlg;

  struct Box {
    QString text, informative, detailed;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QRect frame;   // the box's frame geometry when shown
    QRect screen;  // the available geometry of the dialog's screen
    int labelWidth = 0;  // of the label under the text
  };
  std::vector<Box> boxes;
  std::deque<QMessageBox::StandardButton> buttons;

  bool AskYesNo(const std::string& question) override { return CJoinDlg::AskYesNo(question); }
  bool Confirm(const std::string& text, const std::string& more) override { return CJoinDlg::Confirm(text, more); }
  void ShowMessage(MessageKind kind, const std::string& text, const std::string& more) override {
    CJoinDlg::ShowMessage(kind, text, more);
  }

 protected:
  int ExecMessageBox(QMessageBox& box) override {
    box.show();
    Box seen;
    seen.text = box.text();
    seen.informative = box.informativeText();
    seen.detailed = box.detailedText();
    seen.icon = box.icon();
    if (box.defaultButton() != nullptr) seen.defaultButton = box.standardButton(box.defaultButton());
    seen.frame = box.frameGeometry();
    seen.screen = screen()->availableGeometry();
    if (const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
      seen.labelWidth = label->width();
    boxes.push_back(seen);
    box.hide();
    if (!buttons.empty()) {
      const QMessageBox::StandardButton answer = buttons.front();
      buttons.pop_front();
      return answer;
    }
    return seen.defaultButton != QMessageBox::NoButton ? seen.defaultButton : QMessageBox::Ok;
  }
};

template <class T>
T* Control(QWidget& dlg, int number) {
  return dlg.findChild<T*>(QStringLiteral("control%1").arg(number));
}

inline Strings ListTexts(QWidget& dlg) {
  Strings texts;
  auto* list = Control<QListWidget>(dlg, 1000);
  for (int i = 0; i < list->count(); ++i) texts.push_back(list->item(i)->text().toStdString());
  return texts;
}

inline void Click(QWidget* widget) {
  ASSERT_NE(widget, nullptr);
  QTest::mouseClick(widget, Qt::LeftButton);
}

// Runs the event loop until every listed file's times are known; fails the
// test when they are not within 60 s.
inline void WaitForTimes(CJoinDlg& dlg) {
  if (dlg.PendingTimes() == 0) return;
  QEventLoop loop;
  QObject::connect(&dlg, &CJoinDlg::timesSettled, &loop, &QEventLoop::quit);
  QTimer limit;
  limit.setSingleShot(true);
  QObject::connect(&limit, &QTimer::timeout, &loop, [&loop] {
    ADD_FAILURE() << "the times of the listed files did not arrive";
    loop.quit();
  });
  limit.start(60000);
  loop.exec();
}

// A gate a worker (or a reader) waits at until the test opens it. The waits
// have a generous limit so that a broken program fails the test instead of
// hanging it.
class Gate {
 public:
  // The worker's side: says it has arrived, then waits for the gate.
  void Pass() {
    std::unique_lock<std::mutex> lock(m_lock);
    ++m_nArrived;
    m_changed.notify_all();
    m_changed.wait_for(lock, kLimit, [this] { return m_nOpened >= m_nArrived; });
  }
  // The test's side: waits until n have arrived in all.
  bool WaitForArrivals(int n) {
    std::unique_lock<std::mutex> lock(m_lock);
    return m_changed.wait_for(lock, kLimit, [&] { return m_nArrived >= n; });
  }
  // Lets every arrival so far, and the next n, through.
  void Open(int n = 1) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_nOpened = m_nArrived + n;
    m_changed.notify_all();
  }
  int Arrived() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_nArrived;
  }

 private:
  static constexpr std::chrono::seconds kLimit{30};
  std::mutex m_lock;
  std::condition_variable m_changed;
  int m_nArrived = 0;
  int m_nOpened = 0;
};

}  // namespace dialog_test

#endif  // SPLICER_TESTS_APP_SCRIPTED_JOIN_DLG_H
