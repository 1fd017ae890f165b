// The file environment: how paths reach the system.
//
// Paths are UTF-8 text everywhere in this program and may separate folders
// with "\" or "/". On Windows they are handed to the system's wide-character
// functions, so that any name opens whatever the ANSI code page; elsewhere
// they are the bytes the system takes. System calls and headers live only in
// gps_env_posix.cpp and gps_env_windows.cpp.
//
// Functions with a reason parameter put the system's own explanation there on
// failure ("Permission denied", "The process cannot access the file because
// it is being used by another process") when reason is not null, and leave it
// untouched on success. They may be called from any thread.
#ifndef SPLICER_IO_FILE_ENV_H
#define SPLICER_IO_FILE_ENV_H

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The std::filesystem path for path ("\" accepted), built from UTF-8.
std::filesystem::path FsPath(const std::string& path);
// The UTF-8 text of a std::filesystem path.
std::string Utf8Path(const std::filesystem::path& path);

// Opens path as std::fopen does with mode ("rb", "wb", "w+b"...). Null on
// failure. The caller owns the stream and closes it with std::fclose.
std::FILE* OpenFile(const std::string& path, const char* mode, std::string* reason = nullptr);

// Why the file at path, which exists, cannot be opened for reading: the
// system's reason; "" when it can be opened, and when nothing is at path.
std::string ReadProblem(const std::string& path);

// Renames from onto to, replacing a file there. On Windows a read-only file
// at to is replaced as well (its attribute is cleared first and set again
// when the rename fails). False when the rename fails; nothing changed then.
bool RenameOnto(const std::string& from, const std::string& to, std::string* reason);

// Keeps the existing file at path under the new name kept, so that the file
// can be put back (RenameOnto(kept, path)) or dropped (RemoveFile(kept)).
// POSIX: a hard link, path stays where it is (a replacing rename is atomic
// there). Windows: path is renamed to kept and its name is free; this fails
// when another program holds the file open without allowing it to be moved,
// and then path could not be replaced either. False when nothing was kept.
bool KeepAside(const std::string& path, const std::string& kept, std::string* reason);

// Removes the file at path, on Windows a read-only one as well. False when a
// file is still there (a missing file is removed already: true).
bool RemoveFile(const std::string& path, std::string* reason);

// What tells one file from another as the system sees it, whatever path
// reaches it: device and inode on POSIX, volume serial number and file index
// on Windows. Empty ("") when path names no file that can be looked at.
std::string FileIdentity(const std::string& path);

// What tells whether the file at path is still the one it was: its
// identity (FileIdentity), its size and the time it was last written. A
// file written to, or replaced by another, has another stamp. Empty ("")
// when path names no file that can be looked at.
std::string FileStamp(const std::string& path);

// Memory for the large blocks files are read and written through:
// size bytes (a multiple of 2 MiB) at an address aligned to 2 MiB, which
// the system may back with large pages, each page made present at its first
// use with one fault instead of hundreds; nullptr where the system offers
// nothing of the kind (the caller then takes ordinary memory). Given back
// with FreeLargePages.
void* AllocateLargePages(size_t size);
void FreeLargePages(void* pages, size_t size);

// How many processors this process may run on: those of its affinity mask
// (a process started under taskset, or in a container given some of the
// machine's cores, sees only those), at least 1.
unsigned ProcessorsAvailable();

// Starts body on a thread of its own for work beside its caller's (reading
// ahead, compressing, decoding). On POSIX the thread starts with every
// signal it may block blocked, so that a signal sent to the process (a
// cancel from the terminal or a service manager) is taken by one of the
// program's own threads, which decide what it does, and never by a helper
// in the middle of its work. A plain thread on Windows.
std::thread StartHelperThread(std::function<void()> body);

// This process's id, as the names of its staged files carry it.
unsigned long CurrentProcessId();

// True when no process with id pid is running (POSIX: kill(pid, 0) fails
// with ESRCH; Windows: the process cannot be opened or has exited). False
// while it runs, and when that cannot be told (another user's process).
bool ProcessIsGone(unsigned long pid);

// The program's arguments as UTF-8: on Windows taken from the wide command
// line (argv there is in the ANSI code page and loses other characters);
// elsewhere argv as given.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// Utf8Arguments as an argc/argv pair for parsers that take one; argv() stays
// valid as long as the object.
class Utf8Argv {
 public:
  Utf8Argv(int argc, char** argv) : m_arguments(Utf8Arguments(argc, argv)) {
    for (std::string& argument : m_arguments) m_pointers.push_back(&argument[0]);
    m_pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(m_arguments.size()); }
  char** argv() { return m_pointers.data(); }

 private:
  std::vector<std::string> m_arguments;
  std::vector<char*> m_pointers;
};

// Makes UTF-8 text written to standard output and error show as such on a
// Windows console; nothing elsewhere. Call once at program start.
void UseUtf8Console();

#endif  // SPLICER_IO_FILE_ENV_H
