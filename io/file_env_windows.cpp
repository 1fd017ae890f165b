// The file environment on Windows: every path goes to the wide-character
// functions, converted from UTF-8.
#include "io/file_env.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shellapi.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <system_error>
#include <thread>

#include "io/path.h"

namespace {

std::string Utf8(const wchar_t* text, int length) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
  if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], bytes, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& path) { return FsPath(path).wstring(); }

// The system's text for a Windows error code, without its closing full stop.
std::string SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? Utf8(buffer, static_cast<int>(length)) : std::string();
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text.empty() ? "Windows error " + std::to_string(code) : text;
}

bool Failed(DWORD code, std::string* reason) {
  if (reason != nullptr) *reason = SystemMessage(code);
  return false;
}

bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Clears the read-only attribute of path when it has one; returns the
// attributes to set again, or INVALID_FILE_ATTRIBUTES when nothing changed.
DWORD ClearReadOnly(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_READONLY)) return INVALID_FILE_ATTRIBUTES;
  if (!SetFileAttributesW(path.c_str(), attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY)))
    return INVALID_FILE_ATTRIBUTES;
  return attributes;
}

void RestoreAttributes(const std::wstring& path, DWORD attributes) {
  if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(path.c_str(), attributes);
}

}  // namespace

std::filesystem::path FsPath(const std::string& path) { return std::filesystem::u8path(path); }

std::string Utf8Path(const std::filesystem::path& path) { return path.u8string(); }

std::FILE* OpenFile(const std::string& path, const char* mode, std::string* reason) {
  const std::wstring wideMode(mode, mode + std::char_traits<char>::length(mode));
  _doserrno = 0;
  std::FILE* stream = _wfopen(Wide(path).c_str(), wideMode.c_str());
  if (stream == nullptr && reason != nullptr) {
    // The C library keeps the system's own code beside errno's coarser one.
    if (_doserrno != 0)
      Failed(static_cast<DWORD>(_doserrno), reason);
    else
      *reason = std::generic_category().message(errno);
  }
  return stream;
}

std::string ReadProblem(const std::string& path) {
  // A FIFO would block the open; folders and devices are named by the
  // readers themselves.
  if (!NotARegularFile(path).empty()) return "";
  if (GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) return "";
  std::string reason;
  std::FILE* stream = OpenFile(path, "rb", &reason);
  if (stream == nullptr) return reason;
  std::fclose(stream);  // read only: nothing to lose
  return "";
}

bool RenameOnto(const std::string& from, const std::string& to, std::string* reason) {
  const std::wstring target = Wide(to);
  const DWORD attributes = ClearReadOnly(target);
  if (MoveFileExW(Wide(from).c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  const DWORD code = GetLastError();
  RestoreAttributes(target, attributes);
  return Failed(code, reason);
}

bool KeepAside(const std::string& path, const std::string& kept, std::string* reason) {
  return MoveFileExW(Wide(path).c_str(), Wide(kept).c_str(), 0) || Failed(GetLastError(), reason);
}

bool RemoveFile(const std::string& path, std::string* reason) {
  const std::wstring wide = Wide(path);
  if (DeleteFileW(wide.c_str())) return true;
  DWORD code = GetLastError();
  if (IsMissing(code)) return true;
  if (code == ERROR_ACCESS_DENIED) {
    const DWORD attributes = ClearReadOnly(wide);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if (DeleteFileW(wide.c_str())) return true;
      code = GetLastError();
      RestoreAttributes(wide, attributes);
    }
  }
  return Failed(code, reason);
}

namespace {

// The system's account of the file at path; false when there is none.
bool InformationOf(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
  const HANDLE file = CreateFileW(Wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const bool known = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  return known;
}

unsigned long long Joined(DWORD high, DWORD low) { return (static_cast<unsigned long long>(high) << 32) | low; }

std::string IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(Joined(info.nFileIndexHigh, info.nFileIndexLow));
}

}  // namespace

std::string FileIdentity(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  return InformationOf(path, info) ? IdentityOf(info) : std::string();
}

std::string FileStamp(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!InformationOf(path, info)) return std::string();
  return IdentityOf(info) + " " + std::to_string(Joined(info.nFileSizeHigh, info.nFileSizeLow)) + " " +
         std::to_string(Joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime));
}

void* AllocateLargePages(size_t) { return nullptr; }  // large pages need a privilege few accounts hold

void FreeLargePages(void*, size_t) {}

std::thread StartHelperThread(std::function<void()> body) { return std::thread(std::move(body)); }

unsigned ProcessorsAvailable() {
  // The mask covers the process's processor group (at most 64 processors).
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
    unsigned count = 0;
    for (; process != 0; process &= process - 1) ++count;
    return count;
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

unsigned long CurrentProcessId() { return static_cast<unsigned long>(GetCurrentProcessId()); }

bool ProcessIsGone(unsigned long pid) {
  if (pid == 0 || pid > 0xFFFFFFFFUL) return false;
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;  // no such process
  // A process that has exited but is still held open by another keeps its id.
  const bool exited = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return exited;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(Utf8(wide[i], static_cast<int>(wcslen(wide[i]))));
  LocalFree(wide);
  return arguments;
}

namespace {
UINT g_consoleOutputPage = 0;
void RestoreConsole() { SetConsoleOutputCP(g_consoleOutputPage); }
}  // namespace

void UseUtf8Console() {
  // The console's code page outlives the program: it is set back at exit.
  g_consoleOutputPage = GetConsoleOutputCP();
  if (g_consoleOutputPage != 0 && g_consoleOutputPage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8))
    std::atexit(RestoreConsole);
}
