// The pop-up calculator's logic: an adding machine with two operands held as
// text, a pending operation and a paper tape, without a screen.  The dialog
// (screen/calculator_view.h) feeds it keys and draws what it holds.
//
// Operands are kept as typed ("0", "12", "-5", "1.", "0.333333"), at most 19
// characters, shown right-aligned in 19 columns with the whole part in groups
// of three ("123 456 789 012 345") and the fraction grouped in threes from
// the point.  A digit that would make the grouped form wider than 19 columns
// is refused, so a whole number of 15 digits is the longest.
//
// Keys (key codes as in platform/keys.h; characters are their byte):
//   0-9 . ,        type into the operand being typed (a comma is a point);
//                  only while an operation is pending: after a result only an
//                  operator or C continues
//   Backspace      drops the operand's last character ("0" when one is left)
//   + - * /        the first operand goes onto the tape and the operator
//                  becomes pending; with a second operand typed the pending
//                  operation is worked out first ("12 + 30 +" gives 42)
//   = Enter        works out the pending operation: the second operand and a
//                  rule go onto the tape, the result stands as the operand
//   C c            clears everything
//   M m            stores the second operand (the first when the second is 0)
//   N n            gives back the stored number: Enter followed by the number
//                  as keys to be read as typed (feed()), and empties the store
// "-" typed while the first operand is still 0 is the sign of the coming
// number.  Arithmetic is exact decimal; division by 0 gives 0; a result is
// rounded to 6 decimals (fewer when its grouped form would not fit 19
// columns) and one beyond 999 999 999 999 999 (or below -99 999 999 999 999)
// becomes 19 "*" with the bell.
//
// The tape: lines of 19 characters, the newest last; the dialog shows them
// upwards from row 22 (23 lines at most, older ones scroll away).  The
// pending operator stands in the last column of the newest line.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "base/decimal.h"

namespace st {

class Calculator {
public:
    static constexpr int kWidth = 19;     // columns of an operand, a tape line
    static constexpr int kTapeLines = 23; // rows 0-22

    // `memory` is the stored number of the M and N keys (M_KALK), kept by the
    // caller between calls; empty when nothing is stored.
    explicit Calculator(std::string& memory);

    // _ZER_AB: both operands 0, "+" pending, a blank tape of one line.
    void clear();
    // Opening from a numeric field: its value becomes the first operand
    // (with 2 decimals when it has a fraction), except a whole number from 1
    // to 19, which is left out.
    void load(Decimal fieldValue);

    // One key; false when the calculator does not use it (the dialog's own
    // keys: Esc, Left, Right).
    bool key(int k);

    // After key(): whether the bell is to sound, and keys to be read next as
    // if typed (the N key).  Both are taken once.
    bool takeBell();
    std::vector<int> takeFeed();

    // What the dialog shows.
    const std::vector<std::string>& tape() const { return tape_; }
    // The operand being typed, as shown at row 23 (19 columns).
    std::string display() const { return shown(displayed_ == 'A' ? a_ : b_); }
    char editing() const { return obrabiane_; }     // 'A' or 'B'
    char pending() const { return dzialanie_; }     // '+', '-', '*', '/' or ' '
    const std::string& a() const { return a_; }
    const std::string& b() const { return b_; }

    // Leaving: the value for the field the calculator was opened from (B
    // when it is not 0, else A).  Nothing when neither an operand was typed
    // nor a result worked out (the field then keeps its own value), or when
    // the value is the overflow mark.
    std::optional<Decimal> result() const;

    // Formatting used by the dialog and the tests.
    static std::string group(const std::string& operand);    // _TRANS: grouped, unpadded
    static std::string shown(const std::string& operand);    // _TR: grouped, right-aligned in 19
    static std::string format(Decimal value, bool* overflow); // _STRYJ, unpadded

private:
    void doklej(char c);      // _DOKLEJ
    void backspace();
    void dajWynik(char op);   // _DAJ_WYNIK: operator, '=' for = and Enter
    std::string wynik();      // _WYNIK then _STRYJ: A op B as operand text
    void advance();                          // PUSTE: a new blank line on the tape
    void print(const std::string& operand);  // _SAY_XY: right-aligned onto the newest line
    void showOperator(char op);
    std::string& cur() { return obrabiane_ == 'A' ? a_ : b_; }

    std::string& memory_;
    std::string a_ = "0", b_ = "0";
    char obrabiane_ = 'A';
    char dzialanie_ = '+';
    bool minus_ = false;   // a "-" typed before the first number
    bool touched_ = false; // an operand typed or a result worked out
    bool bell_ = false;
    std::vector<int> feed_;
    char displayed_ = 'A';  // the operand shown at row 23
    std::vector<std::string> tape_;
};

}  // namespace st
