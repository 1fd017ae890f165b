// The message pump used while a caller waits for a join.
//
// A user-interface layer installs its toolkit's "process pending events" as
// the hook; without one, PumpMessages does nothing (the command line).
#ifndef SPLICER_JOB_PUMP_MESSAGES_H
#define SPLICER_JOB_PUMP_MESSAGES_H

using PumpMessagesHook = void (*)();

// Installs hook (nullptr removes it). Call from the user-interface thread
// before any join starts.
void SetPumpMessagesHook(PumpMessagesHook hook);

// Dispatches every pending event of the calling thread and returns as soon as
// none is left; never waits for one to arrive.
void PumpMessages();

#endif  // SPLICER_JOB_PUMP_MESSAGES_H
