/*
 * Cuts the text of a path into four parts that, put together in order, give the same path again.
 * SetExtension relies on this: it replaces the last part and stores the result through
 * SetFilePath, which splits it anew so that the parts match m_strPath.
 */
#include "rinex/file_name.h"

#include <cctype>

void CFileName::SetFilePath(const std::string& path) {
  m_strPath = path;
  SplitPath();
}

void CFileName::SplitPath() {
  const std::string& p = m_strPath;
  size_t at = 0;
  m_strDrive.clear();
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    m_strDrive = p.substr(0, 2);
    at = 2;
  }
  const size_t slash = p.find_last_of("\\/");
  const size_t nameAt = (slash == std::string::npos || slash < at) ? at : slash + 1;
  m_strDirectory = p.substr(at, nameAt - at);
  const std::string rest = p.substr(nameAt);
  // Only the text after the last separator is searched: "C:\a.b\x.y.24o" gives the name "x.y" and
  // the extension ".24o", while "C:\a.b\x" gives no extension.
  const size_t dot = rest.rfind('.');
  if (dot == std::string::npos) {
    m_strFileName = rest;
    m_strExtension.clear();
  } else {
    m_strFileName = rest.substr(0, dot);
    m_strExtension = rest.substr(dot);
  }
}

std::string CFileName::GetExtension() {
  SplitPath();
  return m_strExtension;
}

std::string CFileName::SetExtension(const std::string& extension) {
  SplitPath();
  std::string path = m_strDrive + m_strDirectory;
  const char last = m_strDirectory.empty() ? '\0' : m_strDirectory.back();
  if (!m_strDirectory.empty() && last != '\\' && last != '/') path += '\\';
  path += m_strFileName;
  if (!extension.empty() && extension[0] != '.') path += '.';
  path += extension;
  SetFilePath(path);
  return m_strPath;
}
