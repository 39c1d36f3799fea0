#include "support/run_tool.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace certlist::testing {

namespace {

[[noreturn]] void throwLastError(const char* what) {
  throw std::runtime_error(std::string(what) + " failed, error " + std::to_string(GetLastError()));
}

// A handle closed with its owner.
class Handle {
 public:
  Handle() = default;
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  void reset(HANDLE handle) {
    close();
    handle_ = handle;
  }
  void close() {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

// Only the write end is inherited by the tool, so the reader sees the end of the stream when the
// tool ends.
struct Pipe {
  Handle read;
  Handle write;
  Pipe() {
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE ends[2];
    if (!CreatePipe(&ends[0], &ends[1], &inherited, 0)) throwLastError("CreatePipe");
    read.reset(ends[0]);
    write.reset(ends[1]);
    SetHandleInformation(ends[0], HANDLE_FLAG_INHERIT, 0);
  }
};

// The handles a tool inherits, and no others. CreateProcess with bInheritHandles alone hands the
// tool every inheritable handle this process holds at that moment: its own standard streams, files
// the C runtime opened (it opens them inheritable), and the pipe ends of any tool started at the
// same time, whose reader then waits for this tool to end as well.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    (void)InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_ = std::make_unique<unsigned char[]>(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.get());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      throwLastError("InitializeProcThreadAttributeList");
    }
    list_ = list;
    // The list points into handles_, which stays where it is until the list is deleted.
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      const DWORD error = GetLastError();
      DeleteProcThreadAttributeList(list_);
      SetLastError(error);
      throwLastError("UpdateProcThreadAttribute");
    }
  }
  ~InheritedHandles() {
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  LPPROC_THREAD_ATTRIBUTE_LIST get() const { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::unique_ptr<unsigned char[]> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

// One argument as the C runtime's command-line parser reads it back (backslashes double only
// before a quotation mark).
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(2 * backslashes, L'\\');
  out.push_back(L'"');
  return out;
}

// Arguments are UTF-8, whatever the ANSI code page.
std::wstring wide(const std::string& text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end())).wstring();
}

// Reads until the end of the stream (or, when stopAtLine, the first line end) into text.
void readStream(HANDLE stream, std::string& text, bool stopAtLine) {
  char chunk[16 * 1024];
  DWORD got = 0;
  while (ReadFile(stream, chunk, sizeof chunk, &got, nullptr) && got != 0) {
    text.append(chunk, got);
    if (stopAtLine && text.find('\n') != std::string::npos) return;
  }
}

}  // namespace

std::string ToolRun::ending() const {
  return "exit " + std::to_string(exitStatus);
}

bool memoryLimitIsEnforced() {
  // Wine's ntdll exports its version; Windows' does not.
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll == nullptr || GetProcAddress(ntdll, "wine_get_version") == nullptr;
}

ToolRun runTool(const std::filesystem::path& directory, const ToolOptions& options) {
  if (options.output == OutputEnd::kFullDevice || options.output == OutputEnd::kFile ||
      options.output == OutputEnd::kNonBlockingPipe || options.fileSizeLimit != 0) {
    throw std::invalid_argument("runTool: an output end or limit that only POSIX has");
  }
  // The build hands over the POSIX path of the tool; under Wine it resolves on the drive that
  // maps the POSIX root.
  const std::filesystem::path program = options.program.empty() ? CERTLIST_BINARY : options.program;
  std::wstring commandLine = quoted(std::filesystem::absolute(program).wstring());
  for (const std::string& argument : options.arguments)
    commandLine += L" " + quoted(wide(argument));

  Pipe output;
  Pipe error;
  if (options.output == OutputEnd::kPipeWithoutReader) output.read.close();
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Handle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr));
  if (nothing.get() == INVALID_HANDLE_VALUE) throwLastError("CreateFile NUL");

  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = nothing.get();
  startup.StartupInfo.hStdOutput =
      options.output == OutputEnd::kClosed ? nullptr : output.write.get();
  startup.StartupInfo.hStdError = error.write.get();
  std::vector<HANDLE> standardHandles = {nothing.get(), error.write.get()};
  if (startup.StartupInfo.hStdOutput != nullptr) standardHandles.push_back(output.write.get());
  const InheritedHandles inheritedHandles(std::move(standardHandles));
  startup.lpAttributeList = inheritedHandles.get();

  Handle job;
  if (options.memoryLimit != 0) {
    job.reset(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_PROCESS_MEMORY;
    limits.ProcessMemoryLimit = options.memoryLimit;
    if (job.get() == nullptr ||
        !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                 sizeof limits)) {
      throwLastError("job object");
    }
  }

  PROCESS_INFORMATION process{};
  const std::wstring workingDirectory = directory.wstring();
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                      CREATE_SUSPENDED | EXTENDED_STARTUPINFO_PRESENT, nullptr,
                      workingDirectory.c_str(), &startup.StartupInfo, &process)) {
    throwLastError("CreateProcess");
  }
  Handle processHandle(process.hProcess);
  Handle threadHandle(process.hThread);
  if (job.get() != nullptr && !AssignProcessToJobObject(job.get(), process.hProcess)) {
    TerminateProcess(process.hProcess, 126);
    throwLastError("AssignProcessToJobObject");
  }
  ResumeThread(process.hThread);
  output.write.close();
  error.write.close();

  ToolRun run;
  std::thread errorReader([&] { readStream(error.read.get(), run.error, false); });
  if (output.read.get() != nullptr) {
    readStream(output.read.get(), run.output,
               options.output == OutputEnd::kReaderLeavesAfterFirstLine);
    output.read.close();
  }
  errorReader.join();

  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  run.exited = true;
  run.exitStatus = static_cast<int>(code);
  return run;
}

}  // namespace certlist::testing
