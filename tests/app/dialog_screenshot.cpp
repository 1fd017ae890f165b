// Draws a dialog into a PNG file for the documentation:
//   dialog_screenshot <file.png> [join|options|about]
// "join" (the default) is the main dialog with a few files listed and the
// first one selected.
#include <QApplication>
#include <QListWidget>
#include <QPixmap>

#include <cstdio>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/join_dlg.h"
#include "app/options_dlg.h"

namespace {

// Adds its files through the real Add command without showing a dialog.
class ListedJoinDlg : public CJoinDlg {
 public:
  ListedJoinDlg() : CJoinDlg(nullptr, nullptr) {}
  bool OpenFiles(const std::string&, std::vector<std::string>* paths) override {
    *paths = {"/home/survey/2024-05-02/BSITEA24.123", "/home/survey/2024-05-02/BSITEB24.123",
              "/home/survey/2024-05-02/BSITEC24.123", "/home/survey/2024-05-02/BSITED24.123"};
    return true;
  }
};

// Shows dlg and grabs it; false when the PNG cannot be written.
bool Save(QWidget& dlg, const char* file) {
  dlg.show();
  QApplication::processEvents();
  return dlg.grab().save(QString::fromLocal8Bit(file), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 3 ? argv[2] : "join";
  if (argc < 2 || argc > 3 || (which != "join" && which != "options" && which != "about")) {
    std::fprintf(stderr, "usage: dialog_screenshot <file.png> [join|options|about]\n");
    return 2;
  }
  QApplication app(argc, argv);
  bool saved = false;
  if (which == "options") {
    COptionsDlg options;
    options.m_nMaxGap = 120;
    saved = Save(options, argv[1]);
  } else if (which == "about") {
    CAboutDlg about;
    saved = Save(about, argv[1]);
  } else {
    ListedJoinDlg dlg;
    dlg.OnAddFile();
    dlg.findChild<QListWidget*>(QStringLiteral("control1000"))->setCurrentRow(0);
    saved = Save(dlg, argv[1]);
  }
  if (!saved) {
    std::fprintf(stderr, "dialog_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
