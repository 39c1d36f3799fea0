#pragma once

#include "basics/octet_window.h"

namespace certlist {

// Where gathered certificates go, one after the other, each in one or more pieces, as the
// window hands them on.
using CertificateSink = OctetSink;

}  // namespace certlist
