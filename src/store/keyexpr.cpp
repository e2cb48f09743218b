/*
 * Compiles an index key expression over a table's field layout into a list of fixed-width parts,
 * then builds key bytes from a record with it. Parser reads one token ahead and descends through
 * term for each '+'-joined operand: a C field, DTOS of a D field, or STR of an N field or RECNO(),
 * each possibly wrapped in UPPER, SUBSTR or LEFT. compile sums the parts' widths into the key size
 * and marks the fields used. eval then copies each part's bytes, converted where needed, into the
 * output in order.
 */
#include "store/keyexpr.h"

#include "base/text.h"

#include <cctype>
#include <cstring>

#include "text/bytes.h"

namespace st {
namespace {

struct Token {
    // Identifier text is upper-cased by the lexer, so field and function names match in any case.
    // Bad holds any character no token starts with, a lone '-' included.
    enum Kind { Ident, Number, LParen, RParen, Comma, Plus, Arrow, End, Bad } kind;
    std::string text;
};

class Parser {
public:
    // Reads the first token at once, so tok_ is always the one not yet consumed.
    Parser(std::string_view s, const std::vector<dbf::Field>& fields) : s_(s), fields_(fields) {
        next();
    }

    // The grammar is term ('+' term)* followed by the end of the text; an empty expression fails
    // at its first term with "unexpected "end"".
    Status parse(std::vector<KeyExpr::Part>* parts) {
        for (;;) {
            KeyExpr::Part p;
            Status st = term(&p);
            if (!st) return st;
            parts->push_back(p);
            if (tok_.kind == Token::Plus) {
                next();
                continue;
            }
            if (tok_.kind == Token::End) return Status::Ok();
            return error("unexpected \"" + tok_.text + "\"");
        }
    }

private:
    Status error(const std::string& why) {
        return Status::Invalid("key expression \"" + std::string(s_) + "\": " + why);
    }

    // Identifiers start with a letter or '_' and continue with letters, digits or '_'; numbers are
    // plain digit runs, with no sign or point.
    void next() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (pos_ >= s_.size()) {
            tok_ = {Token::End, "end"};
            return;
        }
        char c = s_[pos_];
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = pos_;
            while (pos_ < s_.size() &&
                   (std::isalnum(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '_'))
                ++pos_;
            std::string t(s_.substr(b, pos_ - b));
            tok_ = {Token::Ident, upperAscii(t)};
            return;
        }
        if (std::isdigit(static_cast<unsigned char>(c))) {
            size_t b = pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            tok_ = {Token::Number, std::string(s_.substr(b, pos_ - b))};
            return;
        }
        ++pos_;
        switch (c) {
        case '(': tok_ = {Token::LParen, "("}; return;
        case ')': tok_ = {Token::RParen, ")"}; return;
        case ',': tok_ = {Token::Comma, ","}; return;
        case '+': tok_ = {Token::Plus, "+"}; return;
        case '-':
            if (pos_ < s_.size() && s_[pos_] == '>') {
                ++pos_;
                tok_ = {Token::Arrow, "->"};
                return;
            }
            break;
        }
        tok_ = {Token::Bad, std::string(1, c)};
    }

    Status expect(Token::Kind k, const char* what) {
        if (tok_.kind != k) return error(std::string("expected ") + what + " before \"" + tok_.text + "\"");
        next();
        return Status::Ok();
    }

    // More than four digits is refused, which keeps std::stoi in range; 9999 is the largest value.
    Status number(int* out) {
        if (tok_.kind != Token::Number) return error("expected a number before \"" + tok_.text + "\"");
        if (tok_.text.size() > 4) return error("number too large");
        *out = std::stoi(tok_.text);
        next();
        return Status::Ok();
    }

    // A field name (the identifier already read as `name`), with an optional
    // alias before "->".
    Status fieldRef(std::string name, int* index) {
        // An alias before "->" is read and dropped, so "CUST->NAME" resolves NAME in this layout.
        // The match is exact against the names the layout holds.
        if (tok_.kind == Token::Arrow) {
            next();
            if (tok_.kind != Token::Ident) return error("expected a field name after \"->\"");
            name = tok_.text;
            next();
        }
        for (size_t i = 0; i < fields_.size(); ++i)
            if (fields_[i].def.name == name) {
                *index = int(i);
                return Status::Ok();
            }
        return error("the table has no field " + name);
    }

