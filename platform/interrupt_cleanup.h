#pragma once

#include <string>

namespace certlist {

// The files and folders a program writes under a temporary name (FILE.XXXXXXXX.partial, a
// .NNNNNNNNNNNN.partial shard folder) until they are whole, removed when the program is
// interrupted, so that only SIGKILL, a crash or a power loss can leave one behind.
//
// An interrupt is SIGINT, SIGTERM or SIGHUP on POSIX; on Windows a console's Ctrl+C or
// Ctrl+Break, or its window closed, the user logging off or the system shutting down. The entries
// registered when it comes are removed (a folder with the files in it) and the process ends as
// the interrupt ends it: killed by the same signal, or with STATUS_CONTROL_C_EXIT on Windows.

// What a registered entry is.
enum class PartialEntry {
  kFile,
  kFolder,  // removed with the files in it; it holds no folder
};

// Starts the watch. Call it once, first in main, while the process has no other thread: on
// POSIX it blocks the three signals in the calling thread (and so in every thread started
// later) and waits for them in a thread of its own. A signal the process was started with
// ignored (nohup, a background job of a shell script) stays ignored. Only the programs that
// write partial entries call it: certlist-gather and certlist-split, never certlist.
//
// Without a watch, entries are registered all the same, and nothing removes them.
void watchInterrupts();

// Holds the watch's lock for its scope. An entry is created and registered under one lock, and
// renamed or removed and forgotten under one lock, so that an interrupt finds every entry not
// yet made, registered, or gone from its temporary name; the watch keeps the lock once it has
// taken it, and the process ends holding it.
class InterruptLock {
 public:
  InterruptLock();
  ~InterruptLock();
  InterruptLock(const InterruptLock&) = delete;
  InterruptLock& operator=(const InterruptLock&) = delete;

  // Registers path, to be removed when an interrupt comes.
  void add(const std::string& path, PartialEntry kind) const;
  // Forgets path: it has been renamed or removed.
  void forget(const std::string& path) const;
};

// For the watch of each platform: takes the lock for good and hands each registered entry to
// remove, which removes it as well as it can and reports nothing.
void removeRegisteredEntries(void (*remove)(const std::string& path, PartialEntry kind));

}  // namespace certlist
