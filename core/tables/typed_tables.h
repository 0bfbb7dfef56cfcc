// The class tables the analysis reads: edge contrast, edge depth (fixed or variable),
// similarity, resistance and source probability.
#pragma once

#include "core/services/status.h"
#include "core/tables/table_linear.h"
#include "core/tables/table_square.h"

#include <string>

namespace qtr {

class ITable_ClassDescriptors;

// Common face of all class tables, so that callers can read, edit, load and save one without
// knowing how its values are stored.
class ITable_SquareQTR {
public:
    virtual int SetValue(int i, int j, double value) = 0;
    virtual double GetValue(int i, int j) = 0;
    virtual int idx_bgn() const = 0;
    virtual int idx_end() const = 0;
    // STATUS_OK on success, STATUS_FAILED on failure or not supported by the kind.
    virtual int SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors) = 0;
    virtual int LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors) = 0;
    virtual int LoadDB() = 0;
    virtual int SaveDB() = 0;
    // The file of the last successful load.
    virtual std::wstring GetLastPath() = 0;
    virtual void SetLastPath(std::wstring path) = 0;
    virtual bool get_ChangeSTATS(double& percent, double& count, bool diagonalApart) = 0;
    // Virtual so that a table can be deleted through a pointer to its interface.
    virtual ~ITable_SquareQTR() = default;
};

// These add no members; they are separate types so that the compiler rejects one kind of table
// where another is expected.
class ITable_EdgeContrast : public ITable_SquareQTR {};
class ITable_Similarity : public ITable_SquareQTR {};
class ITable_SourceProbability : public ITable_SquareQTR {};

class ITable_EdgeDepth : public ITable_SquareQTR {
public:
    // Tells the single-depth table from the per-pair one without a cast.
    virtual bool IsFixed() = 0;
};

class ITable_Resistance : public ITable_SquareQTR {
public:
    // Fills every pair involving a class that no value was provided for.
    virtual void set_unprovidedClassVALUE(double value) = 0;
};

// A typed table over a square store: the store's defaults and check give it its kind.
template <class Interface> class CTableOverSquare : public Interface {
public:
    // The store's bool turns into 1 or 0, so a refused value comes back as 0 and not as
    // STATUS_FAILED.
    int SetValue(int i, int j, double value) override { return m_table.set_Value(i, j, value); }
    // The store takes indices by absolute value and does no range check, so the caller must stay
    // within idx_bgn and idx_end.
    double GetValue(int i, int j) override { return m_table.get_Value(i, j); }
    int idx_bgn() const override { return m_table.idx_bgn(); }
    int idx_end() const override { return m_table.idx_end(); }
    int SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors) override {
        return m_table.SaveTXT(path, descriptors);
    }
    // The path is remembered only after success, so GetLastPath never names a file whose load
    // failed here.
    int LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors) override {
        const int status = m_table.LoadTXT(path, descriptors);
        if (status == STATUS_OK)
            this->SetLastPath(path);
        return status;
    }
    // Database storage is not supported: both calls report failure and leave the values alone.
    int LoadDB() override { return STATUS_FAILED; }
    int SaveDB() override { return STATUS_FAILED; }
    std::wstring GetLastPath() override { return m_lastPath; }
    void SetLastPath(std::wstring path) override { m_lastPath = std::move(path); }
    bool get_ChangeSTATS(double& percent, double& count, bool diagonalApart) override {
        return m_table.get_ChangeSTATS(percent, count, diagonalApart);
    }

protected:
    // Protected because only a concrete kind should choose the defaults and the validator.
    CTableOverSquare(int idxBgn, int idxEnd, float offDiagonal, float diagonal,
                     std::shared_ptr<IValidatorDBL64> validator)
        : m_table(idxBgn, idxEnd, offDiagonal, diagonal, std::move(validator)) {}

    // Empty until a load succeeds or SetLastPath is called.
    std::wstring m_lastPath;
    // Protected rather than private so that a derived kind can reach store operations outside the
    // common interface, as CTable_Resistance does.
    CTable_Square m_table;
};

class CTable_EdgeContrast : public CTableOverSquare<ITable_EdgeContrast> {
public:
    CTable_EdgeContrast(int idxBgn, int idxEnd);
};

