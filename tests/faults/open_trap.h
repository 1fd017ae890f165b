// OpenTrap: runs a test's action inside the C library's fopen or open, at the
// moment the code under test opens a chosen file, and then lets the open go
// on.
//
// This lets a fault test change the file system at an exact point of a join
// (remove an input right when the worker creates its output, say) without any
// hook in the code under test and without racing the worker thread. It works
// by defining fopen, fopen64, open and open64 in the test program, which
// take precedence over the C library's; every other open passes straight
// through. An open counts as "w" when its flags ask for writing, else "r";
// the unnamed files staged outputs are created as are opened on their
// folder itself, which counts as inside it.
// Available() is false where that is not possible (not Linux with glibc).
#ifndef SPLICER_TESTS_FAULTS_OPEN_TRAP_H
#define SPLICER_TESTS_FAULTS_OPEN_TRAP_H

#include <functional>
#include <string>

namespace open_trap {

bool Available();

// Arms the one trap: the next fopen or open of a path inside folder (its
// text is folder, or begins with folder and a "/") whose mode begins with
// modePrefix ("w" for files
// being created, "r" for reads) first runs action, on the thread that calls
// fopen, then opens as asked. The trap then disarms itself. Arming again
// replaces a trap that has not fired.
void Arm(const std::string& folder, const std::string& modePrefix, std::function<void()> action);
// Disarms a trap that has not fired.
void Disarm();
// The path whose open fired the trap since the last Arm, or "".
std::string FiredOn();

}  // namespace open_trap

#endif  // SPLICER_TESTS_FAULTS_OPEN_TRAP_H
