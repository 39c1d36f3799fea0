#include "platform/interrupt_cleanup.h"

#include <map>
#include <mutex>

namespace certlist {

namespace {

struct Registry {
  std::mutex lock;
  std::map<std::string, PartialEntry> entries;
};

// Never destroyed: the watch may take it while the process ends.
Registry& registry() {
  static Registry* const kRegistry = new Registry;
  return *kRegistry;
}

}  // namespace

InterruptLock::InterruptLock() {
  registry().lock.lock();
}

InterruptLock::~InterruptLock() {
  registry().lock.unlock();
}

void InterruptLock::add(const std::string& path, PartialEntry kind) const {
  registry().entries.insert_or_assign(path, kind);
}

void InterruptLock::forget(const std::string& path) const {
  registry().entries.erase(path);
}

void removeRegisteredEntries(void (*remove)(const std::string& path, PartialEntry kind)) {
  Registry& held = registry();
  // Not released: nothing may be created or renamed between the removal and the end.
  held.lock.lock();
  for (const auto& [path, kind] : held.entries) remove(path, kind);
}

}  // namespace certlist
