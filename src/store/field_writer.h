// Writing a run of fields into the current record of a table: each put is
// tried, the first one the table refuses (a value that does not fit, a field
// it lacks, a record not locked) is kept, and told once the record has been
// written, so that no refusal is lost on the way.
#pragma once
#include <string_view>

#include "base/status.h"
#include "store/table.h"

namespace st {

class FieldWriter {
public:
    explicit FieldWriter(Table& table) : t_(table) {}

    template <class V>
    void put(std::string_view field, const V& value) {
        keep(t_.put(field, value));
    }
    bool hasField(std::string_view field) const { return t_.hasField(field); }
    Table& table() { return t_; }

    // The first refusal so far (Ok when none).
    const Status& status() const { return first_; }
    // Writes the record and lets its lock go (Table::unlock): the first
    // refusal of a put, else what the unlock says.
    Status unlock() {
        keep(t_.unlock());
        return first_;
    }
    // As unlock(), keeping the lock (Table::flush).
    Status flush() {
        keep(t_.flush());
        return first_;
    }

private:
    void keep(const Status& s) {
        if (!s.ok() && first_.ok()) first_ = s;
    }
    Table& t_;
    Status first_;
};

}  // namespace st
