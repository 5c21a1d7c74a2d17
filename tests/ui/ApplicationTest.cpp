/*
 * Checks which address texts canOpenURL() accepts, judging their form alone.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/Application.h"

namespace {

TEST(ApplicationTest, OpensOnlyAddressesWithAScheme) {
    struct Case {
        std::string url;
        bool opens;
    };
    // A scheme starts with a letter, goes on with letters, digits, "+", "-" or ".", and needs a
    // colon with something after it.
    const Case cases[] = {
        {"https://example.com/register/42/1/", true},
        {"mailto:someone@example.com", true},
        {"tel:+123", true},
        {"a+b.c-d:x", true},
        {"", false},
        {"example.com", false},
        {":nothing", false},
        {"https:", false},
        {"1http://x", false},
        {"ht tp://x", false},
        {"ht_tp://x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(platform::Application::shared().canOpenURL(c.url), c.opens);
    }
}

}  // namespace
