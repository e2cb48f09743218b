#include "store/areas.h"
#include "base/text.h"

#include "platform/fs.h"

namespace st {

namespace {


// Puts a table on its phantom end record (eof), whatever its order.
void goEof(Table& t) {
    if (t.go(t.recCount() + 1).ok() && t.eof()) return;
    if (t.goBottom().ok()) ignore(t.skip(1), "restoring");
}

}  // namespace

WorkAreas::WorkAreas() = default;

WorkAreas::~WorkAreas() { closeAll(); }

Table* WorkAreas::at(int area) const {
    auto it = slots_.find(area);
    return it == slots_.end() ? nullptr : it->second.table.get();
}

bool WorkAreas::select(std::string_view alias) {
    int a = areaOf(alias);
    if (a == 0) return false;
    selected_ = a;
    return true;
}

int WorkAreas::areaOf(std::string_view alias) const {
    for (const auto& [area, slot] : slots_)
        if (slot.table && equalsIgnoreCase(slot.alias, alias)) return area;
    return 0;
}

std::string WorkAreas::alias(int area) const {
    auto it = slots_.find(area);
    return it == slots_.end() || !it->second.table ? std::string() : it->second.alias;
}

std::vector<int> WorkAreas::openAreas() const {
    std::vector<int> out;
    for (const auto& [number, slot] : slots_)
        if (slot.table) out.push_back(number);
    return out;
}

void WorkAreas::put(int area, std::unique_ptr<Table> table, std::string alias) {
    close(area);
    if (!table) return;
    Slot& slot = slots_[area];
    slot.table = std::move(table);
    slot.alias = std::move(alias);
}

Status WorkAreas::open(const std::string& path, std::string alias, OpenMode mode) {
    int area = selected_;
    close(area);
    std::unique_ptr<Table> t;
    Status s = Table::open(fs::resolve(path), mode, &t);
    if (!s.ok()) return s;
    put(area, std::move(t), std::move(alias));
    return Status::Ok();
}

void WorkAreas::close(int area) {
    // Closing a table ends the relations it drives; a relation into it stays
    // and simply has nothing to move while the area is empty.
    clearRelations(area);
    auto it = slots_.find(area);
    if (it == slots_.end()) return;
    if (it->second.table) it->second.table->close();
    slots_.erase(it);
}

void WorkAreas::closeAll() {
    for (auto& [area, slot] : slots_)
        if (slot.table) slot.table->setMoveHook(nullptr);
    relations_.clear();
    for (auto& [area, slot] : slots_)
        if (slot.table) slot.table->close();
    slots_.clear();
}

void WorkAreas::setRelation(int parent, int child, std::string keyField) {
    clearRelations(parent);
    relations_[parent] = Relation{child, std::move(keyField)};
    if (Table* p = at(parent)) p->setMoveHook([this, parent] { syncRelation(parent); });
    syncRelation(parent);
}

void WorkAreas::clearRelations(int parent) {
    if (relations_.erase(parent) == 0) return;
    if (Table* p = at(parent)) p->setMoveHook(nullptr);
}

bool WorkAreas::relationOf(int parent, int* child, std::string* keyField) const {
    auto rel = relations_.find(parent);
    if (rel == relations_.end()) return false;
    if (child) *child = rel->second.child;
    if (keyField) *keyField = rel->second.keyField;
    return true;
}

RelationPause::RelationPause(WorkAreas& areas, int parent) : areas_(areas), parent_(parent) {
    had_ = areas_.relationOf(parent_, &child_, &key_);
    if (had_) areas_.clearRelations(parent_);
}

RelationPause::~RelationPause() {
    if (had_ && areas_.at(parent_) && areas_.at(child_)) areas_.setRelation(parent_, child_, key_);
}

void WorkAreas::syncRelation(int parent) {
    auto rel = relations_.find(parent);
    if (rel == relations_.end()) return;
    Table* p = at(parent);
    Table* c = at(rel->second.child);
    if (!p || !c) return;
    // The parent's phantom end record has a blank key; like the xBase
    // relation, it leaves the child at its end rather than on a record whose
    // key happens to be blank.
    if (p->eof()) {
        goEof(*c);
        return;
    }
    std::string key = p->str(rel->second.keyField);
    // A look-up that failed shows no year either (the view has nothing to
    // write back, and every writer checks its own seek).
    if (!c->seek(key).found()) goEof(*c);
}

AreaGuard::AreaGuard(WorkAreas& areas) : areas_(areas), selected_(areas.selected()) {
    for (int a : areas_.openAreas()) {
        Table* t = areas_.at(a);
        saved_.push_back(Saved{a, t->order(), t->recno(), t->eof()});
    }
}

AreaGuard::~AreaGuard() {
    // Restoring a record in a table that drives a relation moves the related
    // table again, so repeat until every area stands where it stood; each
    // pass fixes at least one more level of a relation chain.
    for (size_t pass = 0; pass <= saved_.size(); ++pass) {
        bool changed = false;
        for (const Saved& s : saved_) {
            Table* t = areas_.at(s.area);
            if (!t) continue;
            if (t->order() != s.order) {
                ignore(t->setOrder(s.order), "restoring");
                changed = true;
            }
            // A table that stood at its end goes back to its end, even when
            // records were appended meanwhile.
            if (s.eof ? !t->eof() : t->recno() != s.recno) {
                if (s.eof || s.recno > t->recCount())
                    goEof(*t);
                else
                    ignore(t->go(s.recno), "restoring");

                changed = true;
            }
        }
        if (!changed) break;
    }
    areas_.select(selected_);
}

}  // namespace st
