// CJoinDlg: the main dialog "Join Files" - the list of files to join, the
// buttons that add, remove and join them, the file type, Options, the
// timeline of the listed files under the list, a status line, Exit, and the
// progress bar and Cancel button that take Exit's place during a join.
//
// The commands' rules live in JoinLogic; this class gives them a window by
// implementing JoinUi with Qt widgets, the toolkit's file dialogs and message
// boxes. Tests may override the JoinUi functions (the file dialogs, the
// messages) and ExecMessageBox to run the real window without modal dialogs.
//
// The window can be resized; the list and the timeline grow with it. The
// times of every listed file are read on a thread of the dialog's own
// (InputTimesReader) as files are added, and the timeline is redrawn as each
// arrives; no reading happens on the user-interface thread, and none while
// a join runs.
#ifndef SPLICER_APP_JOIN_DLG_H
#define SPLICER_APP_JOIN_DLG_H

#include <QDialog>
#include <QString>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/join_core.h"
#include "app/join_logic.h"
#include "app/join_ui.h"
#include "app/times_reader.h"

class FileList;
class QFileDialog;
class QLabel;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTimer;
class TimelineWidget;

class CJoinDlg : public QDialog, public JoinUi {
  Q_OBJECT

 public:
  // pfnBFiles and pfnRinex: the join workers (JoinBFiles and JoinRinexFiles
  // in the application). The dialog starts idle: empty list, B-Files, Join
  // and Remove disabled, the progress bar and Cancel hidden, a maximum gap
  // of 120 s.
  CJoinDlg(JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex, QWidget* parent = nullptr);
  ~CJoinDlg() override;

  JoinLogic& Logic() { return m_logic; }

  // Command handlers of the buttons, also callable directly.
  void OnAddFile() { m_logic.OnAddFile(); }
  void OnRemoveFile() { m_logic.OnRemoveFile(); }
  void OnJoin() { m_logic.OnJoin(); }
  void OnCancelJoin() { m_logic.OnCancelJoin(); }
  void OnBFiles() { m_logic.OnBFiles(); }
  void OnRinexFiles() { m_logic.OnRinexFiles(); }
  // Edits the maximum gap in COptionsDlg; OK keeps the new value.
  void OnOptions();
  // Shows CAboutDlg modally; does nothing while a join runs.
  void OnAbout();

  // The function that reads one file's times (ReadInputTimes unless a test
  // sets another). Set it before files are listed.
  void SetTimesReadFunction(InputTimesReader::ReadFunction read);
  // Listed files whose times are still being read.
  int PendingTimes() const;
  // The tooltip of list entry row: its full path and its times, or why
  // they cannot be read, or that they are being read.
  QString EntryTooltip(int row) const;

  // JoinUi, with the window's controls and the toolkit's dialogs.
  void ShowMessage(MessageKind kind, const std::string& text, const std::string& more) override;
  bool AskYesNo(const std::string& question) override;
  bool Confirm(const std::string& text, const std::string& more) override;
  bool OpenFiles(const std::string& filter, std::vector<std::string>* paths) override;
  bool SaveFile(const std::string& initialName, std::string* path) override;
  int GetListCount() const override;
  std::string GetListText(int index) const override;
  void AppendToList(const std::string& text) override;
  void DeleteFromList(int index) override;
  void ClearList() override;
  int GetListSelection() const override;
  void HighlightEntries(const std::vector<int>& indices) override;
  bool GetEntryTimes(int index, std::string* first, std::string* last) const override;
  void SetStatusText(const std::string& text) override;
  void EnableJoinRemove(bool enable) override;
  void SelectFileType(int fileType) override;
  void SetJoining(bool joining) override;
  void SetProgressPos(int percent) override;
  void BeginWaitCursor() override;
  void RestoreWaitCursor() override;
  void EndWaitCursor() override;
  void PumpMessagesFor(int milliseconds) override;

 signals:
  // Every listed file's times have been read (or found unreadable).
  void timesSettled();

 public slots:
  // Exit, Enter, Escape and the close box end the dialog; during a join,
  // Escape and the close box ask whether to cancel it instead, and Enter
  // does nothing.
  void accept() override;
  void reject() override;

 protected:
  // Runs a message box of the dialog modally and returns the button
  // pressed; tests override it to look at the box without a modal loop.
  virtual int ExecMessageBox(QMessageBox& box);
  // Runs a file dialog of the dialog modally and returns its result; tests
  // override it to look at the dialog and choose without a modal loop.
  virtual int ExecFileDialog(QFileDialog& dialog);

  void closeEvent(QCloseEvent* event) override;
#ifdef Q_OS_WIN
  void showEvent(QShowEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#else
  void contextMenuEvent(QContextMenuEvent* event) override;
#endif

 private:
  void CreateControls();
  void StartReader(InputTimesReader::ReadFunction read);
  // A result of the reader, on this thread.
  void OnTimesRead(std::uint64_t generation, const std::string& path, bool rinex, const InputTimes& times);
  // The timeline from the list and the times read.
  void RefreshTimes();
  void OnListSelectionChanged();
  void OnTimelineClicked(int index);

  QWidget* m_pControls;   // every control that starts or changes something
  FileList* m_pList;      // 1000
  QPushButton* m_pRemove; // 1002
  QPushButton* m_pJoin;   // 1003
  QRadioButton* m_pBFiles;  // 1005
  QRadioButton* m_pRinex;   // 1006
  QPushButton* m_pExit;   // 1
  QPushButton* m_pCancel; // 2
  QProgressBar* m_pProgress;  // 1007
  TimelineWidget* m_pTimeline;
  QLabel* m_pStatus;
  QString m_strLastFolder;    // where the open dialog was last left
  int m_nWaitCursors = 0;     // busy cursors this dialog has put up
  std::vector<int> m_highlighted;       // entries a refusal named
  std::map<std::string, InputTimes> m_times;  // by listed path, for the current type
  int m_nPending = 0;                         // listed paths without times yet
  QTimer* m_pRefresh;  // redraws the timeline while results arrive, at most every 250 ms
  std::unique_ptr<InputTimesReader> m_pReader;
#ifdef Q_OS_WIN
  bool m_bSystemMenuDone = false;
#endif
  JoinLogic m_logic;
};

#endif  // SPLICER_APP_JOIN_DLG_H
