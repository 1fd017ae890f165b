// Terminal output of the command line: the progress bar.
#ifndef SPLICER_CLI_CLI_TERMINAL_H
#define SPLICER_CLI_CLI_TERMINAL_H

#include <cstdint>
#include <cstddef>
#include <cstdio>

// True when stream is an interactive terminal.
bool IsTerminal(std::FILE* stream);

// A one-line bar on standard error: percent, bytes and rate. Draws nothing
// when disabled.
class ProgressBar {
 public:
  explicit ProgressBar(bool enabled) : m_bEnabled(enabled) {}
  // fraction of totalBytes done after seconds of work; above 1 shows full.
  void Show(float fraction, int64_t totalBytes, double seconds);
  // The batch's bar: groups done of total, and the fraction of their input
  // read after seconds of work.
  void ShowGroups(size_t done, size_t total, double fraction, double seconds);
  // Blanks the bar's line, for a line of text to take its place; the next
  // Show draws it again.
  void Clear();
  // Ends the bar's line.
  void Finish();

 private:
  bool m_bEnabled;
  bool m_bDrawn = false;
};

#endif  // SPLICER_CLI_CLI_TERMINAL_H
