#include "certificates/general_name.h"

#include <cstddef>
#include <cstdint>

#include "certificates/name_decoding.h"

namespace certlist {

namespace {

constexpr std::uint8_t kClassMask = 0xC0;
constexpr std::uint8_t kContextSpecificClass = 0x80;
constexpr std::uint8_t kConstructedFlag = 0x20;
constexpr std::uint8_t kTagNumberMask = 0x1F;
constexpr std::uint8_t kLastTagNumber = 8;

// GeneralName ::= CHOICE { ... }, tag numbers of the alternatives whose content is checked.
constexpr std::uint8_t kRfc822Name = 1;
constexpr std::uint8_t kDnsName = 2;
constexpr std::uint8_t kDirectoryName = 4;
constexpr std::uint8_t kUniformResourceIdentifier = 6;
constexpr std::uint8_t kIpAddress = 7;

// RFC 5280 4.2.1.6: an IPv4 or IPv6 address; 4.2.1.10: in a subtree, address and mask.
bool isIpAddressLength(std::size_t length, IpAddressForms forms) {
  if (length == 8 || length == 32) return true;
  return forms == IpAddressForms::kAddressOrAddressAndMask && (length == 4 || length == 16);
}

// directoryName [4] EXPLICIT Name
Check checkDirectoryName(Bytes content, const char* invalidText) {
  DerReader directoryName(content);
  const auto nameElement = directoryName.readElementAndContent(identifier::kSequence);
  if (!nameElement || !directoryName.atEnd()) return Failure(invalidText);
  return checkNameContent(nameElement->content);
}

}  // namespace

// GeneralName ::= CHOICE { otherName [0], rfc822Name [1] IA5String, dNSName [2] IA5String,
//     x400Address [3], directoryName [4] Name, ediPartyName [5],
//     uniformResourceIdentifier [6] IA5String, iPAddress [7] OCTET STRING,
//     registeredID [8] OBJECT IDENTIFIER }
Check readGeneralName(DerReader& reader, IpAddressForms ipForms, const char* invalidText) {
  std::uint8_t identifier = 0;
  Bytes content;
  if (!reader.readAnyContent(identifier, content)) return Failure(invalidText);
  const std::uint8_t tagNumber = identifier & kTagNumberMask;
  if ((identifier & kClassMask) != kContextSpecificClass || tagNumber > kLastTagNumber) {
    return Failure(invalidText);
  }
  const bool constructed = (identifier & kConstructedFlag) != 0;
  switch (tagNumber) {
    case kRfc822Name:
    case kDnsName:
    case kUniformResourceIdentifier:
      // IA5String by RFC 5280, but names in raw UTF-8 are seen in the wild: not looked at.
      if (constructed) return Failure(invalidText);
      return {};
    case kIpAddress:
      if (constructed || !isIpAddressLength(content.size(), ipForms)) {
        return Failure(invalidText);
      }
      return {};
    case kDirectoryName:
      if (!constructed) return Failure(invalidText);
      return checkDirectoryName(content, invalidText);
    default:
      return {};
  }
}

}  // namespace certlist
