#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/interrupt_cleanup.h"
#include "platform/wide_path.h"

namespace certlist {

namespace {

// Removes a partial file, or a partial folder and the files in it; what cannot be removed stays.
// A partial file is open while it is written: it is opened for sharing its deletion, and goes
// when the process's handles close.
void removeEntry(const std::string& path, PartialEntry kind) {
  const std::wstring wide = widePath(path);
  if (kind == PartialEntry::kFile) {
    (void)DeleteFileW(wide.c_str());
    return;
  }
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW entry{};
  if (HANDLE search = FindFirstFileW((wide + L"\\*").c_str(), &entry);
      search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
  }
  for (const std::wstring& name : names) (void)DeleteFileW((wide + L"\\" + name).c_str());
  (void)RemoveDirectoryW(wide.c_str());
}

// Runs in a thread the system starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  removeRegisteredEntries(removeEntry);
  // The status the system's own handler ends a process with; at once, as endProcess does, with
  // the main thread perhaps waiting for the lock.
  TerminateProcess(GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

}  // namespace

void watchInterrupts() {
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace certlist
