// Creating an empty table (and its empty memo file), written beside the old
// one and renamed over it.
#include "store/table_impl.h"

#include "platform/clock.h"
#include "platform/fileio.h"
#include "platform/outfile.h"
#include "text/bytes.h"

namespace st {

Status Table::create(const std::string& path, const std::vector<FieldDef>& fieldsIn) {
    std::vector<FieldDef> fields = fieldsIn;
    Status st = dbf::normaliseFields(fields);
    if (!st) return Status::Invalid(path + ": " + st.message());
    // Refuse to replace a table somebody has open.
    {
        LockedFile old;
        if (old.open(path, false)) {
            st = old.tryLock(lockoff::kSentinel, 1, LockKind::Exclusive);
            if (!st) return st.busy() ? Status::Busy(path + ": table in use by another user") : st;
        }
    }
    std::string data = dbf::encodeHeader(fields, clock::today(), 0);
    data.push_back(dbf::kEndOfData);
    bool memo = false;
    for (auto& f : fields)
        if (f.type == 'M') memo = true;
    if (memo) {
        // An empty memo file: block 0 names the next free block (1).
        std::string dbt = path;
        auto dot = dbt.find_last_of('.');
        auto slash = dbt.find_last_of('/');
        if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) dbt.resize(dot);
        dbt += ".dbt";
        std::string block(512, '\0');
        bytes::put32(block.data(), 1);
        st = replaceFile(dbt, block);
        if (!st) return st;
    }
    return replaceFile(path, data);
}

}  // namespace st
