// Draws a dialog into a PNG file for the documentation:
//   dialog_screenshot <file.png> [join|refusal|options|about]
// "join" (the default) is the main dialog with a day of hourly RINEX files
// listed, their timeline read and one file selected; "refusal" is the main
// dialog after a refused join of a day with one file listed twice (from two
// folders) and an hour missing, its pair marked and the message box over it.
// The files are generated into a folder under the system's temporary folder
// and removed again.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/about_dlg.h"
#include "app/join_dlg.h"
#include "app/options_dlg.h"
#include "app/resource.h"
#include "bfile/bfile_join.h"
#include "rinex/rinex_join.h"
#include "tools/gen_sets.h"

namespace {

// The real dialog with the real workers; the file dialogs answered with the
// scene's files and output, the message box drawn instead of shown modally.
class SceneJoinDlg : public CJoinDlg {
 public:
  SceneJoinDlg() : CJoinDlg(JoinBFiles, JoinRinexFiles) {}
  std::vector<std::string> files;
  std::string output;
  QPixmap box;
  QRect boxPlace;

  bool OpenFiles(const std::string&, std::vector<std::string>* paths) override {
    *paths = files;
    return true;
  }
  bool SaveFile(const std::string&, std::string* path) override {
    *path = output;
    return true;
  }

 protected:
  int ExecMessageBox(QMessageBox& shown) override {
    shown.show();
    QApplication::processEvents();
    box = shown.grab();
    boxPlace = shown.geometry();
    shown.hide();
    return QMessageBox::Ok;
  }
};

// Waits until the times of every listed file are read; false after 60 s.
bool WaitForTimes(SceneJoinDlg& dlg) {
  if (dlg.PendingTimes() == 0) return true;
  QEventLoop loop;
  QObject::connect(&dlg, &CJoinDlg::timesSettled, &loop, &QEventLoop::quit);
  QTimer::singleShot(60000, &loop, &QEventLoop::quit);
  loop.exec();
  return dlg.PendingTimes() == 0;
}

// Shows dlg and grabs it; false when the PNG cannot be written.
bool Save(QWidget& dlg, const char* file) {
  dlg.show();
  QApplication::processEvents();
  return dlg.grab().save(QString::fromLocal8Bit(file), "PNG");
}

// The day's hourly files (30 s data) in folder, earliest first.
bool WriteDay(const std::string& folder, std::vector<std::string>* files) {
  std::filesystem::create_directories(folder);
  RinexSetOptions day;
  day.files = 24;
  day.epochsPerFile = 120;
  day.interval = 30.0;
  day.satellites = 6;
  day.types = {"L1", "L2", "C1", "P2"};
  day.site = "TARN";
  std::string error;
  if (!WriteRinexSet(folder, day, files, &error)) {
    std::fprintf(stderr, "dialog_screenshot: %s\n", error.c_str());
    return false;
  }
  return true;
}

bool DrawJoin(const char* png, const std::string& top) {
  SceneJoinDlg dlg;
  if (!WriteDay(top + "/tarn/2005-092", &dlg.files)) return false;
  dlg.resize(660, 470);
  dlg.show();
  dlg.SelectFileType(IDC_RINEX);
  dlg.OnRinexFiles();
  dlg.OnAddFile();
  if (!WaitForTimes(dlg)) return false;
  dlg.findChild<QListWidget*>(QStringLiteral("control1000"))->setCurrentRow(9);
  return Save(dlg, png);
}

bool DrawRefusal(const char* png, const std::string& top) {
  SceneJoinDlg dlg;
  std::vector<std::string> day;
  if (!WriteDay(top + "/tarn/2005-092", &day)) return false;
  // The morning, hour 04 missing, and hour 01 once more from a second copy.
  std::vector<std::string> again;
  if (!WriteDay(top + "/tarn/download-2", &again)) return false;
  for (int hour : {0, 1, 2, 3, 5, 6, 7}) dlg.files.push_back(day[static_cast<size_t>(hour)]);
  dlg.files.push_back(again[1]);
  dlg.output = top + "/tarn/joined.05o";
  dlg.resize(660, 470);
  dlg.show();
  dlg.SelectFileType(IDC_RINEX);
  dlg.OnRinexFiles();
  dlg.OnAddFile();
  if (!WaitForTimes(dlg)) return false;
  dlg.OnJoin();
  if (dlg.box.isNull()) {
    std::fprintf(stderr, "dialog_screenshot: the join was not refused\n");
    return false;
  }
  // The dialog with the box where it was shown, on a plain background.
  const QPixmap window = dlg.grab();
  const QRect place = dlg.geometry();
  const QRect all = place.united(dlg.boxPlace).adjusted(-8, -8, 8, 8);
  QPixmap scene(all.size());
  scene.fill(QColor(200, 204, 210));
  QPainter painter(&scene);
  painter.drawPixmap(place.topLeft() - all.topLeft(), window);
  const QPoint at = dlg.boxPlace.topLeft() - all.topLeft();
  painter.setPen(QColor(90, 90, 90));
  painter.drawRect(QRect(at - QPoint(1, 1), dlg.box.size() + QSize(1, 1)));
  painter.drawPixmap(at, dlg.box);
  painter.end();
  return scene.save(QString::fromLocal8Bit(png), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string which = argc == 3 ? argv[2] : "join";
  if (argc < 2 || argc > 3 ||
      (which != "join" && which != "refusal" && which != "options" && which != "about")) {
    std::fprintf(stderr, "usage: dialog_screenshot <file.png> [join|refusal|options|about]\n");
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
    // A short folder name reads well in the picture; one that is there
    // already is not ours to remove.
    const std::string top = QDir::tempPath().toStdString() + "/survey";
    if (std::filesystem::exists(top)) {
      std::fprintf(stderr, "dialog_screenshot: %s is in the way\n", top.c_str());
      return 1;
    }
    saved = which == "join" ? DrawJoin(argv[1], top) : DrawRefusal(argv[1], top);
    std::filesystem::remove_all(top);
  }
  if (!saved) {
    std::fprintf(stderr, "dialog_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
