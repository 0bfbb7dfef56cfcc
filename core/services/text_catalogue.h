#pragma once

#include <cstdint>
#include <string>

namespace qtr {

enum enumTranslationLanguages : int { LANG_ENGLISH = 0 };

// The catalogue text of `id`, unformatted; "Unknown message ID = <id>" when it has none.
std::wstring get_text(std::int32_t id, enumTranslationLanguages language);
std::wstring get_text_english(std::int32_t id);

} // namespace qtr
