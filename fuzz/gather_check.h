#pragma once

#include <string>

#include "basics/bytes.h"

namespace certlist::fuzzing {

// Gathers input in memory as certlist-gather gathers a file, once in small pieces through the
// smallest window and once whole through a large one: both must end alike (the same octets, or
// the same failure text, which names the input and where it failed). A gather that succeeds must
// have written whole DER SEQUENCEs only, back to back, each found octet for octet in the input
// or in the base64 of its PEM blocks, decoded apart by a plain reference decoder. A get-entries
// response goes through getEntriesProblem instead. Returns an empty text when all holds, else
// what broke.
std::string gatherProblem(Bytes input);

}  // namespace certlist::fuzzing
