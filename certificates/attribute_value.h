#pragma once

#include <cstdint>
#include <string>

#include "basics/bytes.h"
#include "basics/result.h"

namespace certlist {

// Turns an attribute value element (its identifier octet and content octets) into its text:
// UTF8String, PrintableString, IA5String and TeletexString content as it stands once its
// repertoire is checked, BMPString decoded from UTF-16 into UTF-8. Fails with an inner text
// (no "x509: " prefix) for any other identifier or a content outside its type.
Result<std::string> decodeAttributeValue(std::uint8_t identifier, Bytes content);

// The checks of decodeAttributeValue alone, in the same order and with the same texts; builds
// no text.
Check checkAttributeValue(std::uint8_t identifier, Bytes content);

// Appends the text of a value that checkAttributeValue accepted; never fails.
void appendAttributeValueText(std::string& text, std::uint8_t identifier, Bytes content);

}  // namespace certlist
