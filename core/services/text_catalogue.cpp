#include "core/services/text_catalogue.h"

namespace qtr {

std::wstring get_text_english(std::int32_t id) {
    switch (id) {
    case 1:
        return L"ID";
    case 2:
        return L"IDX";
    case 3:
        return L"Name";
    case 4:
        return L"Enabled";
    case 5:
        return L"Border";
    case 6:
        return L"Background";
    case 7:
        return L"Output";
    case 8:
        return L"Class descriptor file export failed.";
    case 9:
        return L"Class descriptor file import failed.";
    case 10:
        return L"Table file import failed.";
    case 11:
        return L"Table file export failed.";
    case 12:
        return L"Missing or invalid header.";
    case 13:
        return L"Data row count not matching table header size.";
    case 14:
        return L"Some data rows not matching table header size.";
    case 15:
        return L"No classes in table match current landscape.";
    case 16:
        return L"Mismatched classes found in imported table: %s";
    case 18:
        return L"Multiple instances of the same class encountered in header.";
    case 19:
        return L"Cannot open model file [%s]";
    case 20:
        return L"No landscape layer to save.";
    case 21:
        return L"No open model to save into.";
    case 22:
        return L"Wrong value entered. Similarity values can only be between 0 and 1.";
    case 23:
        return L"Cannot write model file.";
    case 24:
        return L"Model cannot run without an input layer, please select one first.";
    case 25:
        return L"No level selected for the analysis, please select at least one level.";
    case 26:
        return L"No metrics selected for the patch level.";
    case 27:
        return L"No metrics selected for the class level.";
    case 28:
        return L"No metrics selected for the landscape level.";
    case 29:
        return L"Starting run %d.";
    case 30:
        return L"Run %d ended.";
    case 31:
        return L"Preparing to analyze file:";
    case 32:
        return L"Preparation completed successfully.";
    case 33:
        return L"Preparation failed.";
    case 34:
        return L"Loading model:";
    case 35:
        return L"Checking model consistency";
    case 36:
        return L"Wrong number of layers in the batch list. This analysis type only supports "
               L"single layer runs.";
    case 37:
        return L"No point table provided for the analysis. Please correct the sampling "
               L"parameters and try again.";
    case 38:
        return L"No point grid provided for the analysis. Please correct the sampling "
               L"parameters and try again.";
    case 39:
        return L"No tile grid provided for the analysis. Please correct the sampling "
               L"parameters and try again.";
    case 40:
        return L"No metrics selected for the cell level.";
    default:
        return L"Unknown message ID = " + std::to_wstring(id);
    }
}

std::wstring get_text(std::int32_t id, enumTranslationLanguages) {
    // English is the only catalogue.
    return get_text_english(id);
}

} // namespace qtr
