#pragma once

#include <memory>

namespace qtr {

class IModel_CAT;

// Refresh codes of Data_Show.
enum : int {
    UPDATE_ALL = 0,
    UPDATE_SEARCH_RADIUS = 1,
    UPDATE_BGND_PART_EDGE = 2,
    UPDATE_THRESHOLD_DISTANCE = 3,
};

// The view, its notebooks and their pages: told which model to edit, to show it again
// and to write their controls into it. Containers pass each call on to their children.
class IUpdateableWND {
public:
    virtual void Data_Show(IUpdateableWND* owner, int code) = 0;
    virtual void Data_Save() = 0;
    virtual void SetModel(std::shared_ptr<IModel_CAT> model) = 0;
    virtual ~IUpdateableWND() = default;
};

} // namespace qtr
