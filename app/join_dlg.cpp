#include "app/join_dlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QStringList>
#include <QTimer>

#ifdef Q_OS_WIN
#include "app/system_menu.h"
#else
#include <QContextMenuEvent>
#include <QMenu>
#endif

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/dialog_units.h"
#include "app/file_filter.h"
#include "app/options_dlg.h"
#include "app/resource.h"

namespace {

const char kMessageTitle[] = "Splicer";
// Lines of detail shown in a message box's text; more go behind "Show Details".
const int kMaxInformativeLines = 8;

QString ControlName(int number) { return QStringLiteral("control%1").arg(number); }

// A message box as wide as its longest line, up to the screen's width, so
// that a detail naming a file does not break inside the file's name; only a
// line wider than the screen wraps (at blanks and path separators). The
// toolkit's own sizing stops at about half the screen.
class WideMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);  // the toolkit's size first
    FitLongestLine();
  }
  // The toolkit sizes the box again on later events (a style or font
  // change); every new size is widened again.
  void resizeEvent(QResizeEvent* event) override {
    QMessageBox::resizeEvent(event);
    if (isVisible()) FitLongestLine();
  }

 private:
  void FitLongestLine() {
    if (m_bFitting) return;
    m_bFitting = true;
    Fit();
    m_bFitting = false;
  }
  void Fit() {
    layout()->activate();  // the labels' widths as the toolkit's size gives them
    int wanted = width();
    for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
      const QLabel* label = findChild<QLabel*>(QLatin1String(name));
      if (label == nullptr || label->text().isEmpty()) continue;
      const QFontMetrics metrics(label->font());
      int longest = 0;
      for (const QString& line : label->text().split(QLatin1Char('\n')))
        longest = qMax(longest, metrics.horizontalAdvance(line));
      // What the box needs beside the label stays; the label grows to the
      // line (and a little for rounding).
      wanted = qMax(wanted, width() - label->width() + longest + metrics.averageCharWidth());
    }
    const QScreen* where = screen();
    if (where != nullptr) wanted = qMin(wanted, where->availableGeometry().width());
    if (wanted <= width()) return;
    const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wanted) : this->height();
    setFixedSize(wanted, qMax(height, layout()->totalMinimumSize().height()));
  }

  bool m_bFitting = false;
};

QPushButton* AddButton(QWidget* parent, int number, const char* text, QRect rect) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(ControlName(number));
  button->setGeometry(rect);
  return button;
}

QRadioButton* AddRadio(QWidget* parent, int number, const char* text, QRect rect) {
  auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
  radio->setObjectName(ControlName(number));
  radio->setGeometry(rect);
  return radio;
}

}  // namespace

CJoinDlg::CJoinDlg(JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      m_logic(*this, pfnBFiles, pfnRinex) {
  setObjectName(QStringLiteral("dialog%1").arg(IDD_JOIN_DIALOG));
  setWindowTitle(QStringLiteral("Join Files"));
  setWindowIcon(SplicerIcon());
  setFont(DialogFont());
  CreateControls();
  SelectFileType(m_logic.GetFileType());
  EnableJoinRemove(false);
#ifndef Q_OS_WIN
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &CJoinDlg::OnAbout);
#endif
}

CJoinDlg::~CJoinDlg() {
  while (m_nWaitCursors > 0) EndWaitCursor();
}

