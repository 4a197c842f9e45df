/*
 * Pads texts around the 16-byte block size and strips them again, then checks that data with an
 * invalid ending is refused unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/rtl/cipher.h"

namespace {

TEST(Pkcs7, PaddingRoundTripsAndForeignEndingsAreLeftAlone) {
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 32u}) {
        const std::string plain(size, 'a');
        std::string data = plain;
        qwt::Pkcs7Pad(data);
        EXPECT_EQ(data.size() % 16, 0u) << size;
        // A full block still grows: size 16 gains 16 bytes, size 15 gains 1.
        EXPECT_EQ(data.size() - plain.size(), 16 - size % 16) << size;
        EXPECT_TRUE(qwt::Pkcs7Unpad(data)) << size;
        EXPECT_EQ(data, plain);
    }
    // The last bytes claim 0, 17, 3 with a 2 among them, and 4 in only three bytes.
    struct Case {
        std::string data;
    } refused[] = {{""}, {std::string(16, '\0')}, {std::string(15, 'a') + '\x11'}, {std::string("ab\x03\x02\x03", 5)},
                   {std::string(3, '\x04')}};
    for (const auto& c : refused) {
        std::string data = c.data;
        EXPECT_FALSE(qwt::Pkcs7Unpad(data));
        EXPECT_EQ(data, c.data);
    }
}

}  // namespace
