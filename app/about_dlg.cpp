/*
 * Builds the whole dialog in its constructor: each position is given in dialog units and turned
 * into pixels by one DialogUnits object. The widgets are children of the dialog, which deletes
 * them, and OK closes it through accept().
 */
#include "app/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "app/app_icon.h"
#include "app/dialog_units.h"
#include "app/resource.h"
#include "splicer_version.h"

namespace {

QLabel* AddText(QWidget* parent, const DialogUnits& du, const char* text, int x, int y, int cx, int cy) {
  auto* label = new QLabel(QString::fromUtf8(text), parent);
  // Plain text keeps the angle brackets in the version line from being read as a rich-text tag.
  label->setTextFormat(Qt::PlainText);
  label->setGeometry(du.Rect(x, y, cx, cy));
  return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("dialog%1").arg(IDD_ABOUTBOX));
  setWindowTitle(QStringLiteral("About Splicer"));
  setFont(DialogFont());
  // The units are measured from font(), so the dialog font has to be set before this line.
  const DialogUnits du(font());
  setFixedSize(du.Size(217, 55));

  auto* icon = new QLabel(this);
  const QRect iconRect = du.Rect(11, 17, 20, 20);
  icon->setGeometry(iconRect);
  icon->setPixmap(SplicerIcon().pixmap(iconRect.size()));
  AddText(this, du, "Splicer Version " SPLICER_VERSION " <3-8-99>", 40, 10, 119, 8);
  AddText(this, du, "Joins GPS B-files and RINEX files", 40, 25, 119, 8);

  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("control%1").arg(IDC_OK));
  ok->setGeometry(du.Rect(178, 7, 32, 14));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
