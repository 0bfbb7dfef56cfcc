/*
 * Answers the calls of two service interfaces with fixed values, looking at no argument and
 * keeping no state. Text answers are empty, objects are null, saves give 10 and messages have no
 * effect. What a derived fake does beyond that therefore comes from its own overrides alone.
 */
#pragma once

// A user interface and input/output services that do nothing; fakes derive from them
// and override what their test looks at.

#include "core/services/io_services.h"
#include "core/services/ui.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qtr_test {

// Every question is cancelled, every message dropped.
class NullUI : public qtr::IUI {
public:
    std::wstring Ask_FolderName(std::wstring const&, std::wstring const&,
                                std::wstring const&) override {
        return L"";
    }
    std::wstring Ask_FileName(std::wstring const&, std::wstring const&, std::wstring const&,
                              std::wstring const&, std::wstring const&, std::int64_t) override {
        return L"";
    }
    void ShowMessage(std::wstring const&, std::wstring const&, std::int32_t) override {}
};

// Loads and makes nothing; every save answers 10 (not saved).
class NullIOServices : public qtr::IIO_Services {
public:
    std::wstring Mk_UniqueFileName(std::wstring const&, std::wstring const&) override {
        return L"";
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Load_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>>) override {
        return nullptr;
    }
    // The answer is 10 even for a null layer or an empty name, so a test that needs another save
    // result has to override this method.
    std::int32_t Save_LayerINT32(std::shared_ptr<qtr::ILayer_INT32>, std::wstring const&) override {
        return 10;
    }
    std::int32_t Save_LayerFLT32(std::shared_ptr<qtr::ILayer_FLT32>, std::wstring const&) override {
        return 10;
    }
    std::shared_ptr<qtr::ILayer_INT32>
    Mk_LayerINT32(std::shared_ptr<qtr::ILayer_INFO<int>>) override {
        return nullptr;
    }
    // Three overloads share this name. A fake that overrides one of them hides the other two for
    // calls made through the fake's own type, while calls through the interface still reach all
    // three.
    std::shared_ptr<qtr::ILayer_FLT32>
    Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<int>>) override {
        return nullptr;
    }
    std::shared_ptr<qtr::ILayer_FLT32> Mk_LayerFLT32(qtr::ILayer_INFO<int> const*) override {
        return nullptr;
    }
    std::shared_ptr<qtr::ILayer_FLT32>
    Mk_LayerFLT32(std::shared_ptr<qtr::ILayer_INFO<float>>) override {
        return nullptr;
    }
    std::shared_ptr<qtr_io::IInputPallette_INT32> Get_InputPalletteINT32() override {
        return nullptr;
    }
    std::shared_ptr<qtr_io::IInputPallette_FLT32> Get_InputPalletteFLT32() override {
        return nullptr;
    }
};

} // namespace qtr_test
