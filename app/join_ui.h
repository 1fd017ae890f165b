// JoinUi: the user-interface operations the join commands need.
//
// The main dialog implements it with its controls and the toolkit's file
// dialogs and message boxes; tests implement it with a scripted stand-in, so
// that the command rules run without a window. Every call comes from the
// user-interface thread. Texts are UTF-8.
#ifndef SPLICER_APP_JOIN_UI_H
#define SPLICER_APP_JOIN_UI_H

#include <string>
#include <vector>

// The icon of a message box: a refusal, or a report of what a join passed over.
enum MessageKind { MESSAGE_WARNING, MESSAGE_INFORMATION };

class JoinUi {
 public:
  virtual ~JoinUi() = default;

  // Shows text with one OK button and returns when the user closes it. text
  // is the fixed message; more, when not empty, is shown under it (what
  // failed and where, and the inputs passed over, one per line).
  virtual void ShowMessage(MessageKind kind, const std::string& text, const std::string& more) = 0;
  // Asks question with Yes and No; true for Yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // Asks text with Yes and No, No the default; more, when not empty, is
  // shown under it (the files concerned, one per line). True for Yes. Asked
  // while a join runs (whether to cancel it), the window goes on showing the
  // join's progress, and the question goes away as No when the join ends
  // before it is answered.
  virtual bool Confirm(const std::string& text, const std::string& more) = 0;

  // Open-file dialog, several files selectable. filter is in the two-bar
  // form "description|patterns|...||". True with every chosen file's full
  // path in *paths, in the dialog's order; false (paths untouched) when the
  // user cancels.
  virtual bool OpenFiles(const std::string& filter, std::vector<std::string>* paths) = 0;
  // Save-file dialog proposing initialName; it does not ask about an
  // existing file (the join command asks once about every file it would
  // replace). True with the full path in *path; false (path untouched) when
  // the user cancels.
  virtual bool SaveFile(const std::string& initialName, std::string* path) = 0;

  // The file list: one full path per entry, in the order added.
  virtual int GetListCount() const = 0;
  // Text of entry index; needs 0 <= index < GetListCount().
  virtual std::string GetListText(int index) const = 0;
  virtual void AppendToList(const std::string& text) = 0;
  // Needs 0 <= index < GetListCount().
  virtual void DeleteFromList(int index) = 0;
  virtual void ClearList() = 0;
  // Index of the selected entry, or -1 when none is selected.
  virtual int GetListSelection() const = 0;

  // Marks the entries of indices as the ones a refused join names; empty
  // removes the marks. Any change of the list removes them as well.
  virtual void HighlightEntries(const std::vector<int>& indices) = 0;
  // The first and last observation of entry index as the join's messages
  // write them ("YYYY-MM-DD hh:mm:ss"), as far as they have been read; false
  // (first and last untouched) while they are not known.
  virtual bool GetEntryTimes(int index, std::string* first, std::string* last) const = 0;

  // The status line under the list; "" empties it.
  virtual void SetStatusText(const std::string& text) = 0;

  // Enables or disables the Join and Remove buttons together.
  virtual void EnableJoinRemove(bool enable) = 0;
  // Checks the radio button of the file type (IDC_BFILES or IDC_RINEX).
  virtual void SelectFileType(int fileType) = 0;

  // joining true: the progress bar and a Cancel button show in place of
  // Exit, and every control that starts or changes something (list, Add,
  // Remove, Join, type, Options) refuses input; Cancel, Escape and closing
  // the window ask whether to cancel the join (JoinLogic::OnCancelJoin).
  // false undoes it exactly, leaving Join and Remove as EnableJoinRemove
  // last set them.
  virtual void SetJoining(bool joining) = 0;
  // Progress bar position, 0 to 100.
  virtual void SetProgressPos(int percent) = 0;

  // The busy cursor: show it, show it again (something may have changed it),
  // remove it. Show and remove come in pairs.
  virtual void BeginWaitCursor() = 0;
  virtual void RestoreWaitCursor() = 0;
  virtual void EndWaitCursor() = 0;

  // Dispatches the window's pending events and those arriving within
  // milliseconds, then returns; the calling thread sleeps while none arrive.
  virtual void PumpMessagesFor(int milliseconds) = 0;
};

#endif  // SPLICER_APP_JOIN_UI_H
