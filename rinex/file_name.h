// CFileName: a path split into drive, directory, file name and extension,
// and rebuilt with another extension. It only handles the text of a path;
// it never opens or looks for a file.
//
// Folders may be separated by "\" or "/". The parts:
// - drive: a letter and a colon at the start ("C:"), or empty;
// - directory: everything after the drive up to and including the last "\"
//   or "/", or empty;
// - file name: the rest up to its extension;
// - extension: from the last "." of the rest, dot included, or empty.
// A dot in a directory name is never taken for the extension. Paths have no
// length limit.
#ifndef SPLICER_RINEX_FILE_NAME_H
#define SPLICER_RINEX_FILE_NAME_H

#include <string>

class CFileName {
 public:
  CFileName() = default;
  explicit CFileName(const std::string& path) { SetFilePath(path); }

  // Stores path and splits it.
  void SetFilePath(const std::string& path);
  const std::string& GetFilePath() const { return m_strPath; }

  // Splits the stored path into its four parts.
  void SplitPath();
  // The extension with its dot, or "".
  std::string GetExtension();
  // Rebuilds the path from drive, directory, file name and extension (a dot
  // is put before an extension that lacks one; "" gives no extension),
  // stores it, splits it again and returns it.
  std::string SetExtension(const std::string& extension);

  const std::string& GetDrive() const { return m_strDrive; }
  const std::string& GetDirectory() const { return m_strDirectory; }
  const std::string& GetName() const { return m_strFileName; }

 private:
  std::string m_strPath;
  std::string m_strDrive;
  std::string m_strDirectory;
  std::string m_strFileName;
  std::string m_strExtension;
};

#endif  // SPLICER_RINEX_FILE_NAME_H
