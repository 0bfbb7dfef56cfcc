/*
 * Maps message numbers to the English texts shown or logged by the program. get_text is the entry
 * point that takes a language, get_text_english holds the texts, and log_Text looks one up and
 * passes it to log_Add. Some texts are patterns with placeholders, which format_Message can fill
 * before the result is logged.
 */
#include "core/services/text_catalogue.h"

namespace qtr {

// Returns a new string by value, which lets the default branch build its text at run time.
std::wstring get_text_english(std::int32_t id) {
    switch (id) {
    case MSG_ID:
        return L"ID";
    case MSG_IDX:
        return L"IDX";
    case MSG_NAME:
        return L"Name";
    case MSG_ENABLED:
        return L"Enabled";
    case MSG_BORDER:
        return L"Border";
    case MSG_BACKGROUND:
        return L"Background";
    case MSG_OUTPUT:
        return L"Output";
    case MSG_DESCRIPTORS_EXPORT_FAILED:
        return L"Class descriptor file export failed.";
    case MSG_DESCRIPTORS_IMPORT_FAILED:
        return L"Class descriptor file import failed.";
    case MSG_TABLE_IMPORT_FAILED:
        return L"Table file import failed.";
    case MSG_TABLE_EXPORT_FAILED:
        return L"Table file export failed.";
    case MSG_TABLE_BAD_HEADER:
        return L"Missing or invalid header.";
    case MSG_TABLE_ROW_COUNT:
        return L"Data row count not matching table header size.";
    case MSG_TABLE_ROW_SIZE:
        return L"Some data rows not matching table header size.";
    case MSG_TABLE_NO_CLASS_MATCH:
        return L"No classes in table match current landscape.";
    case MSG_TABLE_MISMATCHED_CLASSES:
        // The placeholder takes the list of classes as one text. If it were dropped,
        // format_Message would find a value too many and return the pattern unchanged, losing the
        // classes without an error.
        return L"Mismatched classes found in imported table: %s";
    case MSG_TABLE_REPEATED_CLASS:
        return L"Multiple instances of the same class encountered in header.";
    case MSG_CANNOT_OPEN_MODEL:
        // The brackets belong to the text and show where the inserted value begins and ends.
        return L"Cannot open model file [%s]";
    case MSG_NO_LAYER_TO_SAVE:
        return L"No landscape layer to save.";
    case MSG_NO_MODEL_TO_SAVE:
        return L"No open model to save into.";
    case MSG_SIMILARITY_RANGE:
        return L"Wrong value entered. Similarity values can only be between 0 and 1.";
    case MSG_CANNOT_WRITE_MODEL:
        return L"Cannot write model file.";
    case MSG_NO_INPUT_LAYER:
        return L"Model cannot run without an input layer, please select one first.";
    case MSG_NO_LEVEL:
        return L"No level selected for the analysis, please select at least one level.";
    case MSG_NO_PATCH_METRICS:
        return L"No metrics selected for the patch level.";
    case MSG_NO_CLASS_METRICS:
        return L"No metrics selected for the class level.";
    case MSG_NO_LAND_METRICS:
        return L"No metrics selected for the landscape level.";
    case MSG_RUN_STARTING:
        // Takes the run number: filling it with 7 gives "Starting run 7."
        return L"Starting run %d.";
    case MSG_RUN_ENDED:
        return L"Run %d ended.";
    case MSG_PREPARING_FILE:
        return L"Preparing to analyze file:";
    case MSG_PREPARATION_DONE:
        return L"Preparation completed successfully.";
    case MSG_PREPARATION_FAILED:
        return L"Preparation failed.";
    case MSG_LOADING_MODEL:
        return L"Loading model:";
    case MSG_CHECKING_MODEL:
        return L"Checking model consistency";
    case MSG_SINGLE_LAYER_ONLY:
        // The compiler joins adjacent literals with nothing between them, so the space before the
        // closing quote must stay.
        return L"Wrong number of layers in the batch list. This analysis type only supports "
               L"single layer runs.";
    case MSG_NO_POINT_TABLE:
        return L"No point table provided for the analysis. Please correct the sampling "
               L"parameters and try again.";
    case MSG_NO_POINT_GRID:
        return L"No point grid provided for the analysis. Please correct the sampling "
               L"parameters and try again.";
    case MSG_NO_TILE_GRID:
        return L"No tile grid provided for the analysis. Please correct the sampling "
               L"parameters and try again.";
    case MSG_NO_CELL_METRICS:
        return L"No metrics selected for the cell level.";
    default:
        // An id without a case still gives readable text that ends in its number, so callers need
        // not handle an empty result.
        return L"Unknown message ID = " + std::to_wstring(id);
    }
}

// The language parameter is unnamed because it has no effect: each value gives the same text.
std::wstring get_text(std::int32_t id, enumTranslationLanguages) {
    // English is the only catalogue.
    return get_text_english(id);
}

// Logs the text exactly as stored, so it suits entries without placeholders; a pattern would show
// its "%s" or "%d" literally. For those, pass get_text's result through format_Message and give
// that to log_Add.
void log_Text(enumSeverityLevel level, enumCatalogueText id) {
    log_Add(level, get_text(id, LANG_ENGLISH));
}

} // namespace qtr
