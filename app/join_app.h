// CJoinApp: the application object. It lives exactly as long as the main
// dialog, which it shows modally; there is no other main loop.
#ifndef SPLICER_APP_JOIN_APP_H
#define SPLICER_APP_JOIN_APP_H

#include <QApplication>

class CJoinApp : public QApplication {
 public:
  // argc and argv must outlive the object (Qt keeps them). Installs the
  // toolkit's event processing as the job's message pump.
  CJoinApp(int& argc, char** argv);
  ~CJoinApp() override;

  // Shows the main dialog "Join Files" with the real join workers and returns
  // the process's exit code, 0, when it closes, however it was closed.
  int InitInstance();
};

#endif  // SPLICER_APP_JOIN_APP_H
