/*
 * Sets up the application object and runs the main dialog with the two join functions. The message
 * pump hook is installed by the constructor and removed by the destructor, so it never calls into
 * a destroyed application.
 */
#include "app/join_app.h"

#include "app/app_icon.h"
#include "app/join_dlg.h"
#include "bfile/bfile_join.h"
#include "job/pump_messages.h"
#include "rinex/rinex_join.h"
#include "splicer_version.h"

namespace {

void ProcessPendingEvents() { QCoreApplication::processEvents(); }

}  // namespace

CJoinApp::CJoinApp(int& argc, char** argv) : QApplication(argc, argv) {
  setApplicationName(QStringLiteral("Splicer"));
  setApplicationVersion(QStringLiteral(SPLICER_VERSION));
  setWindowIcon(SplicerIcon());
  SetPumpMessagesHook(&ProcessPendingEvents);
}

CJoinApp::~CJoinApp() { SetPumpMessagesHook(nullptr); }

int CJoinApp::InitInstance() {
  // The style's own three-dimensional controls need no switch here.
  CJoinDlg dlg(JoinBFiles, JoinRinexFiles);
  dlg.exec();
  return 0;
}
