// SPDX-License-Identifier: MIT
#include "platform/kit/trace.h"

#include <cerrno>
#include <cstring>
#include <sstream>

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

std::string trace_line(const GameEvent& event) {
  std::ostringstream out;
  if (const auto* q = std::get_if<QuestionEvent>(&event)) {
    out << "{\"event\":\"question\",\"mode\":" << q->mode << ",\"test\":" << q->test << ",\"drawn\":" << q->drawn
        << ",\"asked\":" << q->asked << ",\"region\":" << q->region << ",\"name\":" << json_string(q->name) << "}";
  } else if (const auto* a = std::get_if<AnswerEvent>(&event)) {
    out << "{\"event\":\"answer\",\"text\":" << json_string(a->text) << ",\"expected\":" << json_string(a->expected)
        << ",\"correct\":" << (a->correct ? "true" : "false") << "}";
  } else if (const auto* r = std::get_if<ResultsEvent>(&event)) {
    out << "{\"event\":\"results\",\"total\":" << r->total << ",\"score\":" << r->score
        << ",\"retry_offered\":" << (r->retry_offered ? "true" : "false") << "}";
  }
  return out.str();
}

std::string trace_line(std::uint64_t tick, const QueueEntry& entry) {
  return "{\"event\":\"tone\",\"tick\":" + std::to_string(tick) + ",\"hz\":" + std::to_string(entry.frequency) +
         ",\"ticks\":" + std::to_string(entry.ticks) + "}";
}

std::string trace_line(const GameOutcome& outcome) {
  std::string line =
      "{\"event\":\"exit\",\"status\":" + std::to_string(outcome.status) + ",\"reason\":" + json_string(outcome.reason);
  if (!outcome.message.empty()) line += ",\"message\":" + json_string(outcome.message);
  return line + "}";
}

bool TraceFile::open(const std::string& path, std::string& error) {
  if (path.empty()) return true;
  file_.open(path, std::ios::binary | std::ios::trunc);
  if (!file_) {
    error = "cannot write the trace " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void TraceFile::write(const std::string& line) {
  if (!file_.is_open()) return;
  file_ << line << '\n';
  file_.flush();
}

}  // namespace kalvorinth
