// The statements `VIEW_DRUK` can run, by name.  The reports layer fills a
// table and hands it to the viewer; nothing here is global.
//
//   StatementTable t;
//   t.add("TABELA_AMO", [&](PrintSink& out, StatementArgs& args) { ... });
//   t.add("HISTORIA", [&](PrintSink& out) { ... });   // a statement without arguments
//
// Names are matched without regard to case.  The further arguments of
// `VIEW_DRUK` (at most three; the statements pass at most "tylko_GRUPY") are
// handed to the statement by reference.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "print/sink.h"
#include "base/text.h"

namespace st {

using StatementArgs = std::vector<std::string>;
using StatementProc = std::function<void(PrintSink&, StatementArgs&)>;

class StatementTable {
public:
    void add(std::string_view name, StatementProc proc) { procs_[key(name)] = std::move(proc); }
    void add(std::string_view name, std::function<void(PrintSink&)> proc) {
        procs_[key(name)] = [p = std::move(proc)](PrintSink& out, StatementArgs&) { p(out); };
    }
    const StatementProc* find(std::string_view name) const {
        auto it = procs_.find(key(name));
        return it == procs_.end() ? nullptr : &it->second;
    }
    bool empty() const { return procs_.empty(); }

private:
    static std::string key(std::string_view name) { return upperAscii(name); }
    std::map<std::string, StatementProc> procs_;
};

}  // namespace st
