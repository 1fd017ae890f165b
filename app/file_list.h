// FileList: the dialog's list of files to join. Each entry's text is its
// full path, shown shortened in the middle where the list is too narrow
// (the full path is the entry's tooltip). Files and folders dropped on it
// and the Delete key are handed to the dialog as signals.
#ifndef SPLICER_APP_FILE_LIST_H
#define SPLICER_APP_FILE_LIST_H

#include <QListWidget>
#include <QStringList>

class FileList : public QListWidget {
  Q_OBJECT

 public:
  explicit FileList(QWidget* parent = nullptr);

 signals:
  // Local files or folders dropped on the list, full paths with the
  // system's separators, in the order dropped.
  void pathsDropped(const QStringList& paths);
  // The Delete key, with the list focused.
  void deletePressed();

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

#endif  // SPLICER_APP_FILE_LIST_H
