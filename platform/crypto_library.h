#pragma once

namespace certlist {

// Readies the crypto library for use on this thread: checks its version, turns secure memory
// off (no secrets pass through it: digests of public octets, public points) and marks its
// initialisation finished. Cheap after the first call.
void initialiseCryptoLibrary();

}  // namespace certlist
