/*
 * The main window shows the list and carries out what m_logic asks of it, such as messages, file
 * dialogs, list changes and progress, while user actions are passed on to m_logic. Beside this
 * runs the reading of times: AppendToList asks m_pReader, whose thread posts each result back to
 * OnTimesRead, which stores it in m_times by path. RefreshTimes then rebuilds the timeline from
 * the list and m_times. m_nPending counts the requests still open. During a join the list is
 * locked, the reader is paused, and closing the window turns into a request to cancel.
 */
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
#include <QListWidgetItem>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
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
#include "app/file_list.h"
#include "app/message_box.h"
#include "app/options_dlg.h"
#include "app/resource.h"
#include "app/timeline_widget.h"
#include "join/status.h"

namespace {

const char kMessageTitle[] = "Splicer";
// While times arrive, the timeline is redrawn at most this often (at once
// when the last arrives).
const int kRefreshMilliseconds = 250;
// The background of the entries a refusal named.
const QColor kHighlightedEntry(255, 222, 190);

// The names follow the resource numbers, so a widget can be looked up by them: 7 gives "control7".
QString ControlName(int number) { return QStringLiteral("control%1").arg(number); }

QPushButton* AddButton(QWidget* parent, int number, const char* text, QSize size) {
  auto* button = new QPushButton(QString::fromUtf8(text), parent);
  button->setObjectName(ControlName(number));
  button->setMinimumSize(size);
  return button;
}

QRadioButton* AddRadio(QWidget* parent, int number, const char* text) {
  auto* radio = new QRadioButton(QString::fromUtf8(text), parent);
  radio->setObjectName(ControlName(number));
  return radio;
}

// A one-line label that shortens its text in the middle to its width
// instead of widening the window (the full text is its tooltip).
class StatusLine : public QLabel {
 public:
  using QLabel::QLabel;
  // A width of 0 in both hints lets the layout make the label as narrow as it likes, whatever the
  // text.
  QSize minimumSizeHint() const override { return QSize(0, QLabel::minimumSizeHint().height()); }
  QSize sizeHint() const override { return QSize(0, QLabel::sizeHint().height()); }

 protected:
  // The text is shortened at each paint and not when it is set, so it follows the window's width
  // while text() keeps the full string.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QRect where = contentsRect();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(where, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideMiddle, where.width()));
  }
};

// An entry's tooltip: its path and what is known of its times.
QString TooltipOf(const QString& path, const InputTimes* times) {
  // A null pointer means that no result has come yet. A result with known false means that reading
  // was tried and failed.
  if (times == nullptr) return path + QStringLiteral("\nReading its times...");
  if (!times->known) return path + QStringLiteral("\nTimes cannot be read: ") + QString::fromStdString(times->problem);
  return path + QLatin1Char('\n') + QString::fromStdString(times->firstText) + QStringLiteral(" to ") +
         QString::fromStdString(times->lastText);
}

}  // namespace

