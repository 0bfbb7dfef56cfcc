/*
 * Gives the base exception's virtual destructor its one out-of-line definition.
 */
#include "core/services/qtr_exception.h"

qtr_exception::~qtr_exception() noexcept = default;
