/*
 * Keeps one binary copy of the framed cell array in a temporary file, so that the cells can be put
 * back later. The first save opens the file and later saves overwrite it through the same stream;
 * a load reads it back only after a complete save, and a drop closes and removes it. The census is
 * neither written nor restored.
 */
#include "core/services/layer_int32.h"

#include "core/services/session.h"
#include "core/services/wide_narrow.h"

#include <filesystem>
#include <system_error>

namespace qtr {

namespace {
constexpr wchar_t const* SNAPSHOT_PATTERN = L"~qtr_tmp%dB";
} // namespace

bool CLayer_INT32MEM::SaveSNAPSHOT() {
    try {
        if (!m_Snapshot.is_open()) {
            auto session = get_Session();
            if (!session)
                return false;
            std::wstring const name = session->IO_Services()->Mk_UniqueFileName(
                m_Info->get_NameEXTERNAL(), SNAPSHOT_PATTERN);
            // The trunc flag lets the open create the file; in and out alone need one that exists.
            m_Snapshot.open(to_path(name),
                            std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
            if (!m_Snapshot.is_open()) {
                m_Snapshot.clear();
                return false;
            }
            m_SnapshotName = name;
        }
        // Until the whole array is on disk the file is no copy to load back.
        m_SnapshotComplete = false;
        // An error bit left from earlier use would make the write fail at once.
        m_Snapshot.clear();
        m_Snapshot.seekp(0);
        m_Snapshot.write(reinterpret_cast<char const*>(m_Cells.data()),
                         static_cast<std::streamsize>(m_Cells.size() * sizeof(std::int32_t)));
        m_Snapshot.flush();
        // Tested after the flush, since buffered bytes can still fail to reach the file.
        if (!m_Snapshot) {
            m_Snapshot.clear();
            return false;
        }
        m_SnapshotComplete = true;
        return true;
    } catch (...) {
        return false;
    }
}

bool CLayer_INT32MEM::LoadSNAPSHOT() {
    try {
        // A landscape still reads the cells in place.
        if (m_Lent.load() != 0)
            return false;
        if (!m_Snapshot.is_open() || !m_SnapshotComplete)
            return false;
        std::streamsize const bytes =
            static_cast<std::streamsize>(m_Cells.size() * sizeof(std::int32_t));
        m_Snapshot.clear();
        m_Snapshot.seekg(0);
        m_Snapshot.read(reinterpret_cast<char*>(m_Cells.data()), bytes);
        bool const complete = m_Snapshot && m_Snapshot.gcount() == bytes;
        m_Snapshot.clear();
        return complete;
    } catch (...) {
        return false;
    }
}

bool CLayer_INT32MEM::DropSNAPSHOT() {
    try {
        if (!m_Snapshot.is_open())
            return true;
        // Closed first because Windows refuses to delete a file this stream holds open.
        m_Snapshot.close();
        m_Snapshot.clear();
        m_SnapshotComplete = false;
        std::error_code ec;
        // With the error code, a file already gone counts as removed.
        std::filesystem::remove(to_path(m_SnapshotName), ec);
        m_SnapshotName.clear();
        return !ec;
    } catch (...) {
        return false;
    }
}

} // namespace qtr
