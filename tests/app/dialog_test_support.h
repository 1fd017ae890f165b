// Helpers for tests of the real dialogs: a QApplication on the offscreen
// platform for the whole test program, and acting on modal dialogs that a
// click opens (their exec() blocks the test until they close).
#ifndef SPLICER_TESTS_APP_DIALOG_TEST_SUPPORT_H
#define SPLICER_TESTS_APP_DIALOG_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace dialog_test {

// Creates the application before the first test and destroys it after the
// last. Without a display the offscreen platform is used.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    m_app = std::make_unique<QApplication>(m_argc, m_argv);
  }
  void TearDown() override { m_app.reset(); }

 private:
  int m_argc = 1;
  char m_name[16] = "splicer_test";
  char* m_argv[2] = {m_name, nullptr};
  std::unique_ptr<QApplication> m_app;
};

// Runs action on the next modal window that is not `previous` (nullptr: any
// modal window), once it is visible. Checks every 5 ms from the event loop;
// gives up, with a test failure, after about 10 s of waiting.
inline void WhenModal(std::function<void(QWidget*)> action, QWidget* previous = nullptr) {
  auto* timer = new QTimer;
  auto ticks = std::make_shared<int>(0);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, ticks, previous, action] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && modal != previous && modal->isVisible()) {
      timer->stop();
      timer->deleteLater();
      action(modal);
    } else if (++*ticks > 2000) {
      timer->stop();
      timer->deleteLater();
      ADD_FAILURE() << "no modal window opened";
    }
  });
  timer->start();
}

// The text of a message box, then its OK (or only) button pressed. "" when
// window is no message box (and it is then rejected).
inline QString CloseMessageBox(QWidget* window) {
  auto* box = qobject_cast<QMessageBox*>(window);
  if (box == nullptr) {
    ADD_FAILURE() << "expected a message box, got " << window->metaObject()->className();
    if (auto* dialog = qobject_cast<QDialog*>(window)) dialog->reject();
    return QString();
  }
  const QString text = box->text();
  QAbstractButton* ok = box->button(QMessageBox::Ok);
  if (ok == nullptr && !box->buttons().isEmpty()) ok = box->buttons().front();
  if (ok != nullptr) ok->click();
  return text;
}

}  // namespace dialog_test

#endif  // SPLICER_TESTS_APP_DIALOG_TEST_SUPPORT_H