class CTable_EdgeDepthVARIABLE : public CTableOverSquare<ITable_EdgeDepth> {
public:
    CTable_EdgeDepthVARIABLE(int idxBgn, int idxEnd);
    bool IsFixed() override { return false; }
};

class CTable_Resistance : public CTableOverSquare<ITable_Resistance> {
public:
    CTable_Resistance(int idxBgn, int idxEnd);
    // Bypasses the validator and the change notice. With classes 1 and 2 provided and 3 not, cells
    // (1,3), (3,1), (3,2), (2,3) and (3,3) are filled, while (1,2) keeps its value.
    void set_unprovidedClassVALUE(double value) override {
        m_table.set_unprovidedClassVALUE(value);
    }
};

// Diagonal 1, elsewhere 0; values limited to 0..1.
class CTable_Similarity : public CTableOverSquare<ITable_Similarity> {
public:
    CTable_Similarity(int idxBgn, int idxEnd);
};

// One value per class; the second index of every operation is ignored.
class CTable_SourceProbability : public ITable_SourceProbability {
public:
    CTable_SourceProbability(int idxBgn, int idxEnd);

    // As in the square tables, the result is the store's answer converted to int. Only i selects
    // the value, so (4, 1) and (4, 9) address the same class.
    int SetValue(int i, int, double value) override { return m_table.set_Value(i, value); }
    double GetValue(int i, int) override { return m_table.get_Value(i); }
    int idx_bgn() const override { return m_table.idx_bgn(); }
    int idx_end() const override { return m_table.idx_end(); }
    int SaveTXT(std::wstring path, ITable_ClassDescriptors* descriptors) override;
    int LoadTXT(std::wstring path, ITable_ClassDescriptors* descriptors) override;
    int LoadDB() override { return STATUS_FAILED; }
    int SaveDB() override { return STATUS_FAILED; }
    std::wstring GetLastPath() override { return m_lastPath; }
    void SetLastPath(std::wstring path) override { m_lastPath = std::move(path); }
    bool get_ChangeSTATS(double& percent, double& count, bool diagonalApart) override {
        return m_table.get_ChangeSTATS(percent, count, diagonalApart);
    }

private:
    std::wstring m_lastPath;
    // A linear store, which is why this class implements the interface itself instead of deriving
    // from CTableOverSquare.
    CTable_Linear m_table;
};

// One depth for every pair of classes, set from outside; has no file form.
class CTable_EdgeDepthFIXED : public ITable_EdgeDepth {
public:
    // The range is kept only to answer idx_bgn and idx_end; no value depends on it.
    CTable_EdgeDepthFIXED(int idxBgn, int idxEnd) : m_idxBgn(idxBgn), m_idxEnd(idxEnd) {}

    // Replaces the depth of all pairs at once, whatever indices are passed. There is no validator,
    // so every value is stored and the call succeeds.
    int SetValue(int, int, double value) override {
        m_depth = value;
        return STATUS_OK;
    }
    double GetValue(int, int) override { return m_depth; }
    int idx_bgn() const override { return m_idxBgn; }
    int idx_end() const override { return m_idxEnd; }
    // The file and database calls fail without touching the depth or the stored path.
    int SaveTXT(std::wstring, ITable_ClassDescriptors*) override { return STATUS_FAILED; }
    int LoadTXT(std::wstring, ITable_ClassDescriptors*) override { return STATUS_FAILED; }
    int LoadDB() override { return STATUS_FAILED; }
    int SaveDB() override { return STATUS_FAILED; }
    std::wstring GetLastPath() override { return m_lastPath; }
    // Loads never succeed for this kind, so the path changes only when a caller sets it.
    void SetLastPath(std::wstring path) override { m_lastPath = std::move(path); }
    bool get_ChangeSTATS(double& percent, double& count, bool diagonalApart) override;
    bool IsFixed() override { return true; }

private:
    std::wstring m_lastPath;
    double m_depth = 0;
    // What get_ChangeSTATS compares the current depth with.
    double m_referenceDepth = 0;
    int m_idxBgn;
    int m_idxEnd;
};

} // namespace qtr
