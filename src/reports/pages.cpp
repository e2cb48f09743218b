/*
 * Keeps the statements' page-settings table open on the record for the current printer and
 * statement. openPagesRecord creates the table when it is missing. It lets maintain convert and
 * reindex the table when this station can have it exclusively, then reopens it shared with its
 * index as order 1 and positions the matching record, taking over or appending one when none
 * matches. pagesLines and storePagesLines then read and write WIERSZY on that record until
 * closePages. The caller's selected area is saved before the opening steps and selected again
 * after them.
 */
#include "reports/pages.h"

#include "context/app.h"
#include "context/state.h"
#include "base/decimal.h"
#include "platform/fs.h"
#include "reports/frame.h"
#include "store/areas.h"
#include "store/field_writer.h"
#include "store/layouts.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st::reports {

namespace {

constexpr const char* kIndex = "strony.ntx";

bool needsConversion(const Table& t) {
    const FieldDef* proc = t.field("PROCEDURA");
    // The layout is old when it has no NODB field, or no PROCEDURA field, or a PROCEDURA narrower
    // than 30.
    return !t.hasField("NODB") || !proc || proc->width < 30;
}

// On a station that has the table to itself: the layout brought up to date
// (records kept) and the index rebuilt.  Skipped while another station has it open.
void maintain(App& app) {
    WorkAreas& areas = app.areas;
    // When exclusive use is not had within the wait, the layout and the index are left as they
    // are.
    if (!NET_USE(areas, app.ui, kTablePages, kTablePages, true, 5)) return;
    if (needsConversion(*areas.at(area::STRONY))) {
        areas.close(area::STRONY);
        // A failed copy stops the conversion before the table is recreated, so the records stay in
        // the old table.
        if (!fs::copy(fs::resolve("strony.dbf"), fs::resolve("xxx.dbf")).ok()) return;
        if (!TWORZ(areas, app.ui, pagesDescriptor(), true, app.state.STACJA)) return;
        areas.select(area::STRONY);
        if (!NET_USE(areas, app.ui, kTablePages, kTablePages, true, 20)) return;
        std::unique_ptr<Table> old;
        // xxx.dbf is removed only after every record has been appended back; when the open or the
        // append fails, the copy stays on disk.
        if (Table::open(fs::resolve("xxx.dbf"), OpenMode::Exclusive, &old).ok() &&
            areas.at(area::STRONY)->appendFrom(*old).ok()) {
            old->close();
            ignore(fs::remove("xxx.dbf"), "a work copy");
        }
    }
    Table* t = areas.at(area::STRONY);
    // The old index is removed before the new one is built, so a failed build leaves no index file
    // at all.
    ignore(fs::remove(kIndex), "replaced next");
    // Not made: openPagesRecord finds no index and does without the table.
    ignore(t->createIndex(fs::resolve(kIndex), kKeyPages), "checked at opening");
    areas.close(area::STRONY);
}

}  // namespace

bool openPagesRecord(App& app, std::string_view title) {
    WorkAreas& areas = app.areas;
    const int selected = areas.selected();
    areas.close(area::STRONY);
    areas.select(area::STRONY);
    if (!fs::FILE_X("STRONY.DBF")) TWORZ(areas, app.ui, pagesDescriptor(), true, app.state.STACJA);
    areas.select(area::STRONY);
    maintain(app);
    areas.select(area::STRONY);
    const bool opened = NET_USE(areas, app.ui, kTablePages, kTablePages, false, 5);
    Table* t = opened ? areas.at(area::STRONY) : nullptr;
    // Unless the index exists, attaches and becomes order 1, the table is closed and the caller
    // gets false.
    if (t && !(fs::FILE_X(kIndex) && t->attachIndex(fs::resolve(kIndex)).ok() && t->setOrder(1).ok())) {
        areas.close(area::STRONY);
        t = nullptr;
    }
    // The caller's area is selected again on both paths, before the record work below.
    areas.select(selected);
    if (!t) return false;

    // A record the table refuses to write leaves the statement without its
    // page settings, as a table that cannot be opened does.
    const auto refused = [&](const Status& s) {
        if (s.ok()) return false;
        areas.close(area::STRONY);
        return true;
    };
    const std::string printer = fit(app.state.M_DRUKARKA, 8);
    const std::string name = fit(title, 30);
    // The key is the printer name fitted to 8 characters followed by the title fitted to 30.
    if (!t->seek(printer + name).found()) {
        // A template record with a blank printer name is taken over before a new record is
        // appended.
        const bool haveRecord = t->seek(std::string(8, ' ') + name).found() || ADD_REC(*t, 10);
        // When the lock is not had within 10 seconds, the found or appended record keeps its old
        // fields and the steps go on.
        if (haveRecord && REC_LOCK(*t, 10)) {
            FieldWriter w(*t);
            w.put("DRUKARKA", printer);
            w.put("PROCEDURA", name);
            if (refused(w.unlock())) return false;
        }
    }
    // eof holds when neither seek found a record and no record was appended; nothing is stamped
    // then.
    if (!t->eof() && REC_LOCK(*t, 1)) {
        FieldWriter w(*t);
        readCompany(app, [&](const Table& firma) {
            w.put("NODB", firma.str("NODB"));
            w.put("NODB1", firma.str("NODB1"));
        });
        w.put("PROGRAM", "ST");
        if (refused(w.unlock())) return false;
    }
    return true;
}

int pagesLines(App& app) {
    Table* t = app.areas.at(area::STRONY);
    // Only the whole part of WIERSZY is returned.
    return t && !t->eof() ? static_cast<int>(t->num("WIERSZY").wholePart()) : 0;
}

bool storePagesLines(App& app, int lines) {
    Table* t = app.areas.at(area::STRONY);
    if (!t || t->eof() || !REC_LOCK(*t, 1)) return false;
    const Status put = t->put("WIERSZY", Decimal::fromInt(lines));
    const Status unlocked = t->unlock();
    // The unlock is attempted even when the put failed; both must succeed for true.
    return put.ok() && unlocked.ok();

}

void closePages(App& app) { app.areas.close(area::STRONY); }

}  // namespace st::reports
