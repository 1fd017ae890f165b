// COptionsDlg: "File Join Options", where the user sets the maximum allowed
// gap between consecutive files, and whether a join leaves out the epochs a
// file repeats of the one before, joins RINEX files whose observation types
// differ and joins across receiver firmware changes.
#ifndef SPLICER_APP_OPTIONS_DLG_H
#define SPLICER_APP_OPTIONS_DLG_H

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QLineEdit;

class COptionsDlg : public QDialog {
  Q_OBJECT

 public:
  explicit COptionsDlg(QWidget* parent = nullptr);

  // Maximum allowed gap, seconds. Set it before showing the dialog; the field
  // shows it each time the dialog opens, and OK stores the field's value here
  // (Cancel leaves it as it was).
  std::uint32_t m_nMaxGap = 0;
  // The check boxes, the same way: "Leave out epochs a file repeats from the
  // one before" (JoinRequest::overlap keep-first), "Join files whose
  // observation types differ" (JoinRequest::mergeTypes) and "Join across
  // receiver firmware changes" (JoinRequest::allowFirmwareChange).
  bool m_bKeepFirst = false;
  bool m_bMergeTypes = false;
  bool m_bAllowFirmwareChange = false;

 public slots:
  // Stores the field's value and closes the dialog when the field holds an
  // unsigned decimal integer (blanks around it allowed); otherwise says
  // "Please enter a positive integer." and stays open on the field.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* m_pEdit;
  QCheckBox* m_pKeepFirst;
  QCheckBox* m_pMergeTypes;
  QCheckBox* m_pFirmwareChange;
};

#endif  // SPLICER_APP_OPTIONS_DLG_H