// m_logic receives the dialog before any control exists, so its constructor must not call back.
// The order of the body matters too: the font is set before CreateControls measures it, and
// SelectFileType and EnableJoinRemove need the controls. The list starts empty, so Join and Remove
// start disabled.
CJoinDlg::CJoinDlg(JoinWorkerProc pfnBFiles, JoinWorkerProc pfnRinex, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      m_logic(*this, pfnBFiles, pfnRinex) {
  setObjectName(QStringLiteral("dialog%1").arg(IDD_JOIN_DIALOG));
  setWindowTitle(QStringLiteral("Join Files"));
  setWindowIcon(SplicerIcon());
  setFont(DialogFont());
  m_pRefresh = new QTimer(this);
  m_pRefresh->setSingleShot(true);
  m_pRefresh->setInterval(kRefreshMilliseconds);
  connect(m_pRefresh, &QTimer::timeout, this, &CJoinDlg::RefreshTimes);
  StartReader(ReadInputTimes);
  CreateControls();
  SelectFileType(m_logic.GetFileType());
  EnableJoinRemove(false);
#ifndef Q_OS_WIN
  auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(help, &QShortcut::activated, this, &CJoinDlg::OnAbout);
#endif
}

// Override cursors belong to the application and would outlast the dialog, so those still set are
// taken off here.
CJoinDlg::~CJoinDlg() {
  // The reader's thread posts to this object: it ends first.
  m_pReader.reset();
  while (m_nWaitCursors > 0) EndWaitCursor();
}

void CJoinDlg::StartReader(InputTimesReader::ReadFunction read) {
  // The assignment alone would create the new reader while the old one still existed; the reset
  // ends the old one first.
  m_pReader.reset();
  // The callback gets references, so the queued call takes copies that stay valid after the reader
  // moves on. With this object as its context, the call is dropped if the dialog is destroyed
  // first.
  m_pReader = std::make_unique<InputTimesReader>(
      std::move(read), [this](std::uint64_t generation, const std::string& path, bool rinex, const InputTimes& times) {
        // On the reader's thread: handed to this one.
        QMetaObject::invokeMethod(
            this, [this, generation, path, rinex, times] { OnTimesRead(generation, path, rinex, times); },
            Qt::QueuedConnection);
      });
}

void CJoinDlg::SetTimesReadFunction(InputTimesReader::ReadFunction read) { StartReader(std::move(read)); }

// Lays out three parts from top to bottom: the container with list and buttons, the timeline, and
// a row with status line, progress bar, Cancel and Exit. The timeline and the bottom row lie
// outside m_pControls, so they stay enabled during a join. Signals are connected last, when every
// widget a slot may touch exists.
void CJoinDlg::CreateControls() {
  const DialogUnits du(font());
  const QSize margin = du.Size(7, 5);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(margin.width(), margin.height(), margin.width(), margin.height());

  // Disabling this one container locks every control of the list and the
  // type during a join while keeping each control's own enabled state.
  m_pControls = new QWidget(this);
  m_pControls->setObjectName(QStringLiteral("controls"));
  auto* grid = new QGridLayout(m_pControls);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setHorizontalSpacing(du.Size(8, 0).width());

  auto* label = new QLabel(QStringLiteral("&Files to be joined"), m_pControls);
  grid->addWidget(label, 0, 0);
  m_pList = new FileList(m_pControls);
  m_pList->setObjectName(ControlName(IDC_FILE_LIST));
  m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
  m_pList->setMinimumSize(du.Size(163, 90));
  // The buddy makes Alt+F in the label move the focus to the list.
  label->setBuddy(m_pList);
  grid->addWidget(m_pList, 1, 0);

  auto* buttons = new QVBoxLayout;
  auto* add = AddButton(m_pControls, IDC_ADD_FILE, "&Add File to List", du.Size(77, 14));
  m_pRemove = AddButton(m_pControls, IDC_REMOVE_FILE, "&Remove File from List", du.Size(77, 14));
  m_pJoin = AddButton(m_pControls, IDC_JOIN, "&Join Files in List", du.Size(77, 14));
  auto* options = AddButton(m_pControls, IDC_OPTIONS, "&Options...", du.Size(50, 14));
  buttons->addWidget(add);
  buttons->addWidget(m_pRemove);
  buttons->addWidget(m_pJoin);
  buttons->addSpacing(du.Size(0, 5).height());
  buttons->addWidget(options, 0, Qt::AlignHCenter);
  buttons->addSpacing(du.Size(0, 5).height());
  auto* group = new QGroupBox(QStringLiteral("File Type to Join"), m_pControls);
  group->setObjectName(QStringLiteral("fileTypeGroup"));
  auto* types = new QVBoxLayout(group);
  m_pBFiles = AddRadio(group, IDC_BFILES, "B-Files");
  m_pRinex = AddRadio(group, IDC_RINEX, "RINEX Files");
  types->addWidget(m_pBFiles);
  types->addWidget(m_pRinex);
  buttons->addWidget(group);
  buttons->addStretch(1);
  grid->addLayout(buttons, 1, 1);
  // Extra space goes to the list's column and row, while the buttons keep their width.
  grid->setColumnStretch(0, 1);
  grid->setRowStretch(1, 1);
  outer->addWidget(m_pControls, 1);

  m_pTimeline = new TimelineWidget(this);
  outer->addWidget(m_pTimeline);

  auto* bottom = new QHBoxLayout;
  m_pStatus = new StatusLine(this);
  m_pStatus->setObjectName(QStringLiteral("statusLine"));
  bottom->addWidget(m_pStatus, 1);
  m_pProgress = new QProgressBar(this);
  m_pProgress->setObjectName(ControlName(IDC_PROGRESS));
  m_pProgress->setFixedSize(du.Size(80, 14));
  m_pProgress->setRange(0, 100);
  m_pProgress->setValue(0);
  m_pProgress->setTextVisible(false);
  // Hidden until SetJoining shows it together with Cancel in place of Exit.
  m_pProgress->hide();
  bottom->addWidget(m_pProgress);
  m_pCancel = AddButton(this, IDC_CANCEL, "Cancel", du.Size(50, 14));
  // Push buttons in a dialog are auto-default from the start, which would let Enter press Cancel.
  m_pCancel->setAutoDefault(false);
  m_pCancel->hide();
  bottom->addWidget(m_pCancel);
  m_pExit = AddButton(this, IDC_OK, "&Exit", du.Size(50, 14));
  m_pExit->setDefault(true);
  bottom->addWidget(m_pExit);
  outer->addLayout(bottom);

  setSizeGripEnabled(true);
  // The larger of the planned size and the layout's minimum is used, so a wide font cannot cut off
  // controls.
  resize(du.Size(330, 235).expandedTo(minimumSizeHint()));

  connect(add, &QPushButton::clicked, this, &CJoinDlg::OnAddFile);
  connect(m_pRemove, &QPushButton::clicked, this, &CJoinDlg::OnRemoveFile);
  connect(m_pJoin, &QPushButton::clicked, this, &CJoinDlg::OnJoin);
  connect(options, &QPushButton::clicked, this, &CJoinDlg::OnOptions);
  // clicked comes from the user alone. SelectFileType uses setChecked, which does not emit it, so
  // a type set by m_logic is not reported back as a new choice.
  connect(m_pBFiles, &QRadioButton::clicked, this, &CJoinDlg::OnBFiles);
  connect(m_pRinex, &QRadioButton::clicked, this, &CJoinDlg::OnRinexFiles);
  connect(m_pExit, &QPushButton::clicked, this, &CJoinDlg::accept);
  connect(m_pCancel, &QPushButton::clicked, this, &CJoinDlg::OnCancelJoin);
  connect(m_pList, &FileList::deletePressed, this, &CJoinDlg::OnRemoveFile);
  m_pList->SetTooltipSource([this](int row) { return EntryTooltip(row); });
  connect(m_pList, &FileList::pathsDropped, this, [this](const QStringList& paths) {
    std::vector<std::string> dropped;
    for (const QString& path : paths) dropped.push_back(path.toStdString());
    m_logic.OnDropPaths(dropped);
  });
  connect(m_pList, &QListWidget::itemSelectionChanged, this, &CJoinDlg::OnListSelectionChanged);
  connect(m_pTimeline, &TimelineWidget::entryClicked, this, &CJoinDlg::OnTimelineClicked);
}

void CJoinDlg::OnOptions() {
  if (m_logic.IsJoining()) return;
  COptionsDlg options(this);
  // The options dialog works on copies. They go back to m_logic only after OK, so cancelling
  // leaves the settings as they were.
  options.m_nMaxGap = m_logic.GetMaxGap();
  options.m_bKeepFirst = m_logic.GetKeepFirst();
  options.m_bMergeTypes = m_logic.GetMergeTypes();
  options.m_bAllowFirmwareChange = m_logic.GetAllowFirmwareChange();
  if (options.exec() == QDialog::Accepted) {
    m_logic.SetMaxGap(options.m_nMaxGap);
    m_logic.SetKeepFirst(options.m_bKeepFirst);
    m_logic.SetMergeTypes(options.m_bMergeTypes);
    m_logic.SetAllowFirmwareChange(options.m_bAllowFirmwareChange);
    // The timeline receives the largest gap along with its inputs, so a new value needs a fresh
    // SetInputs.
    RefreshTimes();
  }
}

void CJoinDlg::OnAbout() {
  // Its modal loop would hold up the join's progress and end.
  if (m_logic.IsJoining()) return;
  CAboutDlg about(this);
  about.exec();
}

// ShowMessage, AskYesNo and Confirm all run their boxes through this one call.
int CJoinDlg::ExecMessageBox(QMessageBox& box) { return box.exec(); }

void CJoinDlg::ShowMessage(MessageKind kind, const std::string& text, const std::string& more) {
  // Every kind other than MESSAGE_INFORMATION gets the warning icon.
  FittedMessageBox box(kind == MESSAGE_INFORMATION ? QMessageBox::Information : QMessageBox::Warning,
                       QString::fromUtf8(kMessageTitle), QString::fromStdString(text), QString::fromStdString(more),
                       QMessageBox::Ok, this);
  ExecMessageBox(box);
}

bool CJoinDlg::AskYesNo(const std::string& question) {
  FittedMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle), QString::fromStdString(question),
                       QString(), QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::Yes);
  return ExecMessageBox(box) == QMessageBox::Yes;
}

