/*
 * A list widget that reports what the user does and leaves its entries to others. Drags are
 * accepted only if they carry local paths; a drop turns these into one pathsDropped signal, and a
 * plain Delete becomes deletePressed. Tooltips are fetched through the callback in m_tooltip at
 * the moment they are shown, so they can change without the entries being touched.
 */
#include "app/file_list.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QHelpEvent>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QUrl>

namespace {

// Entries ask for no width of their own: the list then gives each the
// viewport's width and the view shortens a longer path to it (instead of
// widening its contents behind a scroll bar).
class NarrowEntries : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return QSize(1, QStyledItemDelegate::sizeHint(option, index).height());
  }
};

// The local paths a drag carries; empty when it carries none.
QStringList LocalPaths(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls()) {
    // Other URLs are skipped one by one, so a mixed drag is still accepted for its local part.
    if (url.isLocalFile()) paths << QDir::toNativeSeparators(url.toLocalFile());
  }
  return paths;
}

}  // namespace

FileList::FileList(QWidget* parent) : QListWidget(parent) {
  // The view does not take ownership of a delegate; the parent given here deletes it.
  setItemDelegate(new NarrowEntries(this));
  setTextElideMode(Qt::ElideMiddle);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setUniformItemSizes(true);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
  setDropIndicatorShown(false);
}

void FileList::dragEnterEvent(QDragEnterEvent* event) {
  if (LocalPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  // The copy action tells the source to keep its files even if it proposed a move.
  // acceptProposedAction() would bring the proposed action back, hence accept().
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void FileList::dragMoveEvent(QDragMoveEvent* event) {
  if (LocalPaths(event->mimeData()).isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

// The base class is not called, so the drop itself adds no entry; that is up to the receiver of
// pathsDropped.
void FileList::dropEvent(QDropEvent* event) {
  const QStringList paths = LocalPaths(event->mimeData());
  if (paths.isEmpty()) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  emit pathsDropped(paths);
}

void FileList::keyPressEvent(QKeyEvent* event) {
  // Delete with a modifier goes to the base class like the other keys.
  if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    emit deletePressed();
    event->accept();
    return;
  }
  QListWidget::keyPressEvent(event);
}

bool FileList::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip && m_tooltip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex at = indexAt(help->pos());
    if (at.isValid()) {
      // The entry's rectangle makes the tip vanish once the mouse leaves that entry.
      QToolTip::showText(help->globalPos(), m_tooltip(at.row()), viewport(), visualRect(at));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QListWidget::viewportEvent(event);
}
