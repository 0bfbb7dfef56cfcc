#pragma once

#include <memory>

namespace qtr {

class IOptions;
class INumerics;
class IStrings;
class ITable_Factory;
class ITable_EdgeDepth;
class ITable_EdgeContrast;
class ITable_Similarity;
class ITable_Resistance;
class ITable_SourceProbability;
class ITable_ClassDescriptors;

// The class tables of one scenario for the current landscape. Empty until the first
// Reset; the pointers handed out stay valid until the next Reset or the set's end.
class ITables {
public:
    virtual bool Changed() const = 0;
    // The fixed table (carrying numeric pclEDGE_DEPTH_FIXED_VAL) when option
    // pclEDGE_DEPTH_FIXED_USE is on, else the variable one; null when not loaded.
    virtual ITable_EdgeDepth* EdgeDepth(int unused) = 0;
    // 1: the fixed table becomes current, 2: the variable one; other kinds answer 10.
    virtual int SetEdgeDepth_Current(int kind) = 0;
    virtual std::shared_ptr<ITable_ClassDescriptors> const& ClassDescriptors() = 0;
    virtual ITable_EdgeContrast* EdgeContrast() = 0;
    virtual ITable_Similarity* Similarity() = 0;
    virtual ITable_Resistance* Resistance() = 0;
    virtual ITable_SourceProbability* SourceProbability() = 0;
    // Takes every table afresh from the factory, with the paths the strings hold now.
    virtual void Reset(std::shared_ptr<ITable_Factory> factory) = 0;
    virtual ~ITables() = default;
};

class CTables : public ITables {
public:
    CTables(std::shared_ptr<IOptions> options, std::shared_ptr<INumerics> numerics,
            std::shared_ptr<IStrings> strings);

    bool Changed() const override { return false; }
    ITable_EdgeDepth* EdgeDepth(int unused) override;
    int SetEdgeDepth_Current(int kind) override;
    std::shared_ptr<ITable_ClassDescriptors> const& ClassDescriptors() override;
    ITable_EdgeContrast* EdgeContrast() override;
    ITable_Similarity* Similarity() override;
    ITable_Resistance* Resistance() override;
    ITable_SourceProbability* SourceProbability() override;
    void Reset(std::shared_ptr<ITable_Factory> factory) override;

private:
    std::shared_ptr<IOptions> m_Options;
    std::shared_ptr<IStrings> m_Strings;
    std::shared_ptr<INumerics> m_Numerics;
    std::shared_ptr<ITable_EdgeDepth> m_EdgeDepthCurrent;
    std::shared_ptr<ITable_EdgeDepth> m_EdgeDepthFixed;
    std::shared_ptr<ITable_EdgeDepth> m_EdgeDepthVariable;
    std::shared_ptr<ITable_EdgeContrast> m_EdgeContrast;
    std::shared_ptr<ITable_Similarity> m_Similarity;
    std::shared_ptr<ITable_ClassDescriptors> m_ClassDescriptors;
    std::shared_ptr<ITable_Resistance> m_Resistance;
    std::shared_ptr<ITable_SourceProbability> m_SourceProbability;
};

std::shared_ptr<ITables> Mk_Tables(std::shared_ptr<IOptions> options,
                                   std::shared_ptr<INumerics> numerics,
                                   std::shared_ptr<IStrings> strings);

} // namespace qtr
