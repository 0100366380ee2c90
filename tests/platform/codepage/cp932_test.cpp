#include "platform/codepage/cp932.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pekemaru::platform {
namespace {

std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

std::string utf8(std::u8string_view s) {
    return {reinterpret_cast<const char*>(s.data()), s.size()};
}

const std::string replacement = utf8(u8"\uFFFD");

// Characters where code page 932 differs from plain Shift-JIS, and its extensions.
struct RoundTrip {
    std::u8string_view text;
    std::string cp932;
};
const RoundTrip roundTrips[] = {
    {u8"A", bytes({0x41})},
    {u8"\\~", bytes({0x5C, 0x7E})},
    {u8"あ", bytes({0x82, 0xA0})},
    {u8"ぴ", bytes({0x82, 0xD2})},
    {u8"○", bytes({0x81, 0x9B})},
    {u8"×", bytes({0x81, 0x7E})},
    {u8"正解", bytes({0x90, 0xB3, 0x89, 0xF0})},
    {u8"ﾀﾊｰ｡", bytes({0xC0, 0xCA, 0xB0, 0xA1})},
    {u8"～∥－￢", bytes({0x81, 0x60, 0x81, 0x61, 0x81, 0x7C, 0x81, 0xCA})},
    {u8"①Ⅰ", bytes({0x87, 0x40, 0x87, 0x54})},    // NEC row 13
    {u8"檗滌", bytes({0x9F, 0x40, 0x9F, 0xFC})},  // the last lead byte before the gap
    {u8"漾", bytes({0xE0, 0x40})},                // and the first after it
    {u8"髙", bytes({0xFB, 0xFC})},                // IBM extension
    {u8"\uE000", bytes({0xF0, 0x40})},            // user-defined area
};

TEST(Cp932, ConvertsBothWays) {
    for (const RoundTrip& c : roundTrips) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(cp932(c.text), c.cp932);
        EXPECT_EQ(cp932ToUtf8(c.cp932), utf8(c.text));
    }
}

TEST(Cp932, DuplicateCodesEncodeToTheirCanonicalForm) {
    // NEC-selected IBM extensions decode to the same characters as the IBM extensions.
    const std::string decoded = cp932ToUtf8(bytes({0xED, 0x40}));
    EXPECT_EQ(decoded, utf8(u8"纊"));
    EXPECT_EQ(utf8ToCp932(decoded), bytes({0xFA, 0x5C}));
}

TEST(Cp932, InvalidSingleBytesDecodeToTheReplacement) {
    for (int b : {0x80, 0xA0, 0xFD, 0xFE, 0xFF}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(decodeByte(static_cast<std::uint8_t>(b)), replacementCharacter);
        EXPECT_EQ(cp932ToUtf8(bytes({b, 'A'})), replacement + "A");
    }
}

TEST(Cp932, AnUndecodablePairNeverSwallowsAnAsciiByte) {
    struct Case {
        std::string in;
        std::string out;
        int firstLength;
    };
    const Case cases[] = {
        {bytes({0x85, 'A', 'B'}), replacement + "AB", 1},    // unassigned row
        {bytes({0x82, '\r', 'B'}), replacement + "\rB", 1},  // no trail byte at all
        {bytes({0x82, ' '}), replacement + " ", 1},
        {bytes({0x82}), replacement, 1},                   // lead byte at the end
        {bytes({0x85, 0x9F, 'A'}), replacement + "A", 2},  // both bytes non-ASCII
        {bytes({0x81, 0x40, 'A'}), utf8(u8"\u3000A"), 2},  // 0x40 is a trail byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.in));
        EXPECT_EQ(cp932ToUtf8(c.in), c.out);
        EXPECT_EQ(characterLength(c.in), c.firstLength);
    }
}

