#pragma once

#include <string>

#include "basics/bytes.h"

namespace certlist::fuzzing {

// Splits input in memory as certlist-split splits a bundle, the input coming in small pieces
// through a small buffer, and checks the shards against the certificate reader. With one
// certificate per shard: the shards are the outer elements that DerReader reads from the front,
// one after the other, then (if anything is left) everything from the first it refuses to the
// end; where readCertificates accepts the input, they are its records' raw elements exactly.
// With that size and one taken from the input: the shards joined are the input, none is empty,
// and listing the shards one after the other gives the listing of the whole input (every shard
// lists and the lines joined are the whole listing, or the first shard that fails reports what
// the whole run reports). Returns an empty text when all holds, else what broke.
std::string splitPointsProblem(Bytes input);

}  // namespace certlist::fuzzing
