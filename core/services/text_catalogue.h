#pragma once

#include "core/services/log.h"

#include <cstdint>
#include <string>

namespace qtr {

enum enumTranslationLanguages : int { LANG_ENGLISH = 0 };

// The catalogue messages by number; the numbers are fixed.
enum enumCatalogueText : std::int32_t {
    MSG_ID = 1,
    MSG_IDX = 2,
    MSG_NAME = 3,
    MSG_ENABLED = 4,
    MSG_BORDER = 5,
    MSG_BACKGROUND = 6,
    MSG_OUTPUT = 7,
    MSG_DESCRIPTORS_EXPORT_FAILED = 8,
    MSG_DESCRIPTORS_IMPORT_FAILED = 9,
    MSG_TABLE_IMPORT_FAILED = 10,
    MSG_TABLE_EXPORT_FAILED = 11,
    MSG_TABLE_BAD_HEADER = 12,
    MSG_TABLE_ROW_COUNT = 13,
    MSG_TABLE_ROW_SIZE = 14,
    MSG_TABLE_NO_CLASS_MATCH = 15,
    MSG_TABLE_MISMATCHED_CLASSES = 16,
    MSG_TABLE_REPEATED_CLASS = 18,
    MSG_CANNOT_OPEN_MODEL = 19,
    MSG_NO_LAYER_TO_SAVE = 20,
    MSG_NO_MODEL_TO_SAVE = 21,
    MSG_SIMILARITY_RANGE = 22,
    MSG_CANNOT_WRITE_MODEL = 23,
    MSG_NO_INPUT_LAYER = 24,
    MSG_NO_LEVEL = 25,
    MSG_NO_PATCH_METRICS = 26,
    MSG_NO_CLASS_METRICS = 27,
    MSG_NO_LAND_METRICS = 28,
    MSG_RUN_STARTING = 29,
    MSG_RUN_ENDED = 30,
    MSG_PREPARING_FILE = 31,
    MSG_PREPARATION_DONE = 32,
    MSG_PREPARATION_FAILED = 33,
    MSG_LOADING_MODEL = 34,
    MSG_CHECKING_MODEL = 35,
    MSG_SINGLE_LAYER_ONLY = 36,
    MSG_NO_POINT_TABLE = 37,
    MSG_NO_POINT_GRID = 38,
    MSG_NO_TILE_GRID = 39,
    MSG_NO_CELL_METRICS = 40,
};

// The catalogue text of `id`, unformatted; "Unknown message ID = <id>" when it has none.
std::wstring get_text(std::int32_t id, enumTranslationLanguages language);
std::wstring get_text_english(std::int32_t id);

// One catalogue text, unformatted, to the process log.
void log_Text(enumSeverityLevel level, enumCatalogueText id);

} // namespace qtr
