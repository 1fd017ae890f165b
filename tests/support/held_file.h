// HeldFile (Windows): a file held open the way another program holds it, by
// a handle of its own with a chosen sharing mode. Windows applies a handle's
// sharing mode to every other open, rename and removal of the file, by this
// process or any other, so the program under test meets exactly what it
// meets when a viewer or an editor has the file open.
#ifndef SPLICER_TESTS_SUPPORT_HELD_FILE_H
#define SPLICER_TESTS_SUPPORT_HELD_FILE_H

#include <string>

namespace testing_support {

class HeldFile {
 public:
  enum Sharing {
    kNoSharing,       // nobody else may open, rename or remove the file
    kReadWriteOnly,   // others may read and write it, not rename or remove it
  };
  // Opens path (UTF-8) for reading; IsHeld() tells whether that worked.
  HeldFile(const std::string& path, Sharing sharing);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

  bool IsHeld() const { return m_handle != nullptr; }
  // Lets the file go before the object does.
  void Release();

 private:
  void* m_handle = nullptr;
};

// Sets or clears the read-only attribute of path; false when that fails.
bool SetReadOnly(const std::string& path, bool readOnly);
// True when path has the read-only attribute.
bool IsReadOnly(const std::string& path);

}  // namespace testing_support

#endif  // SPLICER_TESTS_SUPPORT_HELD_FILE_H
