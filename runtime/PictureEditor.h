#pragma once
#include <QString>
#include <optional>

#include "runtime/Picture.h"
#include "runtime/Value.h"

namespace rt {

// The editing rules of an entry field with a picture, apart from any widget: the Qt edit
// field, the grid's cells and the headless form driver all type through it, so tests exercise
// the same rules the user meets.
//
// Texts and dates edit a buffer of fixed width (the template, else the value's length) in
// overwrite mode; fixed template characters are skipped; a full field refuses further
// characters and does not move the focus by itself. Numbers edit as free text checked on
// every key against the template (digits, the decimals, a leading minus). Either mark, ','
// or '.', starts the decimals, whichever the picture shows: the clerk types the figure meant
// on any keyboard and sees it back with the picture's own mark. A number field, and any
// field with K, is cleared when the first key typed is a character.
//
// Text is kept in the tables' code page: what is typed is composed first (NFC; an accent
// typed after its letter joins it), and a character the page lacks is refused. Every refused
// key leaves the reason in refusal(), for the status line.
class PictureEditor {
  public:
    PictureEditor(const QString& picture, const Value& value);
    // Free text of any length (a memo), the cursor at its end.
    static PictureEditor freeText(const QString& text);

    // Starts over on value: the buffer shows it, the cursor is at the start and the first
    // typed character clears the field where the picture says so.
    void reset(const Value& value);

    const QString& text() const { return text_; }
    int cursor() const { return cursor_; }
    bool modified() const { return modified_; }
    const Picture& picture() const { return pic_; }
    bool numeric() const { return kind_ == Kind::Number; }
    // Most characters the buffer holds; -1 when not limited.
    int maxLength() const { return width_; }

    // false when the character is refused (the buffer is then unchanged; refusal() says why).
    bool type(QChar c);
    // Types every character of s, composed first; false when any was refused (the others
    // are typed).
    bool typeText(const QString& s);
    // Pastes s whole or not at all. A number may come with thousands separators ("1.234,56",
    // "1,234.56", "1.234.567"): where both marks appear the last is the decimal one, a mark
    // repeated alone separates thousands, a single mark starts the decimals.
    bool paste(const QString& s);
    // Why the last key or paste was refused; empty when it was not.
    const QString& refusal() const { return refusal_; }
    // Select-all: the next character typed replaces the whole field, BackSpace or Del clear
    // it; a cursor key gives the selection up.
    void selectAll() { selected_ = true; }
    bool allSelected() const { return selected_; }
    void backspace();
    void deleteChar();
    void setCursor(int pos);
    void left();
    void right();
    void home() { setCursor(0); }
    void end();
    bool insertMode() const { return insert_; }
    void setInsertMode(bool on) { insert_ = on; }

    // The buffer as a value of the field's kind; nullopt when it is none (a date that does
    // not exist, a number too large for the template).
    std::optional<Value> value() const;

  private:
    enum class Kind { Text, Number, Date, Logical };

    bool editable(int pos) const;
    int nextEditable(int pos) const;
    int prevEditable(int pos) const;
    void clearBuffer();
    void clearAll();
    void disarm() {
        armed_ = false;
        selected_ = false;
    }
    bool refuse(const QString& why);
    bool typeOne(const QString& ch);
    bool typeText1(QChar c);
    bool composeWithPrevious(QChar mark);
    bool typeNumber(QChar c);
    QString numberRefusal(const QString& candidate) const;
    void removeAt(int pos);
    bool numberTextValid(const QString& candidate) const;

    Picture pic_;
    Picture mask_;  // the template the buffer follows (dates have their own)
    Value original_;
    Kind kind_ = Kind::Text;
    QString text_;
    int cursor_ = 0;
    int width_ = -1;
    bool armed_ = false;
    bool insert_ = false;
    bool modified_ = false;
    bool selected_ = false;
    QString refusal_;
};

}  // namespace rt
