#include "core/analysis/analyst.h"

namespace qtr {

void CQTR_Analyst::process_ClassData(int) {}
void CQTR_Analyst::gen_ClassOutput(std::shared_ptr<CClass>, int, int) {}

} // namespace qtr
