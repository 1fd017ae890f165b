// CJoinDlg: the main dialog "Join Files" - the list of files to join, the
// buttons that add, remove and join them, the file type, Options, Exit and the
// progress bar that takes Exit's place during a join.
//
// The commands' rules live in JoinLogic; this class gives them a window by
// implementing JoinUi with Qt widgets, the toolkit's file dialogs and message
// boxes. Tests may override the JoinUi functions (the file dialogs, the
// messages) to run the real window without modal dialogs.
#ifndef SPLICER_APP_JOIN_DLG_H
#define SPLICER_APP_JOIN_DLG_H

#include <QDialog>
#include <QString>

#include "app/join_logic.h"
#include "app/join_ui.h"

class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;

class CJoinDlg : public QDialog, public JoinUi {
  Q_OBJECT

 public:
  // pfnBFiles and pfnRinex: the join workers (JoinBFiles and JoinRinexFiles
  // in the application). The dialog starts idle: empty list, B-Files, Join
  // and Remove disabled, the progress bar hidden, a maximum gap of 120 s.
  CJoinDlg(JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex, QWidget* parent = nullptr);
  ~CJoinDlg() override;

  JoinLogic& Logic() { return m_logic; }

  // Command handlers of the buttons, also callable directly.
  void OnAddFile() { m_logic.OnAddFile(); }
  void OnRemoveFile() { m_logic.OnRemoveFile(); }
  void OnJoin() { m_logic.OnJoin(); }
  void OnBFiles() { m_logic.OnBFiles(); }
  void OnRinexFiles() { m_logic.OnRinexFiles(); }
  // Edits the maximum gap in COptionsDlg; OK keeps the new value.
  void OnOptions();
  // Shows CAboutDlg modally; does nothing while a join runs.
  void OnAbout();

  // JoinUi, with the window's controls and the toolkit's dialogs.
  void ShowMessage(MessageKind kind, const std::string& text, const std::string& more) override;
  bool AskYesNo(const std::string& question) override;
  bool OpenFiles(const std::string& filter, std::vector<std::string>* paths) override;
  bool SaveFile(const std::string& initialName, std::string* path) override;
  int GetListCount() const override;
  std::string GetListText(int index) const override;
  void AppendToList(const std::string& text) override;
  void DeleteFromList(int index) override;
  void ClearList() override;
  int GetListSelection() const override;
  void EnableJoinRemove(bool enable) override;
  void SelectFileType(int fileType) override;
  void SetJoining(bool joining) override;
  void SetProgressPos(int percent) override;
  void BeginWaitCursor() override;
  void RestoreWaitCursor() override;
  void EndWaitCursor() override;
  void PumpMessagesFor(int milliseconds) override;

 public slots:
  // Exit, Enter, Escape and the close box end the dialog, except while a
  // join runs.
  void accept() override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;
#ifdef Q_OS_WIN
  void showEvent(QShowEvent* event) override;
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#else
  void contextMenuEvent(QContextMenuEvent* event) override;
#endif

 private:
  void CreateControls();

  QWidget* m_pControls;   // every control that starts or changes something
  QListWidget* m_pList;   // 1000
  QPushButton* m_pRemove; // 1002
  QPushButton* m_pJoin;   // 1003
  QRadioButton* m_pBFiles;  // 1005
  QRadioButton* m_pRinex;   // 1006
  QPushButton* m_pExit;   // 1
  QProgressBar* m_pProgress;  // 1007
  QString m_strLastFolder;    // where the open dialog was last left
  int m_nWaitCursors = 0;     // busy cursors this dialog has put up
#ifdef Q_OS_WIN
  bool m_bSystemMenuDone = false;
#endif
  JoinLogic m_logic;
};

#endif  // SPLICER_APP_JOIN_DLG_H
