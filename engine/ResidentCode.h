#pragma once

// The first note after a plug-in loads runs voice, filter and effect code for
// the first time, and each new page of that code is mapped in by a page fault
// on the audio thread. Mapping the program's own code and constant data
// ahead, from the thread that prepares the engine, leaves the audio thread
// nothing to page in.
namespace residentCode
{
// Maps every loaded segment of the module (plug-in or program) that holds
// this code. The first call in a process does the work; later calls return
// at once. Returns the number of bytes it walked (0 on later calls, or where
// the segments cannot be found).
long prefaultOnce() noexcept;

// The audio thread's stack is mapped page by page as the engine first reaches
// down it, and the voices' side-by-side render reaches deepest: a first note
// would take those faults. Called on a thread, this writes to the stack
// below the caller as deep as the engine goes, so that the pages are there
// before a note needs them. It neither allocates nor locks.
void touchStack() noexcept;
} // namespace residentCode
