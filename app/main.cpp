// splicer: the "Join Files" dialog.
#include "app/join_app.h"

int main(int argc, char** argv) {
  CJoinApp app(argc, argv);
  return app.InitInstance();
}
