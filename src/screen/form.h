// Modal input forms: labelled fields at given positions, read one after the
// other, each with an optional check on leaving and a condition for entering.
//
//   Form f(scr);
//   scr.setColor("GR/N,W+/GR");                     // labels, fields
//   f.say(7, 1, "A.Ksiegowa :");                    // display-only text
//   f.sayGet(1, 1, "Indeks     :", s.M_INDEKS, "@!")
//       .valid([&](Field&) { return !isBlank(s.M_INDEKS); });
//   f.sayGet(3, 46, "Cena zakupu      :", s.M_CENA, "@Z 999 999 999.99")
//       .valid([&](Field&) { return V_CENA_PZ(app); });
//   f.get(10, 74, s.M_WN_1PP, "@Z 999");            // no label
//   f.sayGet(7, 14, "Metoda [L/D]:", s.M_METODA, "@!")
//       .when([&] { return editable; });            // skipped when false
//   FormResult r = f.read();                        // or read(options)
//   if (!r.escaped) save();
//
// Fields bind to variables by reference: text (std::string of data bytes; the
// field is as wide as the string, or as its template), numbers (st::Decimal,
// edited as exact decimals with their picture), dates (st::Date, edited as
// dd.mm.yyyy).  A field is drawn when it is created (in the unselected
// colour of the colour set in force then; enhanced when none), the active
// field in the enhanced colour.  The variable is assigned when the field is
// left (any way but Esc), before its check runs; a check that refuses keeps
// the cursor in the field with what was typed.  After the check the field is
// redrawn from its variable, so a check may change the value it checks.
//
// Keys while a field is active:
//   characters        typed at the cursor (insert or overwrite, Ins toggles;
//                     forms start in insert mode); a full field is left only
//                     with Enter or a movement key, unless the form's
//                     `confirm` option is off, then it is left the moment it
//                     fills up
//   Left/Right/Home/End, Backspace/Del, Ctrl+Y, Ctrl+U   edit the field
//                     (the rules are the field editor's, field_editor.h)
//   Enter, Down, Tab  next field (Enter on the last field ends the form)
//   Up, Shift+Tab     previous field (stays on the first)
//   PgDn, PgUp, Ctrl+W, Ctrl+End   end the form (saving)
//   Esc               end the form without assigning the active field;
//                     result.escaped is true
//   hot keys          run their action (keyboard.h); the active field's
//                     variable is assigned first and its display refreshed
//                     after, so an action can read and replace the value
//                     (Form::active()->activeField()->number() / setNumber())
// Number fields: the value is read from the digits when the field is left.
// Dates: an impossible date keeps the cursor in the field.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "screen/field_editor.h"
#include "screen/screen.h"
#include "text/picture.h"

namespace st {

class Form;

class Field {
public:
    enum class Kind { Text, Number, Date };
    using Check = std::function<bool(Field&)>;
    using When = std::function<bool()>;

    // Builder calls
    Field& valid(Check fn) { valid_ = std::move(fn); return *this; }
    Field& when(When fn) { when_ = std::move(fn); return *this; }
    Field& name(std::string n) { name_ = std::move(n); return *this; }

    Kind kind() const { return kind_; }
    const std::string& name() const { return name_; }
    int row() const { return row_; }
    int col() const { return col_; }
    int width() const;  // columns on screen
    const Picture& picture() const { return ed_.picture(); }
    Form& form() { return *form_; }

    // The variable's value.
    bool isNumber() const { return kind_ == Kind::Number; }
    Decimal number() const;             // 0 for non-number fields
    void setNumber(Decimal v);          // assigns the variable and redraws
    std::string text() const;           // text variable (data bytes), or the shown value
    void setText(std::string_view bytes);  // text variable: padded/cut to its width
    Date date() const;
    void setDate(Date d);

