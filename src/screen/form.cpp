/*
 * Binds screen fields to caller variables and runs the modal read loop over them. Form::get stores
 * a pointer to the variable in the new Field, then Form::add loads and draws it. A field's data
 * moves from the variable into the editor buffer (loadBuffer), is edited in readField, and goes
 * back to the variable (assign) when the cursor leaves. Form::read walks the fields in order,
 * running each field's `when` before entering it and its `valid` check after leaving it. g_active
 * and outer_ form a chain of nested reads, so Form::active() always names the innermost form being
 * read.
 */
#include "screen/form.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "platform/keys.h"

namespace st {

namespace {
// Points to the innermost form whose read() is running. read() saves the previous value in outer_,
// and both its exit guard and the destructor restore it.
Form* g_active = nullptr;
constexpr const char* kDateTemplate = "99.99.9999";
constexpr const char* kNumberDefault = "9999999999.99";
}  // namespace

// ---------------------------------------------------------------- Field

namespace {

// Date fields ignore the given picture and always use the fixed dd.mm.yyyy template. A number
// field whose picture is empty, or not numeric (for example "@!"), falls back to the default
// numeric picture.
Picture pictureOf(Field::Kind k, std::string_view picture) {
    if (k == Field::Kind::Date) return Picture::parse(std::string("@D ") + kDateTemplate);
    if (k == Field::Kind::Number) {
        Picture p = Picture::parse(picture.empty() ? std::string_view(kNumberDefault) : picture);
        return p.numeric() ? p : Picture::parse(kNumberDefault);
    }
    return Picture::parse(picture);
}

FieldEditor::Kind editorKind(Field::Kind k) {
    switch (k) {
        case Field::Kind::Number: return FieldEditor::Kind::Number;
        case Field::Kind::Date: return FieldEditor::Kind::Date;
        default: return FieldEditor::Kind::Text;
    }
}

}  // namespace

// The field and active attributes are copied from the colour set in force now, so later colour
// changes leave this field as it is.
Field::Field(Form* f, Kind k, int row, int col, std::string_view picture)
    : form_(f), kind_(k), row_(row), col_(col), ed_(editorKind(k), pictureOf(k, picture)) {
    const ColorSet& c = f->screen().colorSet();
    fieldAttr_ = c.fieldColor();
    activeAttr_ = c.enhanced;
}

// Example: a text field with a 40-byte buffer and a scroll width of 10 takes 10 columns. Non-text
// fields always take their full buffer width.
int Field::width() const {
    const Picture& pic = ed_.picture();
    int w = static_cast<int>(ed_.buffer().size());
    if (kind_ == Kind::Text && pic.scrollWidth() > 0) w = std::min(w, pic.scrollWidth());
    return w;
}

Decimal Field::number() const { return num_ ? *num_ : Decimal(); }

void Field::setNumber(Decimal v) {
    // Each setter does nothing on a field of another kind, because only the pointer of the field's
    // own kind is set.
    if (!num_) return;
    *num_ = v;
    display();
}

// A field with no text variable reports its editor buffer instead.
std::string Field::text() const {
    if (str_) return *str_;
    return ed_.buffer();
}

void Field::setText(std::string_view bytes) {
    if (!str_) return;
    std::string s(bytes);
    // A non-empty variable keeps its length: with the variable "ABCDE", setText("XY") stores "XY"
    // padded to 5. An empty variable takes the bytes as given.
    if (!str_->empty()) s.resize(str_->size(), ' ');
    *str_ = s;
    display();
}

Date Field::date() const { return date_ ? *date_ : Date{}; }

void Field::setDate(Date d) {
    if (!date_) return;
    *date_ = d;
    display();
}

// Dereferences the pointer of the field's kind without checking it, so that pointer must be set
// before this runs; get() sets it before add().
void Field::loadBuffer() {
    const CodePage* cp = &form_->screen().codePage();
    const Picture& pic = ed_.picture();
    switch (kind_) {
        case Kind::Text: {
            std::string v = *str_;
            // The width comes from the template if there is one, else from the variable's length.
            // An empty variable still gets one column so the cursor has somewhere to sit. The
            // buffer is resized again after formatting to hold exactly that width.
            int w = pic.hasTemplate() ? pic.width() : static_cast<int>(v.size());
            if (w <= 0) w = 1;
            v.resize(static_cast<size_t>(w), ' ');
            std::string b = pic.formatText(v, cp);
            b.resize(static_cast<size_t>(w), ' ');
            ed_.setBuffer(std::move(b));
            break;
        }
        case Kind::Number: ed_.setBuffer(pic.format(*num_)); break;
        case Kind::Date: ed_.setBuffer(date_->dmy()); break;
    }
}

// Only a date that does not parse returns false, and it leaves the variable untouched. changed_ is
// raised only when the stored value really differs.
bool Field::assign() {
    const Picture& pic = ed_.picture();
    const std::string& buf = ed_.buffer();
    switch (kind_) {
        case Kind::Text: {
            std::string v = buf;
            // Together, these two lines make a non-empty variable keep its length whether or not a
            // template exists. An empty variable takes the whole buffer.
            if (!str_->empty() && !pic.hasTemplate()) v.resize(str_->size(), ' ');
            if (!str_->empty() && pic.hasTemplate() && str_->size() != v.size())
                v.resize(str_->size(), ' ');
            if (v != *str_) changed_ = true;
            *str_ = v;
            return true;
        }
        case Kind::Number: {
            // A buffer that does not parse as a number stores zero.
            auto d = Picture::parseBuffer(buf, pic.decimals());
            Decimal v = d ? *d : Decimal();
            if (v != *num_) changed_ = true;
            *num_ = v;
            return true;
        }
        case Kind::Date: {
            auto d = Date::fromDmy(buf);
            if (!d) return false;
            if (*d != *date_) changed_ = true;
            *date_ = *d;
            return true;
        }
    }
    return true;
}

// An active field shows the window starting at scrollOff_; an inactive one shows from the start.
// The screen cursor is saved and restored around sayData.
void Field::draw(bool active) {
    Screen& s = form_->screen();
    Attr a = active ? activeAttr_ : fieldAttr_;
    int w = width();
    std::string shown = ed_.buffer().substr(static_cast<size_t>(active ? scrollOff_ : 0),
                                    static_cast<size_t>(w));
    shown.resize(static_cast<size_t>(w), ' ');
    int r = s.row(), c = s.col();
    s.sayData(row_, col_, shown, a);
    s.setCursor(r, c);
}

void Field::display() {
    loadBuffer();
    bool active = form_->activeField() == this;
    // Keeps the window from running past the end of the buffer. Example: a 12-byte buffer with a
    // width of 10 allows an offset of at most 2.
    if (active) scrollOff_ = std::min(scrollOff_, std::max(0, static_cast<int>(ed_.buffer().size()) - width()));
    draw(active);
}

// ---------------------------------------------------------------- Form

Form::Form(Screen& scr) : scr_(scr) {}

Form::~Form() {
    // A form destroyed while it is still registered hands the active slot back to the form it
    // interrupted.
    if (g_active == this) g_active = outer_;
}

Form* Form::active() { return g_active; }

Field* Form::activeField() {
    if (cur_ < 0 || cur_ >= static_cast<int>(fields_.size())) return nullptr;
    return fields_[static_cast<size_t>(cur_)].get();
}

void Form::say(int row, int col, std::string_view utf8) { scr_.say(row, col, utf8); }

void Form::say(int row, int col, std::string_view utf8, std::string_view colorSpec) {
    scr_.sayColor(row, col, utf8, colorSpec);
}

void Form::sayData(int row, int col, std::string_view bytes) { scr_.sayData(row, col, bytes); }

Field& Form::add(std::unique_ptr<Field> f) {
    fields_.push_back(std::move(f));
    Field& r = *fields_.back();
    r.loadBuffer();
    r.draw(false);
    return r;
}

Field& Form::get(int row, int col, std::string& var, std::string_view picture) {
    // The variable pointer is set before add(), because add() calls loadBuffer(), which
    // dereferences it.
    auto f = std::unique_ptr<Field>(new Field(this, Field::Kind::Text, row, col, picture));
    f->str_ = &var;
    return add(std::move(f));
}

Field& Form::get(int row, int col, Decimal& var, std::string_view picture) {
    auto f = std::unique_ptr<Field>(new Field(this, Field::Kind::Number, row, col, picture));
    f->num_ = &var;
    return add(std::move(f));
}

Field& Form::get(int row, int col, Date& var, std::string_view picture) {
    auto f = std::unique_ptr<Field>(new Field(this, Field::Kind::Date, row, col, picture));
    f->date_ = &var;
    return add(std::move(f));
}

namespace {
// Measures the label in data bytes after code-page conversion, then adds one blank column.
// Example: a 6-byte label at column 46 places the field at column 53.
int labelEnd(Screen& s, int col, std::string_view label) {
    return col + static_cast<int>(s.codePage().fromUtf8(label).size()) + 1;
}
}  // namespace

Field& Form::sayGet(int row, int col, std::string_view label, std::string& var,
                    std::string_view picture) {
    say(row, col, label);
    return get(row, labelEnd(scr_, col, label), var, picture);
}

Field& Form::sayGet(int row, int col, std::string_view label, Decimal& var, std::string_view picture) {
    say(row, col, label);
    return get(row, labelEnd(scr_, col, label), var, picture);
}

Field& Form::sayGet(int row, int col, std::string_view label, Date& var, std::string_view picture) {
    say(row, col, label);
    return get(row, labelEnd(scr_, col, label), var, picture);
}

void Form::redisplay() {
    for (auto& f : fields_) f->display();
}

// cur_ is switched to the guarded field for the duration of the call, so activeField() inside a
// when-condition returns that field.
bool Form::allowed(int i) {
    Field& f = *fields_[static_cast<size_t>(i)];
    if (!f.when_) return true;
    int saved = cur_;
    cur_ = i;  // a when-condition may look at the field it guards
    bool ok = f.when_();
    cur_ = saved;
    return ok;
}

// With keepBuffer set (after a rejected date) the editor resumes on what was typed instead of
// reloading it from the variable. Returns the key that left the field.
int Form::readField(Field& f, const FormOptions& opt, bool keepBuffer) {
    Keyboard& kb = scr_.keyboard();
    FieldEditor& ed = f.ed_;
    if (!keepBuffer) {
        f.loadBuffer();
        ed.enter();
        f.scrollOff_ = 0;
    } else {
        ed.resume();
    }
    for (;;) {
        // Keep the cursor inside the shown window of a scrolling field.
        int w = f.width();
        // Slides the window just enough to show the cursor. Example: width 10, offset 0, cursor at
        // 12 gives an offset of 3.
        if (ed.pos() < f.scrollOff_) f.scrollOff_ = ed.pos();
        if (ed.pos() >= f.scrollOff_ + w) f.scrollOff_ = ed.pos() - w + 1;
        f.draw(true);
        scr_.setCursor(f.row_, f.col_ + ed.pos() - f.scrollOff_);
        int k = kb.inkey(-1);
        if (kb.isHotKey(k)) {
            // The value is assigned and reformatted before the action runs, so the action sees it.
            // Afterwards the buffer is reloaded from the variable and the cursor returns to its
            // old position.
            if (f.assign()) f.loadBuffer();
            int savedPos = ed.pos();
            kb.runHotKey(k);
            if (killed_) return key::Esc;
            f.loadBuffer();
            ed.setPos(savedPos);
            ed.resume();
            continue;
        }
        switch (k) {
            // Insert mode belongs to the screen, so a toggle carries over to later fields and
            // forms.
            case key::Ins: scr_.setInsertMode(!scr_.insertMode()); continue;
            case key::Enter:
            case key::Down:
            case key::Up:
            case key::Tab:
            case key::ShiftTab:
            case key::PgDn:
            case key::PgUp:
            case key::CtrlW:
            case key::CtrlEnd:
            case key::Esc:
                return k;
            default: break;
        }
        bool filled = false;
        ed.key(k, scr_.insertMode(), scr_.codePage(), &filled);
        // A filled field leaves by itself only when `confirm` is off. It is reported as Enter.
        if (filled && !opt.confirm) {
            f.draw(true);
            return key::Enter;  // left the moment it filled up
        }
    }
}

// Steps: register as active, reset change tracking, pick the first enterable field, then loop
// through read, assign, check, afterField and move until an exit key or terminate().
FormResult Form::read(const FormOptions& opt) {
    FormResult res;
    Keyboard& kb = scr_.keyboard();
    outer_ = g_active;
    g_active = this;
    killed_ = false;
    bool cursorWas = scr_.cursorShown();
    scr_.showCursor(true);
    // The guard undoes the registration, clears cur_ and restores the cursor on every return path,
    // including the early one when no field can be entered.
    struct Exit {
        Form* f;
        Screen& s;
        bool cursor;
        ~Exit() {
            g_active = f->outer_;
            f->cur_ = -1;
            s.showCursor(cursor);
        }
    } exitGuard{this, scr_, cursorWas};

    const int n = static_cast<int>(fields_.size());
    for (auto& f : fields_) {
        f->changed_ = false;
        f->ed_.clearModified();
        f->display();
    }
    // Scans from i in the direction of step. Returns the first index whose when-condition allows
    // entry, or -1.
    auto findFrom = [&](int i, int step) {
        for (; i >= 0 && i < n; i += step)
            if (allowed(i)) return i;
        return -1;
    };
    // The start index is clamped, then the scan falls back to field 0. Example: with 5 fields and
    // start 9, the scan tries index 4, then 0 through 4.
    int i = findFrom(std::clamp(opt.start, 0, std::max(n - 1, 0)), 1);
    if (i < 0) i = findFrom(0, 1);
    if (i < 0) {
        res.lastKey = kb.lastKey();
        return res;
    }
    bool keep = false;
    for (;;) {
        cur_ = i;
        Field& f = *fields_[static_cast<size_t>(i)];
        int k = readField(f, opt, keep);
        keep = false;
        // When a field that filled up returns a synthesized Enter, the key actually pressed is
        // reported instead.
        res.lastKey = k == key::Enter && kb.lastKey() != key::Enter ? kb.lastKey() : k;
        // On Esc the active field is not assigned. display() reloads it from the variable, which
        // discards the typed text.
        if (killed_ || k == key::Esc) {
            f.display();
            cur_ = -1;
            f.draw(false);
            res.escaped = true;
            res.lastKey = kb.lastKey();
            break;
        }
        if (!f.assign()) {  // an impossible date: the cursor stays on what was typed (no bell)
            keep = true;
            continue;
        }
        if (f.changed()) res.updated = true;
        // The check runs after assignment. The buffer is then reloaded so any value the check
        // wrote is shown. A refused check stays on the same field.
        if (f.valid_) {
            bool ok = f.valid_(f);
            if (killed_) {
                res.escaped = true;
                break;
            }
            f.loadBuffer();
            if (!ok) continue;  // refused: the cursor stays in the field
        } else {
            f.loadBuffer();
        }
        f.draw(false);
        if (opt.afterField) opt.afterField(*this, f);
        if (killed_) {
            res.escaped = true;
            break;
        }
        bool done = false;
        // Up or Shift+Tab on the first enterable field stays put; only Up ends the form when
        // readExit is set. Forward movement past the last field ends the form on Enter, or on any
        // key when readExit is set.
        switch (k) {
            case key::Up:
            case key::ShiftTab: {
                int p = findFrom(i - 1, -1);
                if (p >= 0)
                    i = p;
                else if (opt.readExit && k == key::Up)
                    done = true;
                break;
            }
            case key::PgDn:
            case key::PgUp:
            case key::CtrlW:
            case key::CtrlEnd:
                done = true;
                break;
            default: {  // Enter, Down, Tab, a field that filled up
                int p = findFrom(i + 1, 1);
                if (p >= 0)
                    i = p;
                else if (k == key::Enter || opt.readExit)
                    done = true;
                break;
            }
        }
        if (done) break;
    }
    // changed() also counts buffer edits, so a field retyped to its old value still marks the
    // result as updated.
    for (auto& f : fields_) {
        if (f->changed()) res.updated = true;
    }
    cur_ = -1;
    for (auto& f : fields_) f->draw(false);
    return res;
}

}  // namespace st