void CJoinDlg::CreateControls() {
  const DialogUnits du(font());
  setFixedSize(du.Size(271, 173));

  // Disabling this one container locks every control of the list and the
  // type during a join while keeping each control's own enabled state.
  m_pControls = new QWidget(this);
  m_pControls->setObjectName(QStringLiteral("controls"));
  m_pControls->setGeometry(rect());

  auto* label = new QLabel(QStringLiteral("&Files to be joined"), m_pControls);
  label->setGeometry(du.Rect(10, 5, 57, 8));
  m_pList = new QListWidget(m_pControls);
  m_pList->setObjectName(ControlName(IDC_FILE_LIST));
  m_pList->setGeometry(du.Rect(10, 18, 163, 144));
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  label->setBuddy(m_pList);

  auto* add = AddButton(m_pControls, IDC_ADD_FILE, "&Add File to List", du.Rect(185, 18, 77, 14));
  m_pRemove = AddButton(m_pControls, IDC_REMOVE_FILE, "&Remove File from List", du.Rect(185, 37, 77, 14));
  m_pJoin = AddButton(m_pControls, IDC_JOIN, "&Join Files in List", du.Rect(185, 57, 77, 14));
  auto* options = AddButton(m_pControls, IDC_OPTIONS, "&Options...", du.Rect(197, 78, 50, 14));

  auto* group = new QGroupBox(QStringLiteral("File Type to Join"), m_pControls);
  group->setObjectName(QStringLiteral("fileTypeGroup"));
  group->setGeometry(du.Rect(184, 97, 78, 39));
  // Siblings of the group box (not its children), so that they keep the
  // dialog's coordinates; being siblings they still exclude each other.
  m_pBFiles = AddRadio(m_pControls, IDC_BFILES, "B-Files", du.Rect(193, 108, 37, 10));
  m_pRinex = AddRadio(m_pControls, IDC_RINEX, "RINEX Files", du.Rect(193, 121, 54, 10));

  m_pExit = AddButton(this, IDC_OK, "&Exit", du.Rect(197, 147, 50, 14));
  m_pExit->setDefault(true);
  m_pProgress = new QProgressBar(this);
  m_pProgress->setObjectName(ControlName(IDC_PROGRESS));
  m_pProgress->setGeometry(du.Rect(183, 147, 80, 14));
  m_pProgress->setRange(0, 100);
  m_pProgress->setValue(0);
  m_pProgress->setTextVisible(false);
  m_pProgress->hide();

  connect(add, &QPushButton::clicked, this, &CJoinDlg::OnAddFile);
  connect(m_pRemove, &QPushButton::clicked, this, &CJoinDlg::OnRemoveFile);
  connect(m_pJoin, &QPushButton::clicked, this, &CJoinDlg::OnJoin);
  connect(options, &QPushButton::clicked, this, &CJoinDlg::OnOptions);
  connect(m_pBFiles, &QRadioButton::clicked, this, &CJoinDlg::OnBFiles);
  connect(m_pRinex, &QRadioButton::clicked, this, &CJoinDlg::OnRinexFiles);
  connect(m_pExit, &QPushButton::clicked, this, &CJoinDlg::accept);
}

void CJoinDlg::OnOptions() {
  if (m_logic.IsJoining()) return;
  COptionsDlg options(this);
  options.m_nMaxGap = m_logic.GetMaxGap();
  if (options.exec() == QDialog::Accepted) m_logic.SetMaxGap(options.m_nMaxGap);
}

void CJoinDlg::OnAbout() {
  // Its modal loop would hold up the join's progress and end.
  if (m_logic.IsJoining()) return;
  CAboutDlg about(this);
  about.exec();
}

