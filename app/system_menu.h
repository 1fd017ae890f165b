// The About item of the window's system menu (Windows only; elsewhere the
// dialog offers the item in its context menu and on F1).
#ifndef SPLICER_APP_SYSTEM_MENU_H
#define SPLICER_APP_SYSTEM_MENU_H

class QString;
class QWidget;

// Appends a separator and an item with text and command IDM_ABOUTBOX to the
// system menu of window (a top-level widget; its native window is created if
// needed). Does nothing when text is empty or the window has no system menu.
void AppendAboutToSystemMenu(QWidget* window, const QString& text);

// True when message, a native Windows message (MSG*), is the system command
// IDM_ABOUTBOX (its low four bits ignored).
bool IsAboutSysCommand(const void* message);

#endif  // SPLICER_APP_SYSTEM_MENU_H
