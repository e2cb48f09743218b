#include "screen/form.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "platform/keys.h"

namespace st {

namespace {
Form* g_active = nullptr;
constexpr const char* kDateTemplate = "99.99.9999";
constexpr const char* kNumberDefault = "9999999999.99";
}  // namespace

// ---------------------------------------------------------------- Field

Field::Field(Form* f, Kind k, int row, int col, std::string_view picture)
    : form_(f), kind_(k), row_(row), col_(col) {
    if (k == Kind::Date) {
        pic_ = Picture::parse(std::string("@D ") + kDateTemplate);
    } else if (k == Kind::Number) {
        pic_ = Picture::parse(picture.empty() ? std::string_view(kNumberDefault) : picture);
        if (!pic_.numeric()) pic_ = Picture::parse(kNumberDefault);
    } else {
        pic_ = Picture::parse(picture);
    }
    const ColorSet& c = f->screen().colorSet();
    fieldAttr_ = c.fieldColor();
    activeAttr_ = c.enhanced;
}

int Field::width() const {
    int w = static_cast<int>(buf_.size());
    if (kind_ == Kind::Text && pic_.scrollWidth() > 0) w = std::min(w, pic_.scrollWidth());
    return w;
}

Decimal Field::number() const { return num_ ? *num_ : Decimal(); }

void Field::setNumber(Decimal v) {
    if (!num_) return;
    *num_ = v;
    display();
}

std::string Field::text() const {
    if (str_) return *str_;
    return buf_;
}

void Field::setText(std::string_view bytes) {
    if (!str_) return;
    std::string s(bytes);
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

void Field::loadBuffer() {
    const CodePage* cp = &form_->screen().codePage();
    switch (kind_) {
        case Kind::Text: {
            std::string v = *str_;
            int w = pic_.hasTemplate() ? pic_.width() : static_cast<int>(v.size());
            if (w <= 0) w = 1;
            v.resize(static_cast<size_t>(w), ' ');
            buf_ = pic_.formatText(v, cp);
            buf_.resize(static_cast<size_t>(w), ' ');
            break;
        }
        case Kind::Number: buf_ = pic_.format(*num_); break;
        case Kind::Date: buf_ = date_->dmy(); break;
    }
}

bool Field::assign() {
    switch (kind_) {
        case Kind::Text: {
            std::string v = buf_;
            if (!str_->empty() && !pic_.hasTemplate()) v.resize(str_->size(), ' ');
            if (!str_->empty() && pic_.hasTemplate() && str_->size() != v.size())
                v.resize(str_->size(), ' ');
            if (v != *str_) changed_ = true;
            *str_ = v;
            return true;
        }
        case Kind::Number: {
            auto d = Picture::parseBuffer(buf_, pic_.decimals());
            Decimal v = d ? *d : Decimal();
            if (v != *num_) changed_ = true;
            *num_ = v;
            return true;
        }
        case Kind::Date: {
            auto d = Date::fromDmy(buf_);
            if (!d) return false;
            if (*d != *date_) changed_ = true;
            *date_ = *d;
            return true;
        }
    }
    return true;
}

void Field::draw(bool active) {
    Screen& s = form_->screen();
    Attr a = active ? activeAttr_ : fieldAttr_;
    int w = width();
    std::string shown = buf_.substr(static_cast<size_t>(active ? scrollOff_ : 0),
                                    static_cast<size_t>(w));
    shown.resize(static_cast<size_t>(w), ' ');
    int r = s.row(), c = s.col();
    s.sayData(row_, col_, shown, a);
    s.setCursor(r, c);
}

void Field::display() {
    loadBuffer();
    bool active = form_->activeField() == this;
    if (active) scrollOff_ = std::min(scrollOff_, std::max(0, static_cast<int>(buf_.size()) - width()));
    draw(active);
}

bool Field::editable(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(buf_.size())) return false;
    switch (kind_) {
        case Kind::Text: return !pic_.isLiteral(pos);
        case Kind::Number:
        case Kind::Date: return pic_.isDigitPos(pos);
    }
    return false;
}

int Field::firstPos() const { return nextPos(-1) < static_cast<int>(buf_.size()) ? nextPos(-1) : 0; }

int Field::lastPos() const {
    int p = prevPos(static_cast<int>(buf_.size()));
    return p < 0 ? 0 : p;
}

int Field::nextPos(int pos) const {
    for (int p = pos + 1; p < static_cast<int>(buf_.size()); ++p)
        if (editable(p)) return p;
    return static_cast<int>(buf_.size());
}

int Field::prevPos(int pos) const {
    for (int p = pos - 1; p >= 0; --p)
        if (editable(p)) return p;
    return -1;
}

void Field::deleteAt(int pos) {
    if (!editable(pos)) return;
    if (kind_ == Kind::Date) {
        buf_[static_cast<size_t>(pos)] = ' ';
        return;
    }
    // Shift the editable positions of the same run (the integer or decimal
    // part of a number, the whole text) one place left.
    int end = static_cast<int>(buf_.size());
    if (kind_ == Kind::Number) {
        size_t dot = pic_.templ().find('.');
        if (dot != std::string::npos && pos < static_cast<int>(dot)) end = static_cast<int>(dot);
    }
    int p = pos;
    for (;;) {
        int q = nextPos(p);
        if (q >= end) break;
        buf_[static_cast<size_t>(p)] = buf_[static_cast<size_t>(q)];
        p = q;
    }
    buf_[static_cast<size_t>(p)] = ' ';
}

void Field::numberDot() {
    size_t dot = pic_.templ().find('.');
    if (dot == std::string::npos) return;
    // Right-justify what was typed in the integer part.
    std::string typed;
    std::vector<int> positions;
    for (int p = 0; p < static_cast<int>(dot); ++p) {
        if (!editable(p)) continue;
        positions.push_back(p);
        char c = buf_[static_cast<size_t>(p)];
        if (c != ' ') typed += c;
    }
    for (int p = 0; p < static_cast<int>(dot); ++p)
        if (!editable(p)) buf_[static_cast<size_t>(p)] = ' ';
    size_t n = positions.size();
    for (size_t i = 0; i < n; ++i) {
        size_t fromEnd = n - 1 - i;
        buf_[static_cast<size_t>(positions[i])] =
            fromEnd < typed.size() ? typed[typed.size() - 1 - fromEnd] : ' ';
    }
    // Literal group separators show again between digits.
    bool seen = false;
    for (int p = 0; p < static_cast<int>(dot); ++p) {
        if (editable(p)) {
            if (buf_[static_cast<size_t>(p)] >= '0' && buf_[static_cast<size_t>(p)] <= '9') seen = true;
        } else {
            buf_[static_cast<size_t>(p)] = seen ? pic_.templ()[static_cast<size_t>(p)] : ' ';
        }
    }
    buf_[dot] = '.';
    pos_ = nextPos(static_cast<int>(dot));
    if (pos_ >= static_cast<int>(buf_.size())) pos_ = lastPos();
}

bool Field::applyKey(int k, bool confirm, bool* filled) {
    *filled = false;
    const CodePage& cp = form_->screen().codePage();
    const int n = static_cast<int>(buf_.size());
    bool insert = form_->screen().insertMode();
    switch (k) {
        case key::Left:
            typeOut_ = false;
            if (int p = prevPos(pos_); p >= 0) pos_ = p;
            fresh_ = false;
            return true;
        case key::Right:
            if (int p = nextPos(pos_); p < n) pos_ = p;
            fresh_ = false;
            return true;
        case key::Home:
            typeOut_ = false;
            pos_ = firstPos();
            fresh_ = false;
            return true;
        case key::End: {
            typeOut_ = false;
            int last = -1;
            for (int p = 0; p < n; ++p)
                if (editable(p) && buf_[static_cast<size_t>(p)] != ' ') last = p;
            int p = last < 0 ? firstPos() : nextPos(last);
            pos_ = p < n ? p : lastPos();
            fresh_ = false;
            return true;
        }
        case key::Backspace:
            fresh_ = false;
            if (typeOut_) {
                typeOut_ = false;
                deleteAt(pos_);
                changed_ = true;
                return true;
            }
            if (int p = prevPos(pos_); p >= 0) {
                pos_ = p;
                deleteAt(p);
                changed_ = true;
            }
            return true;
        case key::Del:
            fresh_ = false;
            typeOut_ = false;
            deleteAt(pos_);
            changed_ = true;
            return true;
        case key::CtrlY:
            fresh_ = false;
            typeOut_ = false;
            for (int p = pos_; p < n; ++p)
                if (editable(p)) buf_[static_cast<size_t>(p)] = ' ';
            changed_ = true;
            return true;
        case key::CtrlU:
            buf_ = orig_;
            pos_ = firstPos();
            typeOut_ = false;
            return true;
        default: break;
    }
    if (!key::isChar(k)) return false;
    unsigned char b = static_cast<unsigned char>(k);
    if (typeOut_) return true;  // full: only Enter or a movement key leaves

    if (kind_ == Kind::Number) {
        bool numKey = (b >= '0' && b <= '9') || b == '-' || b == '.' || b == ',';
        if (!numKey) return true;
        if (fresh_ && pos_ == firstPos()) {  // the first key clears the field
            for (int p = 0; p < n; ++p)
                buf_[static_cast<size_t>(p)] = pic_.templ()[static_cast<size_t>(p)] == '.' ? '.' : ' ';
        }
        fresh_ = false;
        changed_ = true;
        if (b == '.' || b == ',') {
            numberDot();
            return true;
        }
        if (b == '-' && buf_.find('-') != std::string::npos) {
            // a second minus takes the sign away
            for (char& c : buf_)
                if (c == '-') c = ' ';
            return true;
        }
        size_t dot = pic_.templ().find('.');
        bool inInt = dot == std::string::npos || pos_ < static_cast<int>(dot);
        if (inInt && insert) {
            // Make room: shift the integer part right from the cursor when the
            // last integer position is free.
            int end = dot == std::string::npos ? n : static_cast<int>(dot);
            int lastInt = prevPos(end);
            if (lastInt >= 0 && buf_[static_cast<size_t>(lastInt)] == ' ') {
                for (int p = lastInt; p > pos_;) {
                    int q = prevPos(p);
                    if (q < pos_) break;
                    buf_[static_cast<size_t>(p)] = buf_[static_cast<size_t>(q)];
                    p = q;
                }
            }
        }
        buf_[static_cast<size_t>(pos_)] = static_cast<char>(b);
        int p = nextPos(pos_);
        if (p >= n) {
            typeOut_ = true;
            *filled = true;
        } else {
            pos_ = p;
        }
        (void)confirm;
        return true;
    }

    if (kind_ == Kind::Date) {
        if (b < '0' || b > '9') return true;
        fresh_ = false;
        changed_ = true;
        buf_[static_cast<size_t>(pos_)] = static_cast<char>(b);
        int p = nextPos(pos_);
        if (p >= n) {
            typeOut_ = true;
            *filled = true;
        } else {
            pos_ = p;
        }
        return true;
    }

    // Text
    int v = pic_.acceptText(pos_, b, &cp);
    if (v < 0) return true;
    if (fresh_ && pic_.clearOnFirstKey() && pos_ == firstPos()) {
        for (int p = 0; p < n; ++p)
            if (editable(p)) buf_[static_cast<size_t>(p)] = ' ';
    }
    fresh_ = false;
    changed_ = true;
    bool literals = false;
    for (int p = 0; p < n; ++p)
        if (!editable(p)) literals = true;
    if (insert && !literals) {
        for (int p = n - 1; p > pos_; --p) buf_[static_cast<size_t>(p)] = buf_[static_cast<size_t>(p - 1)];
    }
    buf_[static_cast<size_t>(pos_)] = static_cast<char>(v);
    int p = nextPos(pos_);
    if (p >= n) {
        typeOut_ = true;
        *filled = true;
    } else {
        pos_ = p;
    }
    return true;
}

// ---------------------------------------------------------------- Form

Form::Form(Screen& scr) : scr_(scr) {}

Form::~Form() {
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

bool Form::allowed(int i) {
    Field& f = *fields_[static_cast<size_t>(i)];
    if (!f.when_) return true;
    int saved = cur_;
    cur_ = i;  // a when-condition may look at the field it guards
    bool ok = f.when_();
    cur_ = saved;
    return ok;
}

int Form::readField(Field& f, const FormOptions& opt, bool keepBuffer) {
    Keyboard& kb = scr_.keyboard();
    if (!keepBuffer) {
        f.edited_ = false;
        f.loadBuffer();
        f.orig_ = f.buf_;
        f.pos_ = f.firstPos();
        f.scrollOff_ = 0;
        f.fresh_ = true;
    }
    f.typeOut_ = false;
    for (;;) {
        // Keep the cursor inside the shown window of a scrolling field.
        int w = f.width();
        if (f.pos_ < f.scrollOff_) f.scrollOff_ = f.pos_;
        if (f.pos_ >= f.scrollOff_ + w) f.scrollOff_ = f.pos_ - w + 1;
        f.draw(true);
        scr_.setCursor(f.row_, f.col_ + f.pos_ - f.scrollOff_);
        int k = kb.inkey(-1);
        if (kb.isHotKey(k)) {
            if (f.assign()) f.loadBuffer();
            int savedPos = f.pos_;
            kb.runHotKey(k);
            if (killed_) return key::Esc;
            f.loadBuffer();
            f.pos_ = std::min(savedPos, static_cast<int>(f.buf_.size()) - 1);
            if (!f.editable(f.pos_)) f.pos_ = f.firstPos();
            f.typeOut_ = false;
            continue;
        }
        switch (k) {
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
        if (f.applyKey(k, opt.confirm, &filled) &&
            (key::isChar(k) || k == key::Backspace || k == key::Del || k == key::CtrlY ||
             k == key::CtrlU))
            f.edited_ = true;
        if (filled && !opt.confirm) {
            f.draw(true);
            return key::Enter;  // left the moment it filled up
        }
    }
}

FormResult Form::read(const FormOptions& opt) {
    FormResult res;
    Keyboard& kb = scr_.keyboard();
    outer_ = g_active;
    g_active = this;
    killed_ = false;
    bool cursorWas = scr_.cursorShown();
    scr_.showCursor(true);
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
        f->display();
    }
    auto findFrom = [&](int i, int step) {
        for (; i >= 0 && i < n; i += step)
            if (allowed(i)) return i;
        return -1;
    };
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
        res.lastKey = k == key::Enter && kb.lastKey() != key::Enter ? kb.lastKey() : k;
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
        if (f.changed_) res.updated = true;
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
    for (auto& f : fields_) {
        if (f->changed_) res.updated = true;
    }
    cur_ = -1;
    for (auto& f : fields_) f->draw(false);
    return res;
}

}  // namespace st
