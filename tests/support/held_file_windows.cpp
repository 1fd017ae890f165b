/*
 * Holds a file open through a Win32 handle whose share mode limits other opens, and reads or
 * changes the read-only attribute.
 */
#include "support/held_file.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "io/file_env.h"

namespace testing_support {

HeldFile::HeldFile(const std::string& path, Sharing sharing) {
  // Neither mode has FILE_SHARE_DELETE, which is what blocks renaming and removal even while
  // reading and writing are shared.
  const DWORD share = sharing == kNoSharing ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE handle = CreateFileW(FsPath(path).wstring().c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // CreateFileW reports failure as INVALID_HANDLE_VALUE, not null; m_handle then stays null, which
  // IsHeld() and Release() test.
  if (handle != INVALID_HANDLE_VALUE) m_handle = handle;
}

HeldFile::~HeldFile() { Release(); }

void HeldFile::Release() {
  if (m_handle != nullptr) CloseHandle(static_cast<HANDLE>(m_handle));
  // Cleared so that the destructor does not close the handle again.
  m_handle = nullptr;
}

bool SetReadOnly(const std::string& path, bool readOnly) {
  const std::wstring wide = FsPath(path).wstring();
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  const DWORD changed = readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                 : attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  return SetFileAttributesW(wide.c_str(), changed) != 0;
}

bool IsReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(FsPath(path).wstring().c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace testing_support