    // term: produces a part of character type.
    Status term(KeyExpr::Part* p) {
        // Each function takes a single term as its argument, so UPPER(A+B) fails at the '+'.
        if (tok_.kind != Token::Ident) return error("unexpected \"" + tok_.text + "\"");
        std::string name = tok_.text;
        next();
        if (tok_.kind != Token::LParen) {
            int fi = -1;
            Status st = fieldRef(name, &fi);
            if (!st) return st;
            const auto& f = fields_[size_t(fi)];
            // A bare field must be C; dates and numbers need DTOS or STR to become text.
            if (f.def.type != 'C')
                return error("field " + f.def.name + " is not a character field (use DTOS or STR)");
            p->kind = KeyExpr::Part::Field;
            p->field = fi;
            p->offset = f.offset;
            p->width = p->outWidth = f.def.width;
            return Status::Ok();
        }
        next();  // (
        if (name == "DTOS") {
            if (tok_.kind != Token::Ident) return error("DTOS needs a date field");
            std::string fn = tok_.text;
            next();
            int fi = -1;
            Status st = fieldRef(fn, &fi);
            if (!st) return st;
            const auto& f = fields_[size_t(fi)];
            if (f.def.type != 'D') return error("DTOS of " + f.def.name + ", which is not a date field");
            p->kind = KeyExpr::Part::Dtos;
            p->field = fi;
            p->offset = f.offset;
            // The part copies the eight raw yyyymmdd bytes.
            p->width = 8;
            p->outWidth = 8;
            return expect(Token::RParen, "\")\"");
        }
        if (name == "STR") {
            if (tok_.kind != Token::Ident) return error("STR needs RECNO() or a numeric field");
            std::string arg = tok_.text;
            next();
            // RECNO is a call only when '(' follows it; otherwise the name is looked up as a
            // field.
            if (arg == "RECNO" && tok_.kind == Token::LParen) {
                next();
                Status st = expect(Token::RParen, "\")\"");
                if (!st) return st;
                p->kind = KeyExpr::Part::StrRecno;
            } else {
                int fi = -1;
                Status st = fieldRef(arg, &fi);
                if (!st) return st;
                const auto& f = fields_[size_t(fi)];
                if (f.def.type != 'N') return error("STR of " + f.def.name + ", which is not numeric");
                p->kind = KeyExpr::Part::StrNumber;
                p->field = fi;
                p->offset = f.offset;
            }
            // STR defaults to width 10 and no decimals, so STR(RECNO()) gives ten right-aligned
            // characters. Decimals are kept only for numeric fields.
            int w = 10, d = 0;
            if (tok_.kind == Token::Comma) {
                next();
                Status st = number(&w);
                if (!st) return st;
                if (tok_.kind == Token::Comma) {
                    next();
                    st = number(&d);
                    if (!st) return st;
                }
            }
            if (w < 1 || w > KeyExpr::kMaxKeySize) return error("STR width out of range");
            // The same room rule as for N fields: STR(X,4,2) passes and STR(X,3,2) does not.
            if (d > 0 && d + 2 > w) return error("STR decimals do not fit the width");
            if (p->kind == KeyExpr::Part::StrNumber) {
                p->srcWidth = fields_[size_t(p->field)].def.width;
                p->decimals = d;
            }
            p->width = p->outWidth = w;
            return expect(Token::RParen, "\")\"");
        }
        if (name == "UPPER") {
            Status st = term(p);
            if (!st) return st;
            // Upper-casing applies to whatever part the argument built, STR output included.
            p->upper = true;
            return expect(Token::RParen, "\")\"");
        }
        if (name == "SUBSTR" || name == "LEFT") {
            Status st = term(p);
            if (!st) return st;
            int start = 1, len = 0;
            st = expect(Token::Comma, "\",\"");
            if (!st) return st;
            if (name == "SUBSTR") {
                st = number(&start);
                if (!st) return st;
                st = expect(Token::Comma, "\",\"");
                if (!st) return st;
            }
            st = number(&len);
            if (!st) return st;
            // The range must lie inside the argument's current output. For a C(20) field,
            // SUBSTR(NAME,3,5) gives skip 2 and width 5, and a LEFT around it can narrow that
            // window but not move it.
            if (start < 1 || len < 1 || p->skip + start - 1 + len > p->skip + p->outWidth)
                return error(name + " range outside its argument");
            p->skip += start - 1;
            p->outWidth = len;
            return expect(Token::RParen, "\")\"");
        }
        return error("function " + name + "() is not supported in index keys");
    }

