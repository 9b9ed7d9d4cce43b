// SPDX-License-Identifier: MIT
// The kit's tables: the code page, the UTF-8 decoder and the key names of the replay scripts.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kit/code_page.h"
#include "platform/kit/key_table.h"

namespace kalvorinth {
namespace {

TEST(CodePage, EveryCodeComesBackFromItsCharacter) {
  std::set<char32_t> characters;
  for (int code = 1; code < 256; ++code) {
    const char32_t c = unicode_for_code(static_cast<unsigned char>(code));
    EXPECT_EQ(code_for_unicode(c), code) << code;
    if (code >= 128) {
      EXPECT_GE(c, 0xA0u) << code;  // never a control character
    }
    characters.insert(c);
  }
  EXPECT_EQ(characters.size(), 255u);
  EXPECT_EQ(unicode_for_code(65), U'A');
  EXPECT_EQ(unicode_for_code(128), U'\u00C7');
  EXPECT_EQ(unicode_for_code(176), U'\u2591');
  EXPECT_EQ(unicode_for_code(213), U'\u0131');
  EXPECT_EQ(unicode_for_code(255), U'\u00A0');
  EXPECT_EQ(code_for_unicode(U'\u20AC'), 0);  // the euro sign: not in the code page
  EXPECT_EQ(code_for_unicode(U'\u4E2D'), 0);
}

// The core's upper-case pairs (an independent table) must pair each Latin-1 small letter
// with its capital in this table.
TEST(CodePage, UpperCasePairsAreTheSameLettersInUnicode) {
  int pairs = 0;
  for (int code = 128; code < 256; ++code) {
    const unsigned char upper = to_upper_code(static_cast<unsigned char>(code));
    if (upper == code || upper < 128) continue;
    const char32_t small = unicode_for_code(static_cast<unsigned char>(code));
    EXPECT_EQ(unicode_for_code(upper), small - 0x20) << code;
    ++pairs;
  }
  EXPECT_EQ(pairs, 29);
}

TEST(Utf8, CharactersWholeAndArrivingInPieces) {
  const std::vector<std::pair<std::string, char32_t>> cases = {
      {"A", U'A'},
      {"\xC3\xA9", U'\u00E9'},              // two bytes
      {"\xC2\xA0", U'\u00A0'},
      {"\xE2\x96\x91", U'\u2591'},          // three
      {"\xE2\x82\xAC", U'\u20AC'},          // a character the code page lacks still decodes
      {"\xF0\x9F\x98\x80", U'\U0001F600'},  // four
  };
  for (const auto& [bytes, character] : cases) {
    const Utf8Step step = next_utf8(bytes + "x");
    EXPECT_EQ(step.kind, Utf8Step::Kind::Character) << bytes;
    EXPECT_EQ(step.length, bytes.size()) << bytes;
    EXPECT_EQ(step.character, character) << bytes;
    std::string encoded;
    append_utf8(encoded, character);
    EXPECT_EQ(encoded, bytes);
    // Every first piece of the character waits for the rest.
    for (std::size_t cut = 1; cut < bytes.size(); ++cut)
      EXPECT_EQ(next_utf8(bytes.substr(0, cut)).kind, Utf8Step::Kind::Unfinished) << bytes << " cut at " << cut;
  }
}

TEST(Utf8, BrokenSequencesDropOnlyTheirOwnBytes) {
  const std::vector<std::pair<std::string, std::size_t>> cases = {
      {"\x80", 1},                  // a continuation byte with no lead
      {"\xFF", 1},                  // never in UTF-8
      {"\xC3" "A", 1},              // cut short by an ASCII character, which is kept
      {"\xE2\x96" "A", 2},
      {"\xF0\x9F\x98" "\xC3\xA9", 3},  // cut short by the next character
      {"\xC0\x81", 1},              // overlong forms
      {"\xE0\x80\xA9", 3},
      {"\xED\xA0\x80", 3},          // a surrogate
      {"\xF4\x90\x80\x80", 4},      // beyond U+10FFFF
      {"\xF5\x80\x80\x80", 1},
  };
  for (const auto& [bytes, length] : cases) {
    const Utf8Step step = next_utf8(bytes);
    EXPECT_EQ(step.kind, Utf8Step::Kind::Broken) << bytes;
    EXPECT_EQ(step.length, length) << bytes;
  }
}

KeyText key_text_of(const std::string& name) {
  Key key;
  EXPECT_TRUE(key_for_name(name, key)) << name;
  return key_text(key);
}

// "13" or "0, 71" as a key text.
KeyText parse_key_text(const std::string& text) {
  KeyText result;
  std::istringstream in(text);
  int code = 0;
  while (in >> code) {
    result.push_back(static_cast<char>(code));
    in.ignore(1, ',');
  }
  return result;
}

std::string trimmed(std::string text, std::string_view strip = " `") {
  const auto first = text.find_first_not_of(strip);
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(strip) - first + 1);
}

// The key table of docs/replay.md, cell by cell: name and documented key text.
std::vector<std::pair<std::string, std::string>> documented_keys() {
  std::ifstream file(std::string(KALVORINTH_SOURCE_DIR) + "/docs/replay.md");
  EXPECT_TRUE(file) << "docs/replay.md";
  std::vector<std::pair<std::string, std::string>> keys;
  bool in_table = false;
  for (std::string line; std::getline(file, line);) {
    if (line.rfind("| Name | Key text |", 0) == 0) in_table = true;
    else if (in_table && line.rfind("|", 0) != 0) break;
    if (!in_table || line.rfind("|---", 0) == 0 || line.rfind("| Name", 0) == 0) continue;
    std::vector<std::string> cells;
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    for (std::size_t i = 0; i + 1 < cells.size(); i += 2) keys.emplace_back(cells[i], cells[i + 1]);
  }
  return keys;
}

TEST(KeyNames, EveryDocumentedNameGivesItsDocumentedKeyText) {
  std::set<std::string> names;
  for (const auto& [name, text] : documented_keys()) {
    SCOPED_TRACE(name);
    const std::string ellipsis = "\xE2\x80\xA6";
    if (const auto at = name.find(ellipsis); at != std::string::npos) {
      // "F1 … F10" with "0, 59 … 0, 68": every name of the run, its scan codes in order.
      const std::string first = trimmed(name.substr(0, at)), last = trimmed(name.substr(at + ellipsis.size()));
      const KeyText from = parse_key_text(text.substr(0, text.find(ellipsis)));
      const int count = std::stoi(last.substr(1)) - std::stoi(first.substr(1)) + 1;
      ASSERT_EQ(from.size(), 2u);
      EXPECT_EQ(parse_key_text(text.substr(text.find(ellipsis) + ellipsis.size()))[1], from[1] + count - 1);
      for (int i = 0; i < count; ++i) {
        const std::string each = first.substr(0, 1) + std::to_string(std::stoi(first.substr(1)) + i);
        EXPECT_EQ(key_text_of(each), KeyText({'\0', static_cast<char>(from[1] + i)})) << each;
        names.insert(each);
      }
    } else if (name.find(':') == std::string::npos) {
      EXPECT_EQ(key_text_of(name), parse_key_text(text));
      names.insert(name);
    }
  }
  // Every name the table knows is documented.
  for (const KeyRow& row : key_rows()) EXPECT_TRUE(names.count(std::string(row.name))) << row.name;
}

TEST(KeyNames, CharactersCodesAndScanCodesCaseBlind) {
  const std::vector<std::pair<std::string, KeyText>> good = {
      {"a", "a"},          {"A", "A"},          {"%", "%"},
      {"enter", "\r"},     {"PgDn", std::string("\0\x51", 2)},
      {"CODE:1", "\x01"},  {"code:255", "\xFF"}, {"SCAN:59", std::string("\0;", 2)},
      {"scan:255", std::string("\0\xFF", 2)},
  };
  for (const auto& [name, text] : good) EXPECT_EQ(key_text_of(name), text) << name;
  for (const std::string name : {"", " ", "\xC3\xA9", "NOSUCHKEY", "CODE:", "CODE:0", "CODE:256", "CODE:1x",
                                 "SCAN:0", "SCAN:1000", "F13", "ENTER "}) {
    Key key;
    EXPECT_FALSE(key_for_name(name, key)) << name;
  }
}

// A recording names every key the game can take, and the name reads back as that key.
TEST(KeyNames, EveryKeyHasANameThatReadsBackAsIt) {
  for (int n = 1; n < 256; ++n) {
    for (const Key key : {Key{static_cast<std::uint8_t>(n), 0}, Key{0, static_cast<std::uint8_t>(n)}}) {
      Key back;
      ASSERT_TRUE(key_for_name(key_name(key), back)) << key_name(key);
      EXPECT_EQ(back, key) << key_name(key);
    }
  }
  const std::vector<std::pair<Key, std::string>> names = {
      {{13, 0}, "ENTER"}, {{' ', 0}, "SPACE"}, {{'#', 0}, "#"},        {{0, 72}, "UP"},
      {{0, 59}, "F1"},    {{10, 0}, "CODE:10"}, {{200, 0}, "CODE:200"}, {{0, 15}, "SCAN:15"},
  };
  for (const auto& [key, name] : names) EXPECT_EQ(key_name(key), name);
  EXPECT_EQ(key_name(Key{0, 0}), "");
}

}  // namespace
}  // namespace kalvorinth
