// FileList: the dialog's list of files to join. Each entry's text is its
// full path, shown shortened in the middle where the list is too narrow;
// its tooltip (the full path and what is known of the file) is asked for
// when it is to be shown. Files and folders dropped on it and the Delete
// key are handed to the dialog as signals.
#ifndef SPLICER_APP_FILE_LIST_H
#define SPLICER_APP_FILE_LIST_H

#include <QListWidget>
#include <QStringList>

#include <functional>

class FileList : public QListWidget {
  Q_OBJECT

 public:
  explicit FileList(QWidget* parent = nullptr);

  // The tooltip of the entry in row (none set: the entry's own).
  void SetTooltipSource(std::function<QString(int row)> source) { m_tooltip = std::move(source); }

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
  bool viewportEvent(QEvent* event) override;

 private:
  std::function<QString(int row)> m_tooltip;
};

#endif  // SPLICER_APP_FILE_LIST_H
