#pragma once

// Phases II and III of a landscape record: what they compute, read from the model once
// per landscape. The work itself is a set of members of qtr::CLandscape.

#include <cstdint>

namespace qtr {

class IModel_CAT;

// Which parts of phases II and III run; each is on when a metric that needs it is
// selected.
struct CConsolidationSettings {
    bool circle = false;       // circumscribing circle of every patch
    bool joined_pairs = false; // joined patch pairs of every class
    bool contagion = false;
    bool interspersion = false;
    bool shannon = false;     // sum of P ln P
    bool simpson = false;     // sum of P squared
    bool aggregation = false; // smallest perimeters and aggregation indices
    bool land_connect = false;
    double threshold = 0.0; // joined-pair threshold distance, metres
};

CConsolidationSettings ReadConsolidationSettings(IModel_CAT& model);

// Largest whole number whose square is not above a (a whole number of cells).
double WholeRoot(double a);
// Smallest perimeter, in cell sides, of a shape of n cells.
double MinPerimeter(double n);

} // namespace qtr
