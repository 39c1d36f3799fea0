#pragma once

#include <string>

#include "basics/bytes.h"

namespace certlist::fuzzing {

// Gathers an input that certlist-gather reads as a get-entries response in memory, once in small
// pieces through the smallest window and once whole through a large one: both must end alike.
// A gather that succeeds must have written exactly the certificates that a document parser (the
// JSON library's own, members below the entries not kept) and listedCertificate give for the
// entries, in order. Inputs of other formats are not looked at. Returns an empty text when all
// holds, else what broke.
std::string getEntriesProblem(Bytes input);

}  // namespace certlist::fuzzing
