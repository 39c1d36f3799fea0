/*
 * Checks that rdnListText writes the last RDN first, with commas between RDNs and plus signs
 * between members, whose order stays.
 */
#include "names/name_text_3_rdn_list_text.h"

#include <gtest/gtest.h>

namespace certlist {
namespace {

const ObjectIdentifier kCommonName{{2, 5, 4, 3}};
const ObjectIdentifier kOrganizationalUnitName{{2, 5, 4, 11}};
const ObjectIdentifier kOther{{1, 2, 3, 4}};

TEST(NameRdnListTextTest, NoRdnsGiveTheEmptyText) {
  EXPECT_EQ(rdnListText(ArrangedRdns{}), "");
}

TEST(NameRdnListTextTest, LastRdnFirstMembersInTheirOrder) {
  // rdnEnds gives the index in members just past each RDN: 1, 4, 5 cut them into {k}, {a, b, z},
  // {host}.
  const ArrangedRdns arranged{
      .members = {{&kOther, "k"},
                  {&kOrganizationalUnitName, "a"},
                  {&kOrganizationalUnitName, "b"},
                  {&kOther, "z"},
                  {&kCommonName, "host"}},
      .rdnEnds = {1, 4, 5},
  };
  EXPECT_EQ(rdnListText(arranged), "CN=host,OU=a+OU=b+1.2.3.4=#13017a,1.2.3.4=#13016b");
}

}  // namespace
}  // namespace certlist
