/*
 * Adds the About entry to a window's native system menu and recognises the command Windows sends
 * when it is chosen, both through IDM_ABOUTBOX.
 */
#include "app/system_menu.h"

#include <QString>
#include <QWidget>

#include <string>

#include <windows.h>

#include "app/resource.h"

void AppendAboutToSystemMenu(QWidget* window, const QString& text) {
  if (text.isEmpty()) return;
  HMENU menu = ::GetSystemMenu(reinterpret_cast<HWND>(window->winId()), FALSE);
  if (menu == nullptr) return;
  const std::wstring item = text.toStdWString();
  ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, item.c_str());
}

bool IsAboutSysCommand(const void* message) {
  const MSG* msg = static_cast<const MSG*>(message);
  // For example, wParam 0x0013 masks to 0x0010 and matches.
  return msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == static_cast<WPARAM>(IDM_ABOUTBOX);
}
