#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/interrupt_cleanup.h"

namespace certlist {

namespace {

constexpr int kInterrupts[] = {SIGINT, SIGTERM, SIGHUP};
// The shell's status for a process killed by signal N, should the signal not end it.
constexpr int kKilledBySignal = 128;

// Removes a partial file, or a partial folder and the files in it; what cannot be removed stays.
void removeEntry(const std::string& path, PartialEntry kind) {
  if (kind == PartialEntry::kFile) {
    (void)::unlink(path.c_str());
    return;
  }
  // The names first, then their removal: a folder is not changed while it is read.
  std::vector<std::string> names;
  if (DIR* folder = ::opendir(path.c_str()); folder != nullptr) {
    while (const dirent* entry = ::readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(folder);
  }
  for (const std::string& name : names) (void)::unlink((path + "/" + name).c_str());
  (void)::rmdir(path.c_str());
}

// Whether the process was started with the signal ignored.
bool ignored(int number) {
  struct sigaction action {};
  return ::sigaction(number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

// The watch's thread: the signals reach it alone, through sigwait, so the removal runs as
// ordinary code, not in a signal handler where little is async-signal-safe.
void watch(sigset_t interrupts) {
  int number = 0;
  if (::sigwait(&interrupts, &number) != 0) return;
  removeRegisteredEntries(removeEntry);
  // Ended by the signal itself, so that a parent sees what ended it.
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(number, &defaultAction, nullptr);
  sigset_t only;
  ::sigemptyset(&only);
  ::sigaddset(&only, number);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(number);
  ::_exit(kKilledBySignal + number);
}

}  // namespace

void watchInterrupts() {
  sigset_t interrupts;
  ::sigemptyset(&interrupts);
  bool any = false;
  for (const int number : kInterrupts) {
    if (ignored(number)) continue;
    ::sigaddset(&interrupts, number);
    any = true;
  }
  if (!any) return;
  ::pthread_sigmask(SIG_BLOCK, &interrupts, nullptr);
  try {
    std::thread(watch, interrupts).detach();
  } catch (const std::system_error&) {
    // No thread to take them: the signals end the process as before, without the removal.
    ::pthread_sigmask(SIG_UNBLOCK, &interrupts, nullptr);
  }
}

}  // namespace certlist
