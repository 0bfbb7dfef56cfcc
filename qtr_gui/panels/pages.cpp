#include "qtr_gui/panels/pages.h"

