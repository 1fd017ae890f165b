// Numbers of the dialogs, controls, strings, commands and icon of the
// application. The dialogs look up their controls by these numbers (Qt object
// name "control<number>"), and the command logic names the file types by the
// numbers of their radio buttons.
#ifndef SPLICER_APP_RESOURCE_H
#define SPLICER_APP_RESOURCE_H

// Dialog templates.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_JOIN_DIALOG = 102;
constexpr int IDD_OPTIONS = 104;

// Icon and strings.
constexpr int IDR_MAINFRAME = 128;       // the application icon
constexpr int IDS_ABOUTBOX = 101;        // text of the About menu item
constexpr int IDM_ABOUTBOX = 0x0010;     // system-menu command that opens the About box
inline constexpr char kAboutMenuText[] = "&About Splicer...";  // string IDS_ABOUTBOX

// Common push buttons (not IDOK/IDCANCEL: those are macros of <windows.h>).
constexpr int IDC_OK = 1;                // "OK", and "&Exit" in the main dialog
constexpr int IDC_CANCEL = 2;

// Controls of the main dialog "Join Files".
constexpr int IDC_FILE_LIST = 1000;
constexpr int IDC_ADD_FILE = 1001;
constexpr int IDC_REMOVE_FILE = 1002;
constexpr int IDC_JOIN = 1003;
constexpr int IDC_OPTIONS = 1004;
constexpr int IDC_BFILES = 1005;         // radio button; also the B-file type code
constexpr int IDC_RINEX = 1006;          // radio button; also the RINEX type code
constexpr int IDC_PROGRESS = 1007;

// Control of the Options dialog "File Join Options".
constexpr int IDC_MAX_GAP = 1005;
constexpr int IDC_KEEP_FIRST = 1006;       // check box: leave out epochs a file repeats
constexpr int IDC_FIRMWARE_CHANGE = 1007;  // check box: join across receiver firmware changes
constexpr int IDC_MERGE_TYPES = 1008;      // check box: join files whose observation types differ

#endif  // SPLICER_APP_RESOURCE_H
