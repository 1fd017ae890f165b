// GPSFile: one C-library stream on a named file, with its open-mode text.
//
// Every refused or failed operation reports through the class's table with
// SEVERITY_DEBUG and returns false or -1. Offsets and sizes are 64-bit.
#ifndef SPLICER_GPS_GPS_FILE_H
#define SPLICER_GPS_GPS_FILE_H

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "gps/gps_string.h"
#include "io/byte_buffer.h"

class GPSFile {
 public:
  GPSFile(const GPSString& name, const GPSString& mode);
  virtual ~GPSFile();
  GPSFile(const GPSFile&) = delete;
  GPSFile& operator=(const GPSFile&) = delete;

  // Opens the named file with the mode text; "\\" separators are accepted on
  // every platform. Fails (reporting) when already open, when name or mode is
  // empty, when the name is a folder or another file that is not a regular
  // file (a device, a FIFO: NotARegularFile), or when the C library cannot
  // open it.
  bool Open();
  // Takes stream, open for writing (and reading, as the mode text says), as
  // this file's stream: written, flushed and closed like an opened one; the
  // name is kept for GetSize and messages only. Fails (reporting) when
  // already open or stream is null; the stream is then left to the caller.
  bool Adopt(std::FILE* stream);
  // Why the last Open failed: the kind of file (NotARegularFile) or the
  // system's reason; "" after a successful Open or when no open was tried.
  const std::string& GetOpenProblem() const { return m_strOpenProblem; }
  // Fails on a closed file; the close result of the stream is not examined.
  bool Close();
  bool SetName(const GPSString& name);  // fails while open
  bool SetMode(const GPSString& mode);  // fails while open
  // Requires an open file (a closed one reports "Cannot Seek File").
  bool Rewind();
  // origin 0 = start, 1 = current, 2 = end; other origins report and fail.
  // A failing seek is not reported. Requires an open file (a closed one
  // reports "Invalid Operation").
  bool Seek(int origin, int64_t offset);
  // Offset in bytes from the start; -1 on failure or on a closed file.
  int64_t Tell();
  // Size in bytes, open or closed (an open file keeps its position); -1
  // (reported) for a missing file or a folder.
  int64_t GetSize();
  bool Exists() const;
  bool IsOpen() const { return m_bOpen; }
  const char* GetName() const { return m_strName.GetText(); }
  // True when count records of size bytes were read; a short read at the end
  // of the file returns false without a report.
  bool Read(void* buffer, size_t size, size_t count);
  // True when all count records were written; a short write reports 9.
  // Written bytes may wait in the stream's buffer until Flush or Close.
  bool Write(const void* buffer, size_t size, size_t count);
  // Hands buffered output to the system. False (reporting "Could not write
  // to file") when that fails, e.g. on a full disk; Close does not tell, so
  // writers call this before closing an output.
  bool Flush();
  // The system's error number of the last failed Write or Flush (errno),
  // 0 when none failed or the system gave none.
  int GetWriteError() const { return m_nWriteError; }

  void Error(int severity, int index) const;

  // The stream buffer of the next Open or Adopt, in bytes: large (the
  // default) for a file moved through from start to end, small for one that
  // is only looked at here and there, since every seek reads the buffer full
  // again.
  static constexpr size_t kLargeBuffer = size_t{256} << 10;
  static constexpr size_t kSmallBuffer = size_t{16} << 10;
  void SetStreamBuffer(size_t bytes) { m_nStreamBuffer = bytes; }

 protected:
  std::FILE* m_pStream = nullptr;

 private:
  GPSString m_strName;
  GPSString m_strMode;
  bool m_bOpen = false;
  int m_nWriteError = 0;
  // Gives stream the large buffer and makes it this file's stream.
  void TakeStream(std::FILE* stream);
  std::string m_strOpenProblem;
  // The open stream's buffer (large: joins move many small records); it must
  // outlive the stream, so it is released only after the stream is closed.
  ByteBuffer m_streamBuffer;
  size_t m_nStreamBuffer = kLargeBuffer;
};

#endif  // SPLICER_GPS_GPS_FILE_H
