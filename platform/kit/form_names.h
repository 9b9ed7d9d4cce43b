// SPDX-License-Identifier: MIT
#pragma once
// The names of the terminal's forms of the picture, which --cells takes and its help
// lists: what the flags need of the forms, without their glyphs or how they draw
// (platform/terminal/forms.h), so that the flag parser reads it in every build, with or
// without the terminal. A new form is its name here, in the order of the forms' table,
// and its row in forms.h.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalvorinth {

// The forms --cells offers come first; the painter's own (Message, Text) last.
enum class Form : std::uint8_t { Automatic, Pixels, Sixel, Kitty, Half, Sextant, Octant, Braille, Fit, Message, Text };

// Each form's name, in the order of Form.
inline constexpr std::string_view form_names[] = {
    "auto", "pixels", "sixel", "kitty", "half", "sextant", "octant", "braille", "fit", "message", "text",
};
static_assert(std::size(form_names) == static_cast<std::size_t>(Form::Text) + 1, "a name for every form");

constexpr std::string_view form_name(Form form) { return form_names[static_cast<std::size_t>(form)]; }

// The forms --cells names: all but the painter's own (the message and the text).
inline constexpr std::size_t offered_count = static_cast<std::size_t>(Form::Message);
inline constexpr std::array<Form, offered_count> offered_forms = [] {
  std::array<Form, offered_count> forms{};
  for (std::size_t i = 0; i < offered_count; ++i) forms[i] = static_cast<Form>(i);
  return forms;
}();

}  // namespace kalvorinth