    std::string_view s_;
    const std::vector<dbf::Field>& fields_;
    size_t pos_ = 0;
    Token tok_{Token::End, ""};
};

void strNumber(char* out, int width, long long v) {
    // Right-aligned, blank-padded; asterisks when it does not fit.
    char tmp[24];
    // Record numbers are formatted in full, so 1234567 in a width of 5 becomes "*****".
    int n = std::snprintf(tmp, sizeof tmp, "%lld", v);
    if (n > width) {
        std::memset(out, '*', size_t(width));
        return;
    }
    bytes::putRight(out, size_t(width), std::string_view(tmp, size_t(n)));
}

}  // namespace

// Builds into a local KeyExpr and moves it into *out only on success, so *out is untouched on any
// error.
Status KeyExpr::compile(std::string_view text, const std::vector<dbf::Field>& fields, KeyExpr* out) {
    KeyExpr k;
    k.text_ = std::string(text);
    Parser parser(text, fields);
    Status st = parser.parse(&k.parts_);
    if (!st) return st;
    // used_ has one flag per layout field; parts with a negative field index mark none.
    k.used_.assign(fields.size(), 0);
    for (auto& p : k.parts_) {
        k.size_ += p.outWidth;
        if (p.field >= 0) k.used_[size_t(p.field)] = 1;
    }
    // The limit is on the sum of output widths, so parts that each fit can still be refused
    // together.
    if (k.size_ > kMaxKeySize)
        return Status::Invalid("key expression \"" + k.text_ + "\": key of " +
                               std::to_string(k.size_) + " bytes is longer than " +
                               std::to_string(kMaxKeySize));
    *out = std::move(k);
    return Status::Ok();
}

// False for indexes outside the layout as well as for unused fields.
bool KeyExpr::usesField(int i) const { return i >= 0 && size_t(i) < used_.size() && used_[size_t(i)]; }

// rec is the whole record, with offsets counted from its flag byte, and out must have room for the
// key size. Each part writes exactly outWidth bytes and advances out.
void KeyExpr::eval(const char* rec, uint32_t recno, char* out) const {
    for (const auto& p : parts_) {
        const char* src;
        char tmp[KeyExpr::kMaxKeySize + 8];
        switch (p.kind) {
        case Part::Field: src = rec + p.offset; break;
        // A date field holding anything but eight digits keys as eight blanks, the same as an
        // empty date.
        case Part::Dtos: {
            const char* d = rec + p.offset;
            bool digits = true;
            for (int i = 0; i < 8; ++i)
                if (d[i] < '0' || d[i] > '9') digits = false;
            if (digits) {
                src = d;
            } else {
                std::memset(tmp, ' ', 8);
                src = tmp;
            }
            break;
        }
        case Part::StrRecno:
            strNumber(tmp, p.width, (long long)recno);
            src = tmp;
            break;
        // A number that does not parse counts as zero, and text wider than the STR width becomes
        // asterisks, as for record numbers.
        case Part::StrNumber: {
            Decimal v = dbf::decodeNumberOrZero(rec + p.offset, p.srcWidth);
            std::string s = v.str(p.decimals);
            if (s.size() > size_t(p.width))
                std::memset(tmp, '*', size_t(p.width));
            else
                bytes::putRight(tmp, size_t(p.width), s);
            src = tmp;
            break;
        }
        default: src = rec; break;
        }
        // skip and outWidth are the SUBSTR/LEFT window over the part's full width.
        src += p.skip;
        if (p.upper) {
            for (int i = 0; i < p.outWidth; ++i) {
                char c = src[i];
                out[i] = upperAscii(c);
            }
        } else {
            std::memcpy(out, src, size_t(p.outWidth));
        }
        out += p.outWidth;
    }
}

// Starts from blanks of the key size and fills them; the parts cover it exactly, since size_ is
// their summed width.
std::string KeyExpr::eval(const char* record, uint32_t recno) const {
    std::string s(size_t(size_), ' ');
    eval(record, recno, s.data());
    return s;
}

}  // namespace st
