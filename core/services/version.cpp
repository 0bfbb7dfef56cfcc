#include "core/services/version.h"

namespace qtr {

namespace {
std::shared_ptr<IQTR_Version> g_Version;
} // namespace

CQTR_Version::CQTR_Version()
    : m_Copyright(L"Copyright (c) 2012-2026 The Quiltra developers. All rights reserved."),
      m_Version(L"Quiltra v5.2.930 [x64] [built on 2026-04-05]"), m_BuildDate(L"2026-04-05") {}

std::shared_ptr<IQTR_Version> Mk_QTR_Version() {
    if (!g_Version)
        g_Version = std::make_shared<CQTR_Version>();
    return g_Version;
}

} // namespace qtr
