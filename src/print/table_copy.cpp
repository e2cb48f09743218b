/*
 * Copies the table of the selected work area into a new table file. The name gets ".dbf" when its
 * last path component has no dot, is then resolved, and is refused when it is the file of any open
 * area. Otherwise the source is flushed, an empty table with the source's fields is created and
 * opened exclusively, and the records are appended and flushed. The destination is closed before
 * its result is returned.
 */
#include "print/table_copy.h"

#include <filesystem>
#include <memory>

#include "platform/fs.h"
#include "store/areas.h"

namespace st {

namespace {

// Identity by filesystem, not by spelling. A missing file or any filesystem error gives false.
bool sameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::exists(a, ec) && std::filesystem::exists(b, ec) && std::filesystem::equivalent(a, b, ec);
}

}  // namespace

Status copyCurrentTable(WorkAreas& areas, const std::string& name) {
    Table* src = areas.cur();
    if (!src) return Status::NotFound("Brak bazy");
    std::string fileName = name;
    const std::size_t slash = fileName.find_last_of("\\/");
    // Only the text after the last slash or backslash is searched for a dot, so "DANE.X/KOPIA"
    // still gets ".dbf" while "kopia.txt" is kept.
    if (fileName.find('.', slash == std::string::npos ? 0 : slash + 1) == std::string::npos) fileName += ".dbf";
    const std::string path = fs::resolve(fileName);
    // Each open area's file is compared with the resolved path, so a different spelling of the
    // same file is still refused before anything is created.
    for (int a : areas.openAreas())
        if (sameFile(path, areas.at(a)->path()))
            return Status::Invalid(path + " is the open table " + areas.alias(a) + "; choose another name");

    AreaGuard guard(areas);
    Status s = src->flush();
    if (!s.ok()) return s;
    s = Table::create(path, src->fields());
    if (!s.ok()) return s;
    std::unique_ptr<Table> dst;
    s = Table::open(path, OpenMode::Exclusive, &dst);
    if (!s.ok()) return s;
    s = dst->appendFrom(*src);
    if (s.ok()) s = dst->flush();
    dst->close();
    // A failure while appending or flushing wins. Otherwise the result is whatever error the
    // destination table recorded, which can include one from close.
    return s.ok() ? dst->lastError() : s;

}

}  // namespace st
