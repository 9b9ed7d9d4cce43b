// SPDX-License-Identifier: MIT
// Fuzz target: the terminal's key reader (platform/terminal/key_parser.h), fed what a
// terminal sends. The input is bytes from the terminal with three marks, which are bytes
// no terminal sends in UTF-8: 0xFE ends a read there, 0xFF lets the short wait for the
// rest of a sequence run out (expire()), and 0xFD T MATERIAL 0xFC C puts an answer of the
// terminal there: template T (below) filled with MATERIAL, cut in two at C with a wait
// running out between the pieces.
// For any input: how the bytes are cut into reads changes nothing (the keys, the answers,
// the interrupt and the suspend); an answer, whole or cut, adds no key and leaves nothing
// pending; every key is a character or a scan code.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "platform/terminal/key_parser.h"

namespace kalvorinth::fuzz {
namespace {

constexpr unsigned char end_of_read = 0xFE;
constexpr unsigned char wait_runs_out = 0xFF;
constexpr unsigned char answer_here = 0xFD;
constexpr unsigned char end_of_material = 0xFC;

// The forms of the answers: what comes before the material, what the material may hold
// (parameters, or a string's text), and the end.
struct Template {
  std::string_view start;
  bool text;
  std::string_view end;
};
constexpr Template templates[] = {
    {"\x1b[?", false, "c"},   // the device attributes
    {"\x1b[>", false, "c"},   // the secondary device attributes
    {"\x1b[?", false, "S"},   // sixel's geometry and colours
    {"\x1b[", false, "t"},    // the cell and text-area sizes
    {"\x1b[?", false, "$y"},  // a mode's state
    {"\x1b_G", true, "\x1b\\"},
    {"\x1b_G", true, "\a"},
};
constexpr std::size_t template_count = sizeof templates / sizeof templates[0];

struct Answer {
  std::string bytes;
  std::size_t cut = 0;  // 0: whole
  bool expected = false;  // the parser expects answers (a cut right after the Esc waits too)
};

// The parser expects answers only until the device attributes have come.
Answer make_answer(unsigned char choice, std::string_view material, unsigned char cut, bool answered) {
  const Template& t = templates[choice % template_count];
  Answer answer;
  answer.expected = (choice & 0x80) != 0 && !answered;
  answer.bytes = t.start;
  for (const char c : material) {
    const auto b = static_cast<unsigned char>(c);
    if (t.text) answer.bytes.push_back(b == 0x1b || b == '\a' ? 'x' : c);
    else answer.bytes.push_back(static_cast<char>(0x30 + b % 0x10));  // digits, ":", ";", "<", "=", ">", "?"
  }
  answer.bytes += t.end;
  const std::size_t least = answer.expected ? 1 : 3;
  if (answer.bytes.size() > least) answer.cut = least + cut % (answer.bytes.size() - least);
  return answer;
}

enum class Reads : std::uint8_t { AsCut, Joined };
enum class Answers : std::uint8_t { Put, Left };

struct Heard {
  std::vector<Key> keys;
  TerminalAnswers answers;
  bool interrupted = false;
  bool suspended = false;
};

void require_idle(KeyParser& parser, std::size_t keys_before, std::string_view what) {
  require(!parser.pending(), std::string(what) + " left something pending");
  require(parser.keys().size() == keys_before, std::string(what) + " became keys");
}

Heard run(std::string_view input, Reads reads, Answers answers) {
  KeyParser parser;
  std::string read;
  const auto feed = [&] {
    if (!read.empty()) parser.feed(read);
    read.clear();
  };
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto b = static_cast<unsigned char>(input[i]);
    if (b == end_of_read) {
      if (reads == Reads::AsCut) feed();
    } else if (b == wait_runs_out) {
      feed();
      parser.expire();
    } else if (b == answer_here) {
      // Whatever is pending first runs out of its waits, in either run.
      feed();
      while (parser.pending()) parser.expire();
      const unsigned char choice = i + 1 < input.size() ? static_cast<unsigned char>(input[i + 1]) : 0;
      std::size_t end = input.find(static_cast<char>(end_of_material), i + 2);
      if (end == std::string_view::npos) end = input.size();
      const std::string_view material = i + 2 < end ? input.substr(i + 2, end - i - 2) : std::string_view();
      const unsigned char cut = end + 1 < input.size() ? static_cast<unsigned char>(input[end + 1]) : 0;
      i = end + 1;
      if (answers == Answers::Left || parser.interrupted()) continue;
      const Answer answer = make_answer(choice, material, cut, parser.answers().answered);
      const std::size_t keys_before = parser.keys().size();
      parser.expect_answers(answer.expected);
      if (answer.cut == 0) {
        parser.feed(answer.bytes);
      } else {
        parser.feed(std::string_view(answer.bytes).substr(0, answer.cut));
        parser.expire();
        require(parser.pending(), "the first piece of an answer was not kept for the rest");
        parser.feed(std::string_view(answer.bytes).substr(answer.cut));
      }
      parser.expect_answers(false);
      require_idle(parser, keys_before, "an answer");
      if (choice % template_count == 0 && answer.bytes.size() <= KeyParser::longest_sequence)
        require(parser.answers().answered, "the device attributes were not read");
    } else {
      read.push_back(static_cast<char>(b));
    }
  }
  feed();
  Heard heard{{parser.keys().begin(), parser.keys().end()}, parser.answers(), parser.interrupted(), parser.take_suspend()};
  for (const Key key : heard.keys) require(key.code != 0 || key.scan != 0, "a key of neither a character nor a scan code");
  return heard;
}

bool same_keys(const std::vector<Key>& a, const std::vector<Key>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].code != b[i].code || a[i].scan != b[i].scan) return false;
  }
  return true;
}

}  // namespace
}  // namespace kalvorinth::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kalvorinth::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const Heard cut = run(input, Reads::AsCut, Answers::Put);
  const Heard joined = run(input, Reads::Joined, Answers::Put);
  const Heard plain = run(input, Reads::Joined, Answers::Left);
  require(same_keys(cut.keys, joined.keys), "cutting the reads changed the keys");
  require(cut.answers == joined.answers, "cutting the reads changed the answers");
  require(cut.interrupted == joined.interrupted && cut.suspended == joined.suspended,
          "cutting the reads changed the interrupt or the suspend");
  require(same_keys(joined.keys, plain.keys), "the terminal's answers changed the keys");
  require(joined.interrupted == plain.interrupted && joined.suspended == plain.suspended,
          "the terminal's answers changed the interrupt or the suspend");
  return 0;
}