    // The edit buffer as shown (data bytes).
    const std::string& buffer() const { return ed_.buffer(); }
    // Whether a character or an editing key was typed into the field since
    // the cursor last entered it (a check can tell a retyped value from the
    // one loaded, even when the same letter was typed again).
    bool edited() const { return ed_.edited(); }
    // Redraws the field from its variable (active or not).
    void display();

private:
    friend class Form;
    Field(Form* f, Kind k, int row, int col, std::string_view picture);

    void loadBuffer();           // variable -> buffer
    bool assign();               // buffer -> variable; false when the buffer is not a valid value
    void draw(bool active);
    // A variable or the buffer changed since the form started reading.
    bool changed() const { return changed_ || ed_.modified(); }

    Form* form_;
    Kind kind_;
    int row_, col_;
    std::string name_;
    Check valid_;
    When when_;
    std::string* str_ = nullptr;
    Decimal* num_ = nullptr;
    Date* date_ = nullptr;
    FieldEditor ed_;       // the edit buffer, the cursor and the editing rules
    int scrollOff_ = 0;    // @S: first shown buffer position
    bool changed_ = false;
    Attr fieldAttr_ = 0x70, activeAttr_ = 0x70;
};

struct FormOptions {
    // A full field is left only with Enter or a movement key (true), or the
    // moment it fills up (false: the password prompt).
    bool confirm = true;
    // The field the cursor starts on (0-based; fields whose `when` is false
    // are passed over forwards).
    int start = 0;
    // Up on the first or Down on the last field ends the form (off: they
    // stay, only Enter on the last field or PgDn ends it).
    bool readExit = false;
    // Called after each field is left and accepted (not on Esc), e.g. to
    // redisplay live totals.
    std::function<void(Form&, Field&)> afterField;
};

struct FormResult {
    bool escaped = false;   // ended with Esc (or terminate())
    int lastKey = 0;        // the key that ended the form
    bool updated = false;   // some variable was changed
};

class Form {
public:
    explicit Form(Screen& scr);
    ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    Screen& screen() { return scr_; }

    // Display-only text in the standard colour (or a colour string).
    void say(int row, int col, std::string_view utf8);
    void say(int row, int col, std::string_view utf8, std::string_view colorSpec);
    void sayData(int row, int col, std::string_view bytes);

    // Fields.  `picture` as in picture.h; text fields without a picture take
    // the variable's width, numbers default to "9999999999.99".
    Field& get(int row, int col, std::string& var, std::string_view picture = {});
    Field& get(int row, int col, Decimal& var, std::string_view picture = {});
    Field& get(int row, int col, Date& var, std::string_view picture = {});
    // Label at (row, col) in the standard colour, the field one column after it.
    Field& sayGet(int row, int col, std::string_view label, std::string& var,
                  std::string_view picture = {});
    Field& sayGet(int row, int col, std::string_view label, Decimal& var,
                  std::string_view picture = {});
    Field& sayGet(int row, int col, std::string_view label, Date& var,
                  std::string_view picture = {});

    // Reads the fields until the form ends.  The fields stay defined, so a
    // form may be read again.
    FormResult read(const FormOptions& opt = {});

    // While read() runs (from checks, afterField and hot-key actions):
    static Form* active();          // the innermost form being read, or nullptr
    Field* activeField();           // its field with the cursor
    int activeIndex() const { return cur_; }
    // Ends read() at once as if Esc were pressed, without assigning the
    // active field.
    void terminate() { killed_ = true; }
    // Redraws every field from its variable.
    void redisplay();

    std::size_t size() const { return fields_.size(); }
    Field& field(std::size_t i) { return *fields_[i]; }
    // Removes all fields (say() text stays on screen).
    void clearFields() { fields_.clear(); }

private:
    friend class Field;
    Field& add(std::unique_ptr<Field> f);
    bool allowed(int i);
    int readField(Field& f, const FormOptions& opt, bool keepBuffer);  // returns the exit key

    Screen& scr_;
    std::vector<std::unique_ptr<Field>> fields_;
    int cur_ = -1;
    bool killed_ = false;
    Form* outer_ = nullptr;
};

}  // namespace st
