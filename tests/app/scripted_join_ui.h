// A scripted stand-in for the main dialog: answers the file dialogs and
// questions from a script and records every call, so that the join commands
// run without a window.
#ifndef SPLICER_TESTS_APP_SCRIPTED_JOIN_UI_H
#define SPLICER_TESTS_APP_SCRIPTED_JOIN_UI_H

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/join_ui.h"
#include "app/resource.h"

namespace app_test {

// The window and its dialogs, answering from a script and recording calls.
class ScriptedUi : public JoinUi {
 public:
  struct Message {
    MessageKind kind;
    std::string text;
    std::string more;
  };

  // Script: one entry per dialog shown; std::nullopt is Cancel.
  std::deque<std::optional<std::vector<std::string>>> openAnswers;
  // A std::nullopt entry is a scripted Cancel, whereas an empty queue means the dialog was not
  // expected at all and fails the test.
  std::deque<std::optional<std::string>> saveAnswers;
  std::deque<bool> yesNoAnswers;
  std::deque<bool> confirmAnswers;  // Confirm; an unscripted one fails the test
  // GetEntryTimes: first and last observation of list entries by index.
  std::map<int, std::pair<std::string, std::string>> entryTimes;
  // Lets a test act in the middle of a join, for example to change state between two polls. It may
  // be left empty.
  std::function<void()> onPump;  // runs on every pass of a join's polling

  // Records.
  std::vector<Message> messages;
  // Filled before the script is consulted, so an unexpected question or dialog is recorded too.
  std::vector<std::string> questions, openFilters, saveProposals;
  std::vector<Message> confirmations;  // kind unused
  std::vector<std::string> statuses;   // every status line set
  std::vector<std::vector<int>> highlights;
  std::vector<std::string> list;
  // -1 means no selection. Tests set it directly, and deleting an entry or clearing the list
  // resets it.
  int selection = -1;
  bool joinRemoveEnabled = false;  // the dialog opens with both disabled
  int checkedType = IDC_BFILES;
  bool joining = false;
  // Counts switches in both directions, so one complete join adds two.
  int joiningChanges = 0;
  std::vector<int> progress;
  // waitDepth is begins minus ends and is back at 0 when the calls are balanced; the other two
  // only count up.
  int waitDepth = 0, waitBegun = 0, waitRestored = 0;
  int pumps = 0;

  void ShowMessage(MessageKind kind, const std::string& text, const std::string& more) override {
    messages.push_back({kind, text, more});
  }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    if (yesNoAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << question;
      // ADD_FAILURE does not stop the test, so the caller still needs an answer; No lets the
      // command run on to its end.
      return false;
    }
    bool answer = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return answer;
  }
  bool Confirm(const std::string& text, const std::string& more) override {
    // The kind is only there to complete the struct, as Confirm has none to pass on.
    confirmations.push_back({MESSAGE_WARNING, text, more});
    if (confirmAnswers.empty()) {
      ADD_FAILURE() << "unexpected question: " << text;
      return false;
    }
    bool answer = confirmAnswers.front();
    confirmAnswers.pop_front();
    return answer;
  }
  bool OpenFiles(const std::string& filter, std::vector<std::string>* paths) override {
    openFilters.push_back(filter);
    if (openAnswers.empty()) {
      ADD_FAILURE() << "unexpected open dialog";
      return false;
    }
    // Copied before pop_front, which destroys the element that a reference would point to.
    std::optional<std::vector<std::string>> answer = openAnswers.front();
    openAnswers.pop_front();
    // On Cancel the entry is used up, but *paths keeps what the caller had in it.
    if (!answer) return false;
    *paths = *answer;
    return true;
  }
  bool SaveFile(const std::string& initialName, std::string* path) override {
    saveProposals.push_back(initialName);
    if (saveAnswers.empty()) {
      ADD_FAILURE() << "unexpected save dialog";
      return false;
    }
    std::optional<std::string> answer = saveAnswers.front();
    saveAnswers.pop_front();
    if (!answer) return false;
    *path = *answer;
    return true;
  }
  int GetListCount() const override { return static_cast<int>(list.size()); }
  // at() throws for an index outside the list; a negative one turns into a huge size_t and throws
  // as well.
  std::string GetListText(int index) const override { return list.at(static_cast<size_t>(index)); }
  void AppendToList(const std::string& text) override { list.push_back(text); }
  void DeleteFromList(int index) override {
    // The index must be that of an existing entry. Later entries move down by one, while
    // entryTimes keeps its keys, so a script using both has to allow for the shift.
    list.erase(list.begin() + index);
    selection = -1;
  }
  void ClearList() override {
    list.clear();
    selection = -1;
  }
  int GetListSelection() const override { return selection; }
  void HighlightEntries(const std::vector<int>& indices) override { highlights.push_back(indices); }
  bool GetEntryTimes(int index, std::string* first, std::string* last) const override {
    const auto known = entryTimes.find(index);
    // An index without scripted times stands for a file whose times are not known; both outputs
    // are left untouched.
    if (known == entryTimes.end()) return false;
    *first = known->second.first;
    *last = known->second.second;
    return true;
  }
  void SetStatusText(const std::string& text) override { statuses.push_back(text); }
  void EnableJoinRemove(bool enable) override { joinRemoveEnabled = enable; }
  void SelectFileType(int fileType) override { checkedType = fileType; }
  void SetJoining(bool on) override {
    // Each call must change the state. As joining starts out false, the first call has to be
    // SetJoining(true).
    EXPECT_NE(joining, on) << "joining state set twice";
    joining = on;
    ++joiningChanges;
  }
  void SetProgressPos(int percent) override { progress.push_back(percent); }
  void BeginWaitCursor() override {
    ++waitDepth;
    ++waitBegun;
  }
  void RestoreWaitCursor() override {
    // Restoring is valid only between a begin and its end, and it leaves the depth as it is.
    EXPECT_GT(waitDepth, 0);
    ++waitRestored;
  }
  void EndWaitCursor() override { --waitDepth; }
  void PumpMessagesFor(int milliseconds) override {
    EXPECT_GT(milliseconds, 0) << "the polling must not spin";
    ++pumps;
    // Runs after the count is raised, so the hook sees pumps at 1 on the first pass.
    if (onPump) onPump();
    // Gives the worker thread a chance to run without sleeping for the requested time, which keeps
    // the tests fast.
    std::this_thread::yield();
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const Message& m : messages) texts.push_back(m.text);
    return texts;
  }
};

}  // namespace app_test

#endif  // SPLICER_TESTS_APP_SCRIPTED_JOIN_UI_H
