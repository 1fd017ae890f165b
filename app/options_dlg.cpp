/*
 * Lays out a fixed-size window in dialog units and carries settings between the public members and
 * the controls. The caller fills the members first, showEvent copies them into the controls, and
 * accept copies them back once the gap text has parsed. Cancel goes straight to QDialog::reject,
 * so the members keep their values and the next opening overwrites whatever was left in the
 * controls.
 */
#include "app/options_dlg.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>

#include "app/dialog_units.h"
#include "app/resource.h"
#include "app/unsigned_text.h"

COptionsDlg::COptionsDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("dialog%1").arg(IDD_OPTIONS));
  setWindowTitle(QStringLiteral("File Join Options"));
  setFont(DialogFont());
  const DialogUnits du(font());
  setFixedSize(du.Size(210, 93));

  // The field and its unit sit inside the group box, so that the box's
  // mnemonic (Alt+M) moves the focus to the field.
  auto* group = new QGroupBox(QStringLiteral("&Max allowed gap between files"), this);
  const QRect groupRect = du.Rect(10, 6, 113, 39);
  group->setGeometry(groupRect);
  m_pEdit = new QLineEdit(group);
  m_pEdit->setObjectName(QStringLiteral("control%1").arg(IDC_MAX_GAP));
  // The field is a child of the group box, so its geometry counts from the box's corner, while the
  // layout numbers count from the dialog's. Subtracting the corner converts them: 33, 22 in a box
  // at 10, 6 lands about 23, 16 units inside it.
  m_pEdit->setGeometry(du.Rect(33, 22, 23, 12).translated(-groupRect.topLeft()));
  auto* unit = new QLabel(QStringLiteral("Seconds"), group);
  unit->setTextFormat(Qt::PlainText);
  unit->setGeometry(du.Rect(62, 24, 30, 7).translated(-groupRect.topLeft()));

  m_pKeepFirst = new QCheckBox(QStringLiteral("&Leave out epochs a file repeats from the one before"), this);
  m_pKeepFirst->setObjectName(QStringLiteral("control%1").arg(IDC_KEEP_FIRST));
  m_pKeepFirst->setGeometry(du.Rect(10, 51, 190, 10));
  m_pMergeTypes = new QCheckBox(QStringLiteral("Join files whose observation &types differ"), this);
  m_pMergeTypes->setObjectName(QStringLiteral("control%1").arg(IDC_MERGE_TYPES));
  m_pMergeTypes->setGeometry(du.Rect(10, 64, 190, 10));
  m_pFirmwareChange = new QCheckBox(QStringLiteral("Join across receiver &firmware changes"), this);
  m_pFirmwareChange->setObjectName(QStringLiteral("control%1").arg(IDC_FIRMWARE_CHANGE));
  m_pFirmwareChange->setGeometry(du.Rect(10, 77, 190, 10));

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("control%1").arg(IDC_OK));
  ok->setGeometry(du.Rect(145, 10, 50, 14));
  // Enter in the field presses this button, so it passes through the check in accept.
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("control%1").arg(IDC_CANCEL));
  cancel->setGeometry(du.Rect(145, 28, 50, 14));
  connect(ok, &QPushButton::clicked, this, &COptionsDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void COptionsDlg::showEvent(QShowEvent* event) {
  // A spontaneous show (the window restored) must not undo the user's typing.
  if (!event->spontaneous()) {
    m_pEdit->setText(QString::fromStdString(UnsignedText(m_nMaxGap)));
    m_pKeepFirst->setChecked(m_bKeepFirst);
    m_pMergeTypes->setChecked(m_bMergeTypes);
    m_pFirmwareChange->setChecked(m_bAllowFirmwareChange);
    m_pEdit->selectAll();
    m_pEdit->setFocus();
  }
  QDialog::showEvent(event);
}

void COptionsDlg::accept() {
  std::uint32_t value = 0;
  // Parsing into a local leaves m_nMaxGap alone when the text is refused. Returning before
  // QDialog::accept keeps the window open, with the text selected for retyping.
  if (!ParseUnsignedText(m_pEdit->text().toStdString(), &value)) {
    QMessageBox::warning(this, QStringLiteral("Splicer"), QString::fromUtf8(kNotAnUnsignedMessage));
    m_pEdit->setFocus();
    m_pEdit->selectAll();
    return;
  }
  // The members change only from here on, past the one early return, so the caller gets all four
  // new values or none.
  m_nMaxGap = value;
  m_bKeepFirst = m_pKeepFirst->isChecked();
  m_bMergeTypes = m_pMergeTypes->isChecked();
  m_bAllowFirmwareChange = m_pFirmwareChange->isChecked();
  QDialog::accept();
}