// Every decodable pair, from the lead byte 0xFC down to 0x81 so that rows are first filled
// in another order than the byte order; each character encodes to a pair that decodes to
// it again (a code of its own row, or the canonical one of a duplicate).
std::vector<std::pair<int, char32_t>> decodedPairs() {
    std::vector<std::pair<int, char32_t>> decoded;
    for (int lead = 0xFC; lead >= 0x81; --lead) {
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            const char32_t c =
                decodePair(static_cast<std::uint8_t>(lead), static_cast<std::uint8_t>(trail));
            if (c != replacementCharacter) decoded.emplace_back(lead * 256 + trail, c);
        }
    }
    return decoded;
}

TEST(Cp932, EveryRowDecodesTheSameWhicheverThreadFillsIt) {
    // Threads that look codes up at once must all see the rows whole.
    std::vector<std::vector<std::pair<int, char32_t>>> seen(4);
    std::vector<std::thread> threads;
    for (auto& each : seen)
        threads.emplace_back([&each] { each = decodedPairs(); });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& each : seen)
        EXPECT_EQ(each, seen[0]);
    // The rows of kanji level 1 and 2, symbols and the NEC and IBM extensions: thousands.
    EXPECT_GT(seen[0].size(), 7000u);
    for (const auto& [code, character] : seen[0]) {
        SCOPED_TRACE(code);
        const std::string encoded = encodeCp932(character);
        ASSERT_EQ(encoded.size(), 2u);
        EXPECT_EQ(decodePair(static_cast<std::uint8_t>(encoded[0]),
                             static_cast<std::uint8_t>(encoded[1])),
                  character);
    }
}

TEST(Cp932, CharactersTheCodePageCannotHoldAreDropped) {
    EXPECT_EQ(encodeCp932(U'é'), "");
    EXPECT_EQ(encodeCp932(U'\U0001F600'), "");
    EXPECT_EQ(utf8ToCp932(utf8(u8"AéB😀C")), "ABC");
    EXPECT_EQ(utf8ToCp932("A\xFF\xC3"
                          "B"),
              "AB");  // malformed UTF-8
}

TEST(Cp932, FullWidthKatakanaBecomeHalfWidthBytes) {
    struct Case {
        char32_t fullWidth;
        std::string halfWidth;
        bool single;
    };
    const Case cases[] = {
        {U'ア', bytes({0xB1}), true},
        {U'タ', bytes({0xC0}), true},
        {U'ハ', bytes({0xCA}), true},
        {U'ヲ', bytes({0xA6}), true},
        {U'ァ', bytes({0xA7}), true},
        {U'ッ', bytes({0xAF}), true},
        {U'ー', bytes({0xB0}), true},
        {U'ン', bytes({0xDD}), true},
        {U'。', bytes({0xA1}), true},
        {U'「', bytes({0xA2}), true},
        {U'・', bytes({0xA5}), true},
        {U'゛', bytes({0xDE}), true},
        {U'」', bytes({0xA3}), true},
        {U'、', bytes({0xA4}), true},
        {U'ォ', bytes({0xAB}), true},
        {U'ョ', bytes({0xAE}), true},
        {U'ソ', bytes({0xBF}), true},
        {U'ネ', bytes({0xC8}), true},
        {U'マ', bytes({0xCF}), true},
        {U'ヨ', bytes({0xD6}), true},
        {U'ロ', bytes({0xDB}), true},
        {U'ワ', bytes({0xDC}), true},
        {U'゜', bytes({0xDF}), true},
        {U'ガ', bytes({0xB6, 0xDE}), false},
        {U'ヅ', bytes({0xC2, 0xDE}), false},
        {U'ド', bytes({0xC4, 0xDE}), false},
        {U'パ', bytes({0xCA, 0xDF}), false},
        {U'ボ', bytes({0xCE, 0xDE}), false},
        {U'ポ', bytes({0xCE, 0xDF}), false},
        {U'ヴ', bytes({0xB3, 0xDE}), false},
        {U'ヮ', "", false},
        {U'ヵ', "", false},
        {U'あ', "", false},
        {U'A', "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<std::uint32_t>(c.fullWidth));
        EXPECT_EQ(halfWidthKatakana(c.fullWidth), c.halfWidth);
        EXPECT_EQ(halfWidthKatakanaByte(c.fullWidth).has_value(), c.single);
    }
}

}  // namespace
}  // namespace pekemaru::platform
