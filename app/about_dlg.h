// CAboutDlg: the About box "About Splicer" - the icon, the version line, what
// the program does, and OK. It has no behaviour of its own.
#ifndef SPLICER_APP_ABOUT_DLG_H
#define SPLICER_APP_ABOUT_DLG_H

#include <QDialog>

class CAboutDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

#endif  // SPLICER_APP_ABOUT_DLG_H
