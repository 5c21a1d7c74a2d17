/*
 * Checks isEmailAddress against two tables, one of texts it must accept and one of texts it must
 * refuse, with each row run as a test of its own.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/account/EmailAddress.h"

namespace {

struct Address {
    std::string text;
    bool accepted;
};

class EmailAddressTest : public ::testing::TestWithParam<Address> {};

TEST_P(EmailAddressTest, MatchesTheWholeText) {
    EXPECT_EQ(isEmailAddress(GetParam().text), GetParam().accepted)
        << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Accepted, EmailAddressTest,
    ::testing::Values(Address{"ann@example.com", true}, Address{"ANN.Lee@Example.COM", true},
                      Address{"a@mail.sub.example.org", true}, Address{"a+b%c_d-e.f@x.io", true},
                      Address{"a@b.cd", true}, Address{"a@b." + std::string(64, 'z'), true},
                      Address{"a@..com", true}, Address{"a@--.com", true},
                      Address{"a..b@x.com", true}, Address{".a@x.com", true},
                      Address{"a@x-y.co.uk", true}, Address{"1@2.ab", true}));

// One letter or 65 after the last dot falls just outside the accepted range. The row with a zero
// byte passes its length, 9, because a string built from the literal alone would end at that byte.
INSTANTIATE_TEST_SUITE_P(
    Refused, EmailAddressTest,
    ::testing::Values(Address{"", false}, Address{"annexample.com", false},
                      Address{"a@b@c.com", false}, Address{"@example.com", false},
                      Address{"a@examplecom", false}, Address{"a@b.c", false},
                      Address{"a@b.c0m", false}, Address{"a@b.com1", false},
                      Address{"a@b." + std::string(65, 'z'), false}, Address{"a@b_c.com", false},
                      Address{"a b@c.com", false}, Address{" a@b.com", false},
                      Address{"a@b.com ", false}, Address{"a'b@c.com", false},
                      Address{"j\xc3\xb6rg@b.com", false}, Address{"a@b.c\xc3\xb6m", false},
                      Address{"a@.com", false}, Address{"a@", false}, Address{"a@b.", false},
                      Address{"a@com.", false}, Address{std::string("a\0b@c.com", 9), false}));

}  // namespace
