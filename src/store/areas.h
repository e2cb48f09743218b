// Work areas: the numbered slots tables are opened in, the selected area, the
// aliases, and the one relation the program uses (st -> rok on INDEKS).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace st {

namespace area {
constexpr int FIRMA = 1, PK = 2, ST = 11, ROK = 12, ROK_P = 22, GRUPY = 19, NK = 40, NK_ZB = 41,
              STRONY = 111, KSIEGA = 200, STRUKT_FIRST = 88, STRUKT_LAST = 98;
}

class WorkAreas {
public:
    WorkAreas();
    ~WorkAreas();

    Table* at(int area) const;           // nullptr when the area holds no table
    Table* cur() const { return at(selected_); }
    int selected() const { return selected_; }
    void select(int area) { selected_ = area; }
    bool select(std::string_view alias);  // false when no area has that alias
    int areaOf(std::string_view alias) const;  // 0 when unknown
    std::string alias(int area) const;
    std::vector<int> openAreas() const;  // numbers of the areas holding a table

    // Puts an opened table into an area (closing what was there).
    void put(int area, std::unique_ptr<Table> table, std::string alias);
    // Opens into the selected area (closing what was there).
    Status open(const std::string& path, std::string alias, OpenMode mode);
    void close(int area);
    void closeAll();

    // Relation: every move in `parent` seeks `keyField` of the parent in the
    // child's controlling order (its first record of that key, or eof).
    void setRelation(int parent, int child, std::string keyField);
    void clearRelations(int parent);
    void syncRelation(int parent);
    // The relation `parent` drives: false when none.
    bool relationOf(int parent, int* child, std::string* keyField) const;

private:
    struct Slot {
        std::unique_ptr<Table> table;
        std::string alias;
    };
    struct Relation {
        int child;
        std::string keyField;
    };
    std::map<int, Slot> slots_;
    std::map<int, Relation> relations_;
    int selected_ = 1;
};

// Lifts the relation a table drives for a scope and sets it again at the
// end (a long scan that reads the related table its own way saves a seek per
// record).
class RelationPause {
public:
    RelationPause(WorkAreas& areas, int parent);
    ~RelationPause();
    RelationPause(const RelationPause&) = delete;
    RelationPause& operator=(const RelationPause&) = delete;

private:
    WorkAreas& areas_;
    int parent_;
    int child_ = 0;
    std::string key_;
    bool had_ = false;
};

// Remembers the selected area and the order and record of every area that
// holds a table, and puts them back when it goes out of scope.  A routine
// that moves to other tables starts with one of these.
class AreaGuard {
public:
    explicit AreaGuard(WorkAreas& areas);
    ~AreaGuard();
    AreaGuard(const AreaGuard&) = delete;
    AreaGuard& operator=(const AreaGuard&) = delete;

private:
    struct Saved {
        int area;
        int order;
        uint32_t recno;
        bool eof;
    };
    WorkAreas& areas_;
    int selected_;
    std::vector<Saved> saved_;
};

}  // namespace st
