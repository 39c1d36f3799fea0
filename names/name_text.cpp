#include "names/name_text.h"

namespace certlist {

// Placeholder until the name text form lands.
std::string nameText(const DecodedName& name) {
  (void)name;
  return {};
}

}  // namespace certlist
