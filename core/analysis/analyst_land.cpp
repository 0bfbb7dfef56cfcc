#include "core/analysis/analyst.h"

namespace qtr {

void CQTR_Analyst::process_LandsData(int source) {
    gen_LandOutput(source);
}
void CQTR_Analyst::gen_LandOutput(int) {}

} // namespace qtr