// Unlike AskYesNo, both Enter and Esc answer No here, so a Yes has to be chosen on purpose.
bool CJoinDlg::Confirm(const std::string& text, const std::string& more) {
  FittedMessageBox box(QMessageBox::Question, QString::fromUtf8(kMessageTitle), QString::fromStdString(text),
                       QString::fromStdString(more), QMessageBox::Yes | QMessageBox::No, this);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  // During a join the bar goes on moving, and a join that ends first
  // answers the question (there is nothing left to cancel).
  QTimer watch;
  if (m_logic.IsJoining()) {
    const JoinJob& job = m_logic.GetJob();
    // The timer fires inside the box's own event loop. With the box as context and the timer local
    // to this method, neither captured reference to box or job is used after the method returns.
    connect(&watch, &QTimer::timeout, &box, [this, &job, &box] {
      SetProgressPos(JoinLogic::ProgressPercent(job.GetProgress()));
      if (job.GetStatus() != JOIN_RUNNING) box.done(QMessageBox::No);
    });
    watch.start(JoinLogic::kPollMilliseconds);
  }
  return ExecMessageBox(box) == QMessageBox::Yes;
}

int CJoinDlg::ExecFileDialog(QFileDialog& dialog) { return dialog.exec(); }

// Returns true only with at least one path; otherwise *paths is left untouched.
bool CJoinDlg::OpenFiles(const std::string& filter, std::vector<std::string>* paths) {
#ifdef Q_OS_WIN
  const bool anyLetterCase = false;  // the system compares names without case
#else
  const bool anyLetterCase = true;
#endif
  QFileDialog dialog(this, QString(), m_strLastFolder, QString::fromStdString(QtFilterFromBars(filter, anyLetterCase)));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  // The descriptions name their patterns already.
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (ExecFileDialog(dialog) != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  // The next call opens in the folder of the first chosen file.
  m_strLastFolder = QFileInfo(chosen.front()).absolutePath();
  std::vector<std::string> result;
  // Entries are looked up by their exact text, so the paths are written with the system's
  // separators, as dropped ones are.
  for (const QString& path : chosen) result.push_back(QDir::toNativeSeparators(path).toStdString());
  *paths = std::move(result);
  return true;
}

bool CJoinDlg::SaveFile(const std::string& initialName, std::string* path) {
  const QString initial = QString::fromStdString(initialName);
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The join asks once about every file it would replace.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QFileInfo proposed(initial);
  // The proposal is split, because the dialog takes folder and name separately. Without one, the
  // dialog keeps its own starting folder.
  if (!initial.isEmpty()) {
    dialog.setDirectory(proposed.absolutePath());
    dialog.selectFile(proposed.fileName());
  }
  if (ExecFileDialog(dialog) != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  *path = QDir::toNativeSeparators(chosen.front()).toStdString();
  return true;
}

int CJoinDlg::GetListCount() const { return m_pList->count(); }

// index must lie between 0 and GetListCount() - 1, as item() gives null outside that range.
std::string CJoinDlg::GetListText(int index) const { return m_pList->item(index)->text().toStdString(); }

void CJoinDlg::AppendToList(const std::string& text) {
  // The marks belong to a refusal of the earlier list and no longer hold once it changes.
  HighlightEntries(std::vector<int>());
  const QString path = QString::fromStdString(text);
  m_pList->addItem(path);
  // Only a path without a stored result is counted and requested. The request carries the file
  // type, which OnTimesRead compares with the type selected when the answer arrives.
  if (m_times.count(text) == 0) {
    ++m_nPending;
    m_pReader->Request(text, m_logic.GetFileType() == IDC_RINEX);
  }
  RefreshTimes();
}

void CJoinDlg::DeleteFromList(int index) {
  // This must come before the removal: m_highlighted holds row numbers, and taking out a row
  // shifts those below it.
  HighlightEntries(std::vector<int>());
  QListWidgetItem* item = m_pList->takeItem(index);
  // If nothing is erased, the result had not arrived, so the entry still counted as pending. When
  // the result does come, OnTimesRead finds no such entry and drops it.
  if (item != nullptr && m_times.erase(item->text().toStdString()) == 0) --m_nPending;
  // takeItem hands the item over to the caller; deleting null for a bad index does nothing.
  delete item;
  // The list would make the next entry current and selected: a further
  // Remove would take a file the user never chose.
  m_pList->setCurrentRow(-1);
  m_pList->clearSelection();
  RefreshTimes();
}

void CJoinDlg::ClearList() {
  HighlightEntries(std::vector<int>());
  m_pList->clear();
  m_times.clear();
  m_nPending = 0;
  // Results still under way are turned away by the generation check in OnTimesRead, which is why
  // the count can start again at 0.
  m_pReader->Forget();
  RefreshTimes();
}

int CJoinDlg::GetListSelection() const {
  // The selection is asked for and not the current row, since a row can be current without being
  // selected.
  const QList<QListWidgetItem*> selected = m_pList->selectedItems();
  return selected.isEmpty() ? -1 : m_pList->row(selected.front());
}

void CJoinDlg::HighlightEntries(const std::vector<int>& indices) {
  // Each change of the list calls this with no rows, and mostly there is then nothing to undo.
  if (indices.empty() && m_highlighted.empty()) return;
  for (int index : m_highlighted) {
    // An empty variant removes the entry's own colour, so the normal background of the list shows
    // again.
    if (QListWidgetItem* item = m_pList->item(index)) item->setData(Qt::BackgroundRole, QVariant());
  }
  m_highlighted = indices;
  for (int index : m_highlighted) {
    if (QListWidgetItem* item = m_pList->item(index)) item->setBackground(kHighlightedEntry);
  }
  // The same indices fit the timeline, because RefreshTimes passes its inputs in row order.
  m_pTimeline->SetHighlighted(indices);
}

// Returns false for a row that does not exist, for times not read yet and for times that could not
// be read; the two outputs are then left as they were.
bool CJoinDlg::GetEntryTimes(int index, std::string* first, std::string* last) const {
  const QListWidgetItem* item = m_pList->item(index);
  if (item == nullptr) return false;
  const auto known = m_times.find(item->text().toStdString());
  if (known == m_times.end() || !known->second.known) return false;
  *first = known->second.firstText;
  *last = known->second.lastText;
  return true;
}

void CJoinDlg::SetStatusText(const std::string& text) {
  m_pStatus->setText(QString::fromStdString(text));
  m_pStatus->setToolTip(m_pStatus->text());
}

int CJoinDlg::PendingTimes() const { return m_nPending; }

QString CJoinDlg::EntryTooltip(int row) const {
  const QListWidgetItem* item = m_pList->item(row);
  if (item == nullptr) return QString();
  const auto known = m_times.find(item->text().toStdString());
  return TooltipOf(item->text(), known == m_times.end() ? nullptr : &known->second);
}

// Runs on the dialog's own thread, so m_times and m_nPending need no lock. Each check lets through
// only results that still belong to the present list.
void CJoinDlg::OnTimesRead(std::uint64_t generation, const std::string& path, bool rinex, const InputTimes& times) {
  // A result asked for before the list was cleared, or for the other type.
  if (m_pReader == nullptr || generation != m_pReader->Generation() || rinex != (m_logic.GetFileType() == IDC_RINEX))
    return;
  const QString listed = QString::fromStdString(path);
  QListWidgetItem* entry = nullptr;
  for (int i = 0; i < m_pList->count() && entry == nullptr; ++i) {
    if (m_pList->item(i)->text() == listed) entry = m_pList->item(i);
  }
  if (entry == nullptr) return;  // removed meanwhile
  if (!m_times.emplace(path, times).second) return;  // asked twice (removed and added again)
  --m_nPending;
  if (m_nPending > 0) {
    // A running timer is not started again, or a steady stream of results would keep putting off
    // the redraw. With one result every 100 ms, the first starts the timer and the redraw comes
    // 250 ms later, covering those that arrived in between.
    if (!m_pRefresh->isActive()) m_pRefresh->start();
    return;
  }
  RefreshTimes();
  // Sent after the refresh, so receivers find the timeline complete.
  emit timesSettled();
}

void CJoinDlg::RefreshTimes() {
  // This redraw covers what a waiting timer would have shown.
  m_pRefresh->stop();
  std::vector<TimelineInput> inputs;
  inputs.reserve(static_cast<size_t>(m_pList->count()));
  for (int i = 0; i < m_pList->count(); ++i) {
    TimelineInput input;
    input.path = m_pList->item(i)->text().toStdString();
    const auto known = m_times.find(input.path);
    // An input whose reading failed is not pending: its stored result goes to the timeline with
    // known false.
    input.pending = known == m_times.end();
    if (!input.pending) input.times = known->second;
    inputs.push_back(std::move(input));
  }
  m_pTimeline->SetInputs(inputs, static_cast<double>(m_logic.GetMaxGap()));
  // The selected index refers to the inputs just passed, so it is set after them.
  m_pTimeline->SetSelected(GetListSelection());
}

void CJoinDlg::OnListSelectionChanged() { m_pTimeline->SetSelected(GetListSelection()); }

void CJoinDlg::OnTimelineClicked(int index) {
  // The timeline is not locked with the list, so a click on it during a join has to be turned away
  // here.
  if (m_logic.IsJoining() || index < 0 || index >= m_pList->count()) return;
  // Selecting the row also fires itemSelectionChanged, which marks the same entry in the timeline.
  m_pList->setCurrentRow(index);
  m_pList->scrollToItem(m_pList->item(index));
}

// This sets the buttons' own state. While m_pControls is disabled they stay locked, and the state
// set here shows when it is enabled again.
void CJoinDlg::EnableJoinRemove(bool enable) {
  m_pJoin->setEnabled(enable);
  m_pRemove->setEnabled(enable);
}

// Checking one radio button unchecks the other, as both have the group box as parent.
void CJoinDlg::SelectFileType(int fileType) { (fileType == IDC_RINEX ? m_pRinex : m_pBFiles)->setChecked(true); }

void CJoinDlg::SetJoining(bool joining) {
  m_pControls->setEnabled(!joining);
  // Exit gives way to the progress bar and Cancel for as long as the join runs.
  m_pExit->setVisible(!joining);
  m_pProgress->setVisible(joining);
  m_pCancel->setVisible(joining);
  // No file's times are read while a join reads the files.
  if (joining) {
    m_pReader->Pause();
  } else {
    m_pReader->Resume();
  }
}

void CJoinDlg::SetProgressPos(int percent) { m_pProgress->setValue(percent); }

// Qt keeps override cursors on a stack; m_nWaitCursors counts those pushed here, so that
// EndWaitCursor and the destructor remove just as many.
void CJoinDlg::BeginWaitCursor() {
  QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  ++m_nWaitCursors;
}

void CJoinDlg::RestoreWaitCursor() {
  // Replaces the top cursor without pushing another, so the count stays right.
  if (m_nWaitCursors > 0) QApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
}

void CJoinDlg::EndWaitCursor() {
  // An extra call does nothing, instead of popping a cursor that was set elsewhere.
  if (m_nWaitCursors == 0) return;
  QApplication::restoreOverrideCursor();
  --m_nWaitCursors;
}

void CJoinDlg::PumpMessagesFor(int milliseconds) {
  // Sleeps in the event loop, waking for every event, until the timer ends it.
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  // Slots and window events run inside this loop, so the state of the dialog and of m_logic may
  // have changed when the caller goes on.
  loop.exec();
}

void CJoinDlg::accept() {
  if (m_logic.IsJoining()) return;
  QDialog::accept();
}

// Esc arrives here. During a join it only asks for the cancel, and the dialog stays open.
void CJoinDlg::reject() {
  if (m_logic.IsJoining()) {
    m_logic.OnCancelJoin();
    return;
  }
  QDialog::reject();
}

void CJoinDlg::closeEvent(QCloseEvent* event) {
  if (m_logic.IsJoining()) {
    // Ignoring the event keeps the window open while the cancel is dealt with.
    event->ignore();
    m_logic.OnCancelJoin();
    return;
  }
  QDialog::closeEvent(event);
}

#ifdef Q_OS_WIN
void CJoinDlg::showEvent(QShowEvent* event) {
  // A window can be shown more than once; the flag keeps the menu item from being added again.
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
    // True marks the message as handled, so neither Qt nor the system's default handling sees it.
    return true;
  }
  return QDialog::nativeEvent(eventType, message, result);
}
#else
void CJoinDlg::contextMenuEvent(QContextMenuEvent* event) {
  if (m_logic.IsJoining()) return;  // its only item, About, waits for the join
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromUtf8(kAboutMenuText));
  // A menu closed without a choice returns null, which never equals about.
  if (menu.exec(event->globalPos()) == about) OnAbout();
}
#endif
