// SPDX-License-Identifier: MIT
#include "platform/kit/trace.h"

namespace kalvorinth {

std::string json_string(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (code < 32 || code >= 127) {
      static const char hex[] = "0123456789abcdef";
      out += "\\u00";
      out += hex[code >> 4];
      out += hex[code & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Built from strings alone: streams would weigh on the web page.
std::string trace_line(const GameEvent& event) {
  const auto number = [](int n) { return std::to_string(n); };
  const auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
  if (const auto* q = std::get_if<QuestionEvent>(&event)) {
    return "{\"event\":\"question\",\"mode\":" + number(q->mode) + ",\"test\":" + number(q->test) +
           ",\"drawn\":" + number(q->drawn) + ",\"asked\":" + number(q->asked) + ",\"region\":" + number(q->region) +
           ",\"name\":" + json_string(q->name) + "}";
  }
  if (const auto* a = std::get_if<AnswerEvent>(&event)) {
    return "{\"event\":\"answer\",\"text\":" + json_string(a->text) + ",\"expected\":" + json_string(a->expected) +
           ",\"correct\":" + flag(a->correct) + "}";
  }
  const auto& r = std::get<ResultsEvent>(event);
  return "{\"event\":\"results\",\"total\":" + number(r.total) + ",\"score\":" + number(r.score) +
         ",\"retry_offered\":" + flag(r.retry_offered) + "}";
}

std::string trace_line(std::uint64_t tick, const QueueEntry& entry) {
  return "{\"event\":\"tone\",\"tick\":" + std::to_string(tick) + ",\"hz\":" + std::to_string(entry.frequency) +
         ",\"ticks\":" + std::to_string(entry.ticks) + "}";
}

std::string trace_line(const GameOutcome& outcome) {
  std::string line =
      "{\"event\":\"exit\",\"status\":" + std::to_string(outcome.status) + ",\"reason\":" + json_string(game_end_word(outcome.end));
  if (!outcome.message.empty()) line += ",\"message\":" + json_string(outcome.message);
  return line + "}";
}

}  // namespace kalvorinth
