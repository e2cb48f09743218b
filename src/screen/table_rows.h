// The grid's rows over a table of the work areas: the browser's asset grid
// and the pickers of the forms both page through a table this way.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "base/status.h"
#include "screen/grid.h"

namespace st {

class Table;
class WorkAreas;

// The records of the table in `area`, in its controlling order, as grid rows:
// one column per named field (stored bytes).  With a filter only the records
// it accepts are rows.  The table is looked up at every call.
class TableRows : public GridSource {
public:
    using Filter = std::function<bool(const Table&)>;
    TableRows(WorkAreas& areas, int area, std::vector<std::string> fields = {}, Filter filter = {});

    void goTop() override;
    void goBottom() override;
    long skip(long n) override;
    bool empty() override;
    // The stored bytes of the named field; a subclass may format instead.
    std::string cell(int col) override;
    long rowId() override;
    void goTo(long id) override;
    // The named field's width.
    int columnWidth(int col) override;

    // Whether the current record is a row (not at the end, filter accepts).
    bool isRow();
    // From the current record forward to the first row; to the last row of
    // the table when there is none after it.  False when there are no rows.
    bool settle();

    // The table, looked up in its area at every call (null when closed).
    Table* table() const;

    // The first move that failed since the last call (a damaged index, a
    // failed read; Ok when none), and cleared.  A failed move stops where it
    // stands instead of stepping on.
    Status takeFailure();

private:
    bool accepts(const Table& t) const;
    // True when `s` is Ok; else keeps the first failure.
    bool moved(const Status& s);
    // Steps forward past records the filter rejects; false when a step failed.
    bool skipRejected(Table& t);

    WorkAreas& areas_;
    int area_;
    std::vector<std::string> fields_;
    Filter filter_;
    Status failure_;
};

}  // namespace st
