#pragma once

#include <string>
#include <vector>

namespace qtr {

class IModel_CAT;

// What the selected metrics need from the settings besides being selected, as the
// analysis of the model's type will read it. The model check, the preparation of every
// grid and the metric reference all ask here, so that they cannot disagree.
enum enumModelNeed : int {
    NEED_EDGE_DEPTH,         // core areas: a fixed edge depth or an edge depth table
    NEED_CONTRAST_TABLE,     // edge contrast, also of the kernels
    NEED_SIMILARITY_TABLE,   // similarity, also of the kernels
    NEED_SEARCH_RADIUS,      // proximity and similarity
    NEED_THRESHOLD_DISTANCE, // connectance
    NEED_MAX_CLASS_NUMBER,   // relative patch richness
    NEED_KERNEL,             // every kernel metric: bandwidth, kernel function, resistance
    NEED_SOURCE_PROBABILITY, // conductance
    NEED_FOCAL_SPACING,      // conductance on uniform points: percentage or cell distance
};

// In the order of the enumeration, each need once.
std::vector<enumModelNeed> get_Needs(IModel_CAT& model);

// A few words for the reference ("contrast table").
const char* need_Title(enumModelNeed need);

// One line for each need of the selection that the settings leave unmet, naming the
// parameter, switch or path to set. Looks at the settings and at whether named table
// files exist, never at a grid.
std::vector<std::wstring> unmet_Needs(IModel_CAT& model);

// The sampling settings of the model's type that no grid could run with (a sample count
// below 1, a border percentage outside 0 to 100, a window or tile size below 1), one line
// each.
std::vector<std::wstring> bad_SamplingSettings(IModel_CAT& model);

} // namespace qtr