void CJoinDlg::ShowMessage(MessageKind kind, const std::string& text, const std::string& more) {
  WideMessageBox box(kind == MESSAGE_INFORMATION ? QMessageBox::Information : QMessageBox::Warning,
                  QString::fromUtf8(kMessageTitle), QString::fromStdString(text), QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  if (!more.empty()) {
    const QString all = QString::fromStdString(more);
    const QStringList lines = all.split(QLatin1Char('\n'));
    if (lines.size() <= kMaxInformativeLines) {
      box.setInformativeText(all);
    } else {
      QStringList shown = lines.mid(0, kMaxInformativeLines);
      shown << QStringLiteral("(%1 more lines under Show Details)").arg(lines.size() - kMaxInformativeLines);
      box.setInformativeText(shown.join(QLatin1Char('\n')));
      box.setDetailedText(all);
    }
  }
  box.exec();
}

bool CJoinDlg::AskYesNo(const std::string& question) {
  return QMessageBox::question(this, QString::fromUtf8(kMessageTitle), QString::fromStdString(question),
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool CJoinDlg::OpenFiles(const std::string& filter, std::vector<std::string>* paths) {
  const QStringList chosen = QFileDialog::getOpenFileNames(this, QString(), m_strLastFolder,
                                                           QString::fromStdString(QtFilterFromBars(filter)));
  if (chosen.isEmpty()) return false;
  m_strLastFolder = QFileInfo(chosen.front()).absolutePath();
  std::vector<std::string> result;
  for (const QString& path : chosen) result.push_back(QDir::toNativeSeparators(path).toStdString());
  *paths = std::move(result);
  return true;
}

bool CJoinDlg::SaveFile(const std::string& initialName, std::string* path) {
  const QString chosen = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(initialName));
  if (chosen.isEmpty()) return false;
  *path = QDir::toNativeSeparators(chosen).toStdString();
  return true;
}

int CJoinDlg::GetListCount() const { return m_pList->count(); }

std::string CJoinDlg::GetListText(int index) const { return m_pList->item(index)->text().toStdString(); }

void CJoinDlg::AppendToList(const std::string& text) { m_pList->addItem(QString::fromStdString(text)); }

void CJoinDlg::DeleteFromList(int index) {
  delete m_pList->takeItem(index);
  // The list would make the next entry current and selected: a further
  // Remove would take a file the user never chose.
  m_pList->setCurrentRow(-1);
  m_pList->clearSelection();
}

void CJoinDlg::ClearList() { m_pList->clear(); }

int CJoinDlg::GetListSelection() const {
  const QList<QListWidgetItem*> selected = m_pList->selectedItems();
  return selected.isEmpty() ? -1 : m_pList->row(selected.front());
}

void CJoinDlg::EnableJoinRemove(bool enable) {
  m_pJoin->setEnabled(enable);
  m_pRemove->setEnabled(enable);
}

void CJoinDlg::SelectFileType(int fileType) { (fileType == IDC_RINEX ? m_pRinex : m_pBFiles)->setChecked(true); }

void CJoinDlg::SetJoining(bool joining) {
  m_pControls->setEnabled(!joining);
  m_pExit->setVisible(!joining);
  m_pProgress->setVisible(joining);
}

void CJoinDlg::SetProgressPos(int percent) { m_pProgress->setValue(percent); }

void CJoinDlg::BeginWaitCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++m_nWaitCursors;
}

void CJoinDlg::RestoreWaitCursor() {
  if (m_nWaitCursors > 0) QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

void CJoinDlg::EndWaitCursor() {
  if (m_nWaitCursors == 0) return;
  QApplication::restoreOverrideCursor();
  --m_nWaitCursors;
}

void CJoinDlg::PumpMessagesFor(int milliseconds) {
  // Sleeps in the event loop, waking for every event, until the timer ends it.
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

void CJoinDlg::accept() {
  if (m_logic.IsJoining()) return;
  QDialog::accept();
}

void CJoinDlg::reject() {
  if (m_logic.IsJoining()) return;
  QDialog::reject();
}

void CJoinDlg::closeEvent(QCloseEvent* event) {
  if (m_logic.IsJoining()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

#ifdef Q_OS_WIN
void CJoinDlg::showEvent(QShowEvent* event) {
  if (!m_bSystemMenuDone) {
    AppendAboutToSystemMenu(this, QString::fromUtf8(kAboutMenuText));
    m_bSystemMenuDone = true;
  }
  QDialog::showEvent(event);
}

bool CJoinDlg::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  if (eventType == "windows_generic_MSG" && IsAboutSysCommand(message)) {
    OnAbout();
    *result = 0;
    return true;
  }
  return QDialog::nativeEvent(eventType, message, result);
}
#else
void CJoinDlg::contextMenuEvent(QContextMenuEvent* event) {
  if (m_logic.IsJoining()) return;  // its only item, About, waits for the join
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromUtf8(kAboutMenuText));
  if (menu.exec(event->globalPos()) == about) OnAbout();
}
#endif
