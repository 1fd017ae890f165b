/*
 * Draws a one-line progress bar on standard error, each drawing beginning with a carriage return
 * so that it overwrites the one before. Both drawing methods set m_bDrawn, which tells Clear and
 * Finish whether a line is there to blank or to end; without one they print nothing.
 */
#include "cli/cli_terminal.h"

#include <algorithm>
#include <string>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

bool IsTerminal(std::FILE* stream) {
#ifdef _WIN32
  return _isatty(_fileno(stream)) != 0;
#else
  return isatty(fileno(stream)) != 0;
#endif
}

void ProgressBar::Show(float fraction, int64_t totalBytes, double seconds) {
  if (!m_bEnabled) return;
  const double f = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
  const int width = 30;
  // Truncated, so the bar is full only at 1.0: 0.5 gives 15 of the 30 marks, 0.99 gives 29.
  const int filled = static_cast<int>(f * width);
  const double mb = f * static_cast<double>(totalBytes) / 1e6;
  const double rate = seconds > 0 ? mb / seconds : 0.0;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '.');
  std::fprintf(stderr, "\r%3d%% [%s] %9.1f MB %8.1f MB/s", static_cast<int>(f * 100), bar.c_str(), mb, rate);
  std::fflush(stderr);
  m_bDrawn = true;
}

void ProgressBar::ShowGroups(size_t done, size_t total, double fraction, double seconds) {
  if (!m_bEnabled) return;
  const double f = std::clamp(fraction, 0.0, 1.0);
  const int width = 30;
  const int filled = static_cast<int>(f * width);
  std::string bar(static_cast<size_t>(filled), '#');
  bar.append(static_cast<size_t>(width - filled), '.');
  const std::string count = std::to_string(done) + " of " + std::to_string(total) + " groups";
  std::fprintf(stderr, "\r%s [%s] %3d%% %7.0f s", count.c_str(), bar.c_str(), static_cast<int>(f * 100), seconds);
  std::fflush(stderr);
  m_bDrawn = true;
}

void ProgressBar::Clear() {
  if (!m_bDrawn) return;
  // Overwrites 79 columns with blanks; the second carriage return puts the cursor back at the
  // line's start.
  std::fprintf(stderr, "\r%79s\r", "");
  m_bDrawn = false;
}

void ProgressBar::Finish() {
  if (m_bDrawn) std::fprintf(stderr, "\n");
  m_bDrawn = false;
}
