/*
 * Runs the adding machine. key() sends each key to typing (doklej, backspace), to operators and
 * results (dajWynik, wynik) or to the memory keys. These edit the operand strings a_ and b_, and
 * obrabiane_ says which one is being typed into. dajWynik writes operands, rules and results onto
 * the tape through advance(), print() and showOperator(), and these always write into the newest
 * line. Results pass through format() so they fit 19 columns, and group() gives the grouped form
 * used both for the width check and for display. The bell flag and the fed keys are collected
 * during key() and read once through takeBell() and takeFeed().
 */
#include "util/calculator.h"

#include "platform/keys.h"

namespace st {

namespace {

// The overflow mark and the rule line each fill exactly the 19 tape columns.
const std::string kStars(Calculator::kWidth, '*');
const std::string kRule(Calculator::kWidth, '-');

bool hasStar(const std::string& s) { return s.find('*') != std::string::npos; }

// Text that Decimal::parse rejects, such as the star mark, falls back to a default-constructed
// Decimal.
Decimal valueOf(const std::string& operand) { return Decimal::parse(operand).value_or(Decimal()); }

bool isZero(const std::string& operand) { return valueOf(operand).isZero(); }

// Text longer than 19 is returned unchanged, not cut, so print cuts the operand to kWidth before
// padding it.
std::string padLeft(const std::string& s) {
    return s.size() >= size_t(Calculator::kWidth) ? s : std::string(Calculator::kWidth - s.size(), ' ') + s;
}

// Groups of three digits separated by blanks, counted from the right
// (whole part) or from the left (fraction).
std::string groupWhole(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A blank goes before each digit whose count of remaining digits is a multiple of three:
        // for 1234567 (7 digits), blanks go before index 1 (6 left) and index 4 (3 left), giving 1
        // 234 567.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

std::string groupFraction(const std::string& digits) {
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counted from the point: 1234567 gives 123 456 7.
        if (i > 0 && i % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

// The value's text with `decimals` decimals, trailing zeros of the fraction
// and then a trailing point removed.
std::string plain(Decimal v, int decimals) {
    // For example, 2.500000 at 6 decimals becomes 2.5 and 3.000000 becomes 3; a value that prints
    // as -0 is shown as 0.
    std::string s = v.round(decimals).str(decimals);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

}  // namespace

// memory_ is a reference, so the caller's string must outlive the calculator.
Calculator::Calculator(std::string& memory) : memory_(memory) { clear(); }

void Calculator::clear() {
    obrabiane_ = 'A';
    dzialanie_ = '+';
    a_ = b_ = "0";
    minus_ = false;
    displayed_ = 'A';
    // The tape always keeps at least this one line, because print and showOperator write into
    // tape_.back() and advance only drops a line after adding one.
    tape_.assign(1, std::string(kWidth, ' '));
}

void Calculator::load(Decimal v) {
    // A value equal to its own rounding to 0 decimals is whole; such a value from 1 to 19 leaves A
    // and the display as they were.
    const bool whole = v.round(0) == v;
    if (whole && v >= Decimal::fromInt(1) && v <= Decimal::fromInt(19)) return;
    // For example, 25 loads as "25" and 12.5 loads as "12.50".
    a_ = whole ? v.str(0) : v.str(2);
    displayed_ = 'A';
}

bool Calculator::takeBell() {
    // Reading clears the flag, so each bell request is sounded once.
    bool b = bell_;
    bell_ = false;
    return b;
}

std::vector<int> Calculator::takeFeed() {
    std::vector<int> f;
    // The swap hands the keys over and leaves feed_ empty for the next key().
    f.swap(feed_);
    return f;
}

bool Calculator::key(int k) {
    if (k == key::Backspace) {
        // Backspace and digits are ignored while the pending operation is ' ', that is, after a
        // result.
        if (dzialanie_ != ' ') backspace();
        return true;
    }
    if (k == key::Enter) {
        dajWynik('=');
        return true;
    }
    if (!key::isChar(k)) return false;
    const char c = static_cast<char>(k);
    switch (c) {
        case '0': case '1': case '2': case '3': case '4':
        case '5': case '6': case '7': case '8': case '9':
        case '.':
        case ',':
            // A comma is stored as a point, so valueOf and group only ever see '.'.
            if (dzialanie_ != ' ') doklej(c == ',' ? '.' : c);
            return true;
        case '+': case '-': case '*': case '/': case '=':
            dajWynik(c);
            return true;
        case 'C': case 'c':
            clear();
            return true;
        case 'M': case 'm':
            // M stores B unless it is zero; after = has reset B to "0", M stores the result
            // standing in A.
            memory_ = isZero(b_) ? a_ : b_;
            return true;
        case 'N': case 'n':
            if (!memory_.empty()) {
                // The fed keys are Enter followed by the stored characters without blanks, each
                // cast through unsigned char so that no key code is negative.
                feed_.push_back(key::Enter);
                for (char d : memory_)
                    if (d != ' ') feed_.push_back(static_cast<unsigned char>(d));
                // The store is emptied, so a second N feeds nothing.
                memory_.clear();
            }
            return true;
        default:
            return false;
    }
}

void Calculator::doklej(char c) {
    // op is a reference into a_ or b_, so edits land directly in the operand being typed.
    std::string& op = cur();
    const std::string before = op;
    const bool room = op.size() < size_t(kWidth);
    if (c == '0') {
        // A lone "0" is not followed by more zeros.
        if (op == "0") return;
        if (room) op += c;
    } else if (c == '.') {
        if (op.find('.') == std::string::npos && room) op += c;
    } else {
        // A digit replaces a lone 0, so typing 5 after clear gives "5", not "05".
        if (op == "0")
            op = std::string(1, c);
        else if (room)
            op += c;
    }
    // The limit applies to the grouped form: 15 whole digits group to 19 columns (five groups and
    // four blanks), so a 16th digit, at 21 columns, is undone.
    if (group(op).size() > size_t(kWidth)) {
        op = before;  // the grouped form would not fit: the key is undone
        return;
    }
    // touched_ is set only when the operand actually changed, so refused keys leave result()
    // empty.
    if (op != before) touched_ = true;
    displayed_ = obrabiane_;
}

void Calculator::backspace() {
    std::string& op = cur();
    if (op.size() > 1) {
        op.pop_back();
        // Dropping the digit of "-5" would leave a bare "-", which becomes "0".
        if (op == "-") op = "0";
        touched_ = true;
    } else if (op != "0") {
        op = "0";
        touched_ = true;
    }
    displayed_ = obrabiane_;
}

void Calculator::advance() {
    tape_.push_back(std::string(kWidth, ' '));
    // Only the newest kTapeLines lines are kept; the oldest line drops off.
    if (tape_.size() > size_t(kTapeLines)) tape_.erase(tape_.begin());
}

void Calculator::print(const std::string& operand) {
    // The operand is cut to 19 characters and right-aligned; only its non-blank characters
    // overwrite the line, so the padding leaves what the line already holds.
    const std::string text = padLeft(operand.substr(0, kWidth));
    std::string& line = tape_.back();
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] != ' ') line[i] = text[i];
}

// The operator goes in the last column, 18.
void Calculator::showOperator(char op) { tape_.back()[kWidth - 1] = op; }

void Calculator::dajWynik(char op) {
    const bool isOperator = op != '=';
    // While A is typed and still zero, "-" only sets the sign flag and "+" clears it; "*", "/" and
    // "=" do nothing.
    if (obrabiane_ == 'A') {
        if (isZero(a_)) {
            if (op == '-') {
                minus_ = true;
                showOperator('-');
                a_ = "0";
            } else if (op == '+') {
                minus_ = false;
                showOperator(' ');
                dzialanie_ = '+';
            }
            return;
        }
        // = or Enter before any operator leaves everything as it is.
        if (!isOperator) return;
        if (minus_) {
            // The sign typed before the number is applied only now, when A goes onto the tape.
            a_ = "-" + a_;
            minus_ = false;
        }
        // With the sign added, A can exceed 19 characters: a fractional A is cut to 19 characters,
        // and a whole one becomes the star mark with the bell.
        if (a_.size() > size_t(kWidth)) {
            if (a_.find('.') != std::string::npos) {
                a_.resize(kWidth);
            } else {
                a_ = kStars;
                bell_ = true;
            }
        }
        print(a_);
        advance();
        dzialanie_ = op;
        showOperator(op);
        b_ = "0";
        // From here digits go into B.
        obrabiane_ = 'B';
        displayed_ = 'B';
        return;
    }
    if (isOperator) {
        // After a result (pending ' '), an operator starts again from the result: A is printed on
        // a fresh line and the operator becomes pending.
        if (dzialanie_ == ' ') {
            advance();
            print(a_);
            advance();
            showOperator(op);
        } else if (!isZero(b_)) {
            advance();
            print(b_);
            advance();
            print(kRule);
            a_ = wynik();
            advance();
            print(a_);
            advance();
        }
        showOperator(op);
        b_ = "0";
        displayed_ = 'B';
        dzialanie_ = op;
        return;
    }
    // = with B still zero, or after a result, does nothing.
    if (!isZero(b_) && dzialanie_ != ' ') {
        advance();
        print(b_);
        advance();
        print(kRule);
        a_ = wynik();
        displayed_ = 'A';
        b_ = "0";
        // After a result only an operator continues (from the result) or C.
        dzialanie_ = ' ';
    }
}

std::string Calculator::wynik() {
    const Decimal a = valueOf(a_), b = valueOf(b_);
    std::optional<Decimal> r;
    switch (dzialanie_) {
        case '+': r = a + b; break;
        case '-': r = a - b; break;
        case '*': r = a.checkedMul(b); break;
        case '/': r = a.checkedDiv(b); break;  // by zero: 0
        default: r = a; break;
    }
    touched_ = true;
    // An empty r from checkedMul or checkedDiv becomes the star mark with the bell, in the same
    // way as a result that format cannot fit.
    bool overflow = !r;
    std::string s = r ? format(*r, &overflow) : kStars;
    if (overflow) bell_ = true;
    return s;
}

std::string Calculator::format(Decimal v, bool* overflow) {
    static const Decimal kMax = Decimal::of("999999999999999");
    static const Decimal kMin = Decimal::of("-99999999999999");
    *overflow = false;
    // Decimals are tried from 6 down to 0, and the first grouped form that fits is kept:
    // 1234567890.123456 needs 21 columns at 6 decimals and 20 at 5, so it is returned with 4
    // decimals as 1234567890.1235.
    for (int decimals = 6; decimals >= 0; --decimals) {
        const Decimal r = v.round(decimals);
        // A value beyond the limits is never shortened by dropping decimals, so the loop stops and
        // the star mark is returned.
        if (r > kMax || r < kMin) break;
        std::string s = plain(r, decimals);
        if (group(s).size() <= size_t(kWidth)) return s;
    }
    *overflow = true;
    return kStars;
}

std::string Calculator::group(const std::string& operand) {
    // The star mark is shown as five groups of three stars, 19 columns.
    if (hasStar(operand)) return "*** *** *** *** ***";
    std::string s = operand;
    std::string sign;
    if (!s.empty() && s[0] == '-') {
        sign = "-";
        s.erase(0, 1);
    }
    // Without a point, dot is npos, so substr takes the whole text as the whole part.
    const size_t dot = s.find('.');
    std::string out = sign + groupWhole(s.substr(0, dot));
    if (dot != std::string::npos) out += "." + groupFraction(s.substr(dot + 1));
    return out;
}

std::string Calculator::shown(const std::string& operand) { return padLeft(group(operand)); }

std::optional<Decimal> Calculator::result() const {
    // A calculator that was opened and left without typing or a result gives nothing.
    if (!touched_) return std::nullopt;
    // B is chosen unless it is zero, the same rule the M key uses.
    const std::string& v = isZero(b_) ? a_ : b_;
    if (hasStar(v)) return std::nullopt;
    return Decimal::parse(v);
}

}  // namespace st
