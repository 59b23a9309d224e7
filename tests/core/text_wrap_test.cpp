/*
 * Checks how text is broken into lines from a table of per-byte pixel widths, and how that table
 * is filled on demand. The wrapping tests turn each line's begin and length back into text, so
 * they see exactly which bytes a line owns; spaces at a break stay with the line before it and may
 * pass the width. The cache test replaces font measuring with a callback that records what it is
 * asked for.
 */
#include "forms/text_wrap.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using quastrum::forms::AdvanceCache;
using quastrum::forms::Advances;
using quastrum::forms::TextLine;
using quastrum::forms::wrapText;

// With equal widths, the characters that fit are simply width / advance: 20 px at 5 px each holds
// 4.
Advances uniform(int advance) {
  Advances advances{};
  advances.fill(advance);
  return advances;
}

// Copies each line out of the text, so the result does not depend on the view staying alive.
std::vector<std::string> linesOf(std::string_view text, int width, const Advances& advances) {
  std::vector<std::string> lines;
  for (const TextLine& line : wrapText(text, width, advances)) {
    lines.emplace_back(text.substr(line.begin, line.length));
  }
  return lines;
}

struct WrapCase {
  const char* name;
  std::string text;
  int width;  // every character is 5 px wide
  std::vector<std::string> lines;
};

void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class TextWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrap, BreaksAtSpacesAndKeepsEveryByte) {
  const WrapCase& c = GetParam();
  EXPECT_EQ(linesOf(c.text, c.width, uniform(5)), c.lines);
}

// In "aa bb cc" at 25 px, "aa bb" fills the line exactly, the next space hangs past it and "cc"
// moves down. In "a bcdefgh" at 20 px the word needs 35 px, so it starts its own line and is cut
// after 4 characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextWrap,
    ::testing::Values(
        WrapCase{"Empty", "", 100, {}},
        WrapCase{"FitsOnOneLine", "ab cd", 25, {"ab cd"}},
        WrapCase{"FitsExactly", "abcde", 25, {"abcde"}},
        WrapCase{"BreaksBeforeTheWordThatDoesNotFit", "aa bb cc", 25, {"aa bb ", "cc"}},
        WrapCase{"RunOfSpacesHangsAtTheBreak", "ab      cd", 20, {"ab      ", "cd"}},
        WrapCase{"RunOfSpacesInsideALineIsKept", "a    b", 30, {"a    b"}},
        WrapCase{"LeadingSpacesStayOnTheFirstLine", "   ab cd", 25, {"   ab ", "cd"}},
        WrapCase{"LeadingSpacesAloneWhenTheWordFitsOnlyByItself", "      ab", 20, {"      ", "ab"}},
        WrapCase{"TrailingSpacesStayOnTheLastLine", "ab   ", 20, {"ab   "}},
        WrapCase{"WordWiderThanTheLineIsBrokenBetweenCharacters", "abcdefghij", 20, {"abcd", "efgh", "ij"}},
        WrapCase{"LongWordAfterAShortOneStartsItsOwnLine", "a bcdefgh", 20, {"a ", "bcde", "fgh"}},
        WrapCase{"AtLeastOneCharacterALine", "abc", 3, {"a", "b", "c"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(TextWrap, UsesEachBytesOwnAdvance) {
  Advances advances = uniform(5);
  advances[static_cast<unsigned char>('W')] = 12;
  advances[0xE9] = 9;  // \xE9
  // 3 * 5 + 2 * 12 is 39 px, over 30, so the line breaks; at 5 px a byte it would have fitted. The
  // next case is 3 * 5 + 2 * 9, exactly 33, and stays whole.
  EXPECT_EQ(linesOf("ab WW", 30, advances), (std::vector<std::string>{"ab ", "WW"}));
  EXPECT_EQ(linesOf("ab \xE9\xE9", 33, advances), (std::vector<std::string>{"ab \xE9\xE9"}));
}

// The closing message keeps its 18 leading spaces and every run inside it;
// the lines, put back together, are the caption byte for byte.
TEST(TextWrap, ClosingMessageComesBackWhole) {
  // The literal is split after one \xE9 because a hex escape takes in every hex digit that
  // follows, and the next letter is an e.
  const std::string message = std::string(18, ' ') + "Soyez HEUREUX !!!!!!!!!!!!!" + std::string(18, ' ') +
                              "Vantorell se charge gratuitement de fournir" + std::string(12, ' ') +
                              "rapidement, \xE0 l'elue de votre choix, vos" + std::string(9, ' ') +
                              "coordonn\xE9" "es personnelles, que celle si puisse" + std::string(12, ' ') +
                              "vous contacter tr\xE9s prochainement";
  ASSERT_EQ(message.size(), 257u);
  const auto lines = linesOf(message, 225, uniform(5));
  std::string joined;
  for (const auto& line : lines) joined += line;
  EXPECT_EQ(joined, message);
  ASSERT_GE(lines.size(), 5u);
  // The 18 spaces and the 27 characters after them make 45, or 225 px, so the first line is
  // exactly full and the next run of spaces hangs on it.
  EXPECT_EQ(lines[0].substr(0, 19), std::string(18, ' ') + "S");
  EXPECT_EQ(lines[1].substr(0, 9), "Vantorell");
  for (const auto& line : lines) {
    // Hanging spaces do not count towards the width. For a line of spaces alone, npos + 1 wraps to
    // 0 and the check holds.
    const auto end = line.find_last_not_of(' ');
    EXPECT_LE(static_cast<int>(end + 1) * 5, 225) << line;
  }
}

// Each byte is measured once, the first time a text holds it, and only the
// bytes that texts hold are measured.
TEST(AdvanceCache, MeasuresEachByteOnceWhenATextFirstHoldsIt) {
  std::vector<AdvanceCache::Bytes> asked;
  AdvanceCache cache([&asked](const AdvanceCache::Bytes& wanted, Advances& advances) {
    asked.push_back(wanted);
    for (std::size_t byte = 0; byte < wanted.size(); ++byte) {
      // These widths run from 3 to 9, so a 0 in the table can only mean a byte not yet measured.
      if (wanted[byte]) advances[byte] = static_cast<int>(byte % 7) + 3;
    }
  });
  auto bytesOf = [](std::string_view text) {
    AdvanceCache::Bytes bytes;
    // Without the cast, a byte such as 0xE9 could become a negative char and then a huge index.
    for (const char c : text) bytes.set(static_cast<unsigned char>(c));
    return bytes;
  };

  const Advances& first = cache.of("ab\xE9");
  EXPECT_EQ(first[static_cast<unsigned char>('a')], 'a' % 7 + 3);
  EXPECT_EQ(first[0xE9], 0xE9 % 7 + 3);
  EXPECT_EQ(first[static_cast<unsigned char>('z')], 0);  // not asked for yet
  cache.of("ba");   // nothing new
  cache.of("abz");  // only 'z' is new
  cache.of("");

  // Five calls so far led to two measurements. The count is asserted first because the lines below
  // index into the list.
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0], bytesOf("ab\xE9"));
  EXPECT_EQ(asked[1], bytesOf("z"));
  EXPECT_EQ(cache.of("z")[static_cast<unsigned char>('z')], 'z' % 7 + 3);
}

}  // namespace
