// COptionsDlg: "File Join Options", where the user sets the maximum allowed
// gap between consecutive files, and whether RINEX files whose observation
// types differ are joined.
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
  // "Join files whose observation types differ": shown and stored like the
  // gap.
  bool m_bMergeTypes = false;

 public slots:
  // Stores the field's value and closes the dialog when the field holds an
  // unsigned decimal integer (blanks around it allowed); otherwise says
  // "Please enter a positive integer." and stays open on the field.
  void accept() override;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  QLineEdit* m_pEdit;
  QCheckBox* m_pMergeTypes;
};

#endif  // SPLICER_APP_OPTIONS_DLG_H
