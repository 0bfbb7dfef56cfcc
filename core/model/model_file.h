#pragma once

#include <memory>
#include <string>

namespace qtr {

class IModel_CAT;

// The model-file store: moves a categorical model between memory and an SQLite model
// file. Every operation answers 1 on success and 10 on failure and reports problems only
// through the log.
class IDB_Proxy {
public:
    // Fills the given (new) model from the file at `path`; never changes the file.
    virtual int Load(std::shared_ptr<IModel_CAT> model, std::wstring path) = 0;
    // Writes the model into the file opened by the last Load or SaveAs, replacing the
    // stored model of the same name. With `backup`, the open database is first copied
    // to the last SaveAs path followed by ".bak". A failed save leaves the file as it was.
    virtual int Save(std::shared_ptr<IModel_CAT> model, bool backup) = 0;
    // Opens or creates the file, resets the model-file tables and writes the model;
    // `flag` has no effect. A failed save leaves the file as it was.
    virtual int SaveAs(std::shared_ptr<IModel_CAT> model, std::wstring path, bool flag) = 0;
    virtual ~IDB_Proxy() = default;
};

std::shared_ptr<IDB_Proxy> Mk_SQLite3DB();

} // namespace qtr
