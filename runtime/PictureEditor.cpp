/*
 * Keeps the edit buffer of one field and applies each key to it. reset chooses the kind from the
 * value: a number is edited as free text that is validated after every change, while a date, a
 * logical or a text fills a buffer of width_ positions over a mask, or free text when width_ is
 * negative. type, typeText and paste all go through typeOne, and a refused character leaves an
 * Italian reason in refusal_. armed_ makes the first accepted character clear the buffer, and
 * every cursor move or deletion disarms it. value() turns the buffer back into a value with
 * parseEntry.
 */
#include "runtime/PictureEditor.h"

#include <algorithm>

#include "runtime/Cp850.h"

namespace rt {

namespace {

const QChar kBlank(QLatin1Char(' '));

bool isMark(QChar c) {
    return c == QLatin1Char(',') || c == QLatin1Char('.');
}

bool isAsciiDigit(QChar c) {
    return c.isDigit() && c.unicode() < 128;
}

bool isCombining(QChar c) {
    const QChar::Category k = c.category();
    return k == QChar::Mark_NonSpacing || k == QChar::Mark_SpacingCombining ||
           k == QChar::Mark_Enclosing;
}

// Reason given for a character that unicodeToCp850 cannot map, so the archives cannot hold it.
QString outsidePage(const QString& ch) {
    return QStringLiteral("Il carattere ") + describeCharacter(ch) +
           QStringLiteral(" non si può registrare negli archivi");
}

// A pasted figure as digits, a leading minus and at most one '.': the thousands separators
// dropped, the decimal mark told apart (see PictureEditor::paste). nullopt when it is none.
std::optional<QString> plainFigure(const QString& pasted) {
    QString t;
    // Blanks, no-break spaces and narrow no-break spaces are dropped first, then a leading '+'.
    for (QChar c : pasted)
        if (!c.isSpace() && c != QChar(0x00A0) && c != QChar(0x202F)) t += c;
    if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
    const qsizetype dots = t.count(QLatin1Char('.')), commas = t.count(QLatin1Char(','));
    QChar decimal;
    // With both marks present, the kind that occurs last is the decimal mark: "1.234,56" gives
    // "1234.56".
    if (dots && commas) {
        decimal = t.lastIndexOf(QLatin1Char('.')) > t.lastIndexOf(QLatin1Char(','))
                      ? QLatin1Char('.')
                      : QLatin1Char(',');
        if (t.count(decimal) > 1) return std::nullopt;  // "1.234,5,6"
    } else if (dots == 1 || commas == 1) {
        decimal = dots ? QLatin1Char('.') : QLatin1Char(',');
    }
    // The marks that are not the decimal are dropped; other characters stay, for typeText to
    // refuse.
    QString out;
    for (QChar c : t) {
        if (c == decimal)
            out += QLatin1Char('.');
        else if (!isMark(c))
            out += c;
    }
    return out;
}

QChar pointOf(const Picture& p) {
    return p.italian() ? QLatin1Char(',') : QLatin1Char('.');
}
QChar separatorOf(const Picture& p) {
    return p.italian() ? QLatin1Char('.') : QLatin1Char(',');
}

}  // namespace

PictureEditor::PictureEditor(const QString& picture, const Value& value)
    : pic_(Picture::parse(picture)) {
    reset(value);
}

// An empty picture and an empty text make an unarmed free-text editor of unlimited width; the
// cursor starts after the given text.
PictureEditor PictureEditor::freeText(const QString& text) {
    PictureEditor ed{QString(), Value(QString())};
    ed.text_ = text;
    ed.cursor_ = text.size();
    return ed;
}

void PictureEditor::reset(const Value& value) {
    original_ = value;
    // The mask starts as the picture; dates and logicals replace it with their own.
    mask_ = pic_;
    modified_ = false;
    insert_ = false;
    selected_ = false;
    refusal_.clear();
    cursor_ = 0;
    armed_ = pic_.clearOnType();
    switch (value.type()) {
        case Value::Type::Number:
            kind_ = Kind::Number;
            width_ = -1;
            armed_ = true;  // a number field starts over on the first character typed
            // The number is shown as transform lays it out but without padding, thousands
            // separators included; numberTextValid ignores them.
            text_ = transform(value, pic_).trimmed();
            return;
        case Value::Type::Date:
            kind_ = Kind::Date;
            // In the date mask the two '-' positions are literals, so the cursor skips them.
            mask_ = Picture::parse(QStringLiteral("99-99-9999"));
            width_ = mask_.tmpl.size();
            text_ = value.date().toDisplay();
            return;
        case Value::Type::Logical:
            kind_ = Kind::Logical;
            mask_ = Picture::parse(QStringLiteral("L"));
            width_ = 1;
            text_ = value.logical() ? QStringLiteral("T") : QStringLiteral("F");
            return;
        case Value::Type::Text:
        case Value::Type::Empty:
            break;
    }
    kind_ = Kind::Text;
    const QString shown = transform(value, pic_);
    // A text field is as wide as its template, else as its current value, and unlimited (-1) when
    // neither gives a width.
    width_ =
        pic_.hasTemplate() ? pic_.tmpl.size() : (value.text().isEmpty() ? -1 : value.text().size());
    text_ = width_ < 0 ? shown : shown.left(width_).leftJustified(width_, kBlank);
}

bool PictureEditor::editable(int pos) const {
    if (pos < 0) return false;
    // With no fixed width, only a text field has positions to edit; number editing never goes
    // through positions.
    if (width_ < 0) return kind_ == Kind::Text;
    return pos < width_ && isEditableSlot(mask_, pos);
}

int PictureEditor::nextEditable(int pos) const {
    // With no fixed width every position counts as editable; otherwise -1 means no editable
    // position from pos to the end.
    if (width_ < 0) return pos;
    for (int i = std::max(pos, 0); i < width_; ++i)
        if (editable(i)) return i;
    return -1;
}

int PictureEditor::prevEditable(int pos) const {
    // The search starts no later than the last character of the buffer.
    for (int i = std::min(pos, static_cast<int>(text_.size()) - 1); i >= 0; --i)
        if (editable(i)) return i;
    return -1;
}

void PictureEditor::clearBuffer() {
    if (width_ < 0) {
        text_.clear();
    } else {
        // Only editable positions are blanked, so literals such as the date dashes stay.
        for (int i = 0; i < width_; ++i)
            if (editable(i)) text_[i] = kBlank;
    }
    // The cursor goes to the first editable position, or 0 when there is none.
    cursor_ = std::max(nextEditable(0), 0);
    modified_ = true;
}

void PictureEditor::clearAll() {
    if (kind_ == Kind::Number) {
        text_.clear();
        cursor_ = 0;
        modified_ = true;
    } else {
        clearBuffer();
    }
    disarm();
}

// Returns false so that a refusal can be returned in one statement.
bool PictureEditor::refuse(const QString& why) {
    refusal_ = why;
    return false;
}

bool PictureEditor::type(QChar c) {
    return typeOne(QString(c));
}

bool PictureEditor::typeText(const QString& s) {
    // NFC composes a base letter and a following combining mark into one character wherever a
    // composed form exists.
    const QString composed = s.normalized(QString::NormalizationForm_C);
    bool all = true;
    QString why;
    for (qsizetype i = 0; i < composed.size(); ++i) {
        // A surrogate pair goes to typeOne as one unit, so the refusal names the whole character.
        const bool pair = composed[i].isHighSurrogate() && i + 1 < composed.size() &&
                          composed[i + 1].isLowSurrogate();
        const bool ok = typeOne(composed.mid(i, pair ? 2 : 1));
        // Typing continues after a refusal, and the first reason met is the one kept.
        if (!ok && why.isEmpty()) why = refusal_;
        all = ok && all;
        if (pair) ++i;
    }
    refusal_ = why;
    return all;
}

bool PictureEditor::paste(const QString& s) {
    // The paste is tried on a copy and kept only if every character is accepted, so a refused
    // paste leaves the buffer as it was.
    PictureEditor trial = *this;
    bool ok = false;
    if (kind_ == Kind::Number) {
        const std::optional<QString> figure = plainFigure(s);
        ok = figure ? trial.typeText(*figure)
                    : trial.refuse(QStringLiteral("Il testo incollato non è un numero: ") + s);
    } else {
        ok = trial.typeText(s);
    }
    if (!ok) return refuse(trial.refusal_);
    *this = trial;
    refusal_.clear();
    return true;
}

bool PictureEditor::typeOne(const QString& ch) {
    refusal_.clear();
    // An empty string and a character that is not printable are refused without a reason.
    if (ch.isEmpty()) return false;
    const QChar c = ch[0];
    // A character beyond the 16-bit range (an emoji, a rare script): never in the page.
    if (ch.size() == 2)
        return refuse(kind_ == Kind::Text
                          ? outsidePage(ch)
                          : QStringLiteral("Carattere non ammesso: ") + describeCharacter(ch));
    if (!c.isPrint()) return false;
    // A selection goes as the armed field does: the first character accepted replaces it.
    const bool wasArmed = armed_;
    if (selected_) armed_ = true;
    bool ok = false;
    if (kind_ == Kind::Number)
        ok = typeNumber(c);
    else if (isCombining(c) && kind_ == Kind::Text && !armed_)
        ok = composeWithPrevious(c);
    else if (kind_ == Kind::Text && unicodeToCp850(c.unicode()) < 0)
        ok = refuse(outsidePage(ch));
    else
        ok = typeText1(c);
    if (ok)
        selected_ = false;
    else
        armed_ = wasArmed;
    return ok;
}

bool PictureEditor::composeWithPrevious(QChar mark) {
    // The character to join is the one before the cursor, or under a mask the editable position
    // before it.
    const int p = width_ < 0 ? cursor_ - 1 : prevEditable(cursor_ - 1);
    if (p < 0 || p >= text_.size() || text_[p] == kBlank) return refuse(outsidePage(mark));
    const QString joined = (QString(text_[p]) + mark).normalized(QString::NormalizationForm_C);
    // The mark is refused unless base and mark compose into a single character that the code page
    // holds.
    if (joined.size() != 1 || unicodeToCp850(joined[0].unicode()) < 0)
        return refuse(outsidePage(joined.size() == 1 ? joined : QString(text_[p]) + mark));
    // Free text is judged at position 0, which under its empty mask counts as X.
    std::optional<QChar> ch = acceptTextChar(mask_, width_ < 0 ? 0 : p, joined[0]);
    if (!ch) return refuse(outsidePage(joined));
    if (pic_.upper()) ch = ch->toUpper();
    text_[p] = *ch;
    modified_ = true;
    return true;
}

bool PictureEditor::typeText1(QChar c) {
    // An armed field takes the character at its first editable position, otherwise at the next one
    // from the cursor.
    const int pos = nextEditable(armed_ ? 0 : cursor_);
    // The field is full: the character is refused.
    if (pos < 0) return refuse(QStringLiteral("Il campo è pieno"));
    std::optional<QChar> ch = acceptTextChar(mask_, width_ < 0 ? 0 : pos, c);
    if (kind_ == Kind::Text && ch && pic_.upper()) ch = ch->toUpper();
    if (!ch)
        return refuse(QStringLiteral("Carattere non ammesso in questa posizione: ") +
                      describeCharacter(QString(c)));
    // The buffer is cleared only after the character is accepted, so a refused first key keeps the
    // old content; the retry runs unarmed from the cursor that clearBuffer set.
    if (armed_) {
        clearBuffer();
        disarm();
        return typeText1(c);
    }
    if (width_ < 0) {
        // Free text inserts in insert mode or past its end and overwrites otherwise.
        if (insert_ || pos >= text_.size())
            text_.insert(pos, *ch);
        else
            text_[pos] = *ch;
        cursor_ = pos + 1;
    } else {
        if (insert_) {
            // Shift the following characters right over the editable positions; the last
            // one falls off.
            for (int i = prevEditable(width_ - 1); i > pos;) {
                const int p = prevEditable(i - 1);
                if (p < pos) break;
                text_[i] = text_[p];
                i = p;
            }
        }
        text_[pos] = *ch;
        const int next = nextEditable(pos + 1);
        // Past the last editable position the cursor rests at width_.
        cursor_ = next >= 0 ? next : width_;
    }
    modified_ = true;
    return true;
}

bool PictureEditor::numberTextValid(const QString& candidate) const {
    QString t = candidate;
    // The picture's thousands separators are removed, so the separators shown by reset do not
    // count.
    t.remove(separatorOf(pic_));
    const QChar point = pointOf(pic_);
    const NumberShape shape = numberShape(pic_);
    if (t.count(point) > 1) return false;
    if (t.contains(point) && shape.limited() && shape.decimals == 0) return false;
    QString bare = t;
    bare.remove(point);
    bare.remove(QLatin1Char('-'));
    // While only a sign and a point are left ("-", ","), the text is acceptable as long as it has
    // no blank.
    if (bare.trimmed().isEmpty()) return !t.contains(QLatin1Char(' '));  // "-", ","
    // A trailing point is dropped, so "12," is checked as "12".
    if (t.endsWith(point)) t.chop(1);
    // parseEntry checks the digits, the decimals and the fit in the template.
    return parseEntry(t, pic_, Value(Decimal())).has_value();
}

QString PictureEditor::numberRefusal(const QString& candidate) const {
    const NumberShape shape = numberShape(pic_);
    const QChar point = pointOf(pic_);
    const qsizetype at = candidate.indexOf(point);
    // Digits after the point beyond the template's decimals get their own message; any other
    // failure is reported as not fitting.
    if (shape.limited() && at >= 0) {
        qsizetype decimals = 0;
        for (qsizetype i = at + 1; i < candidate.size(); ++i)
            if (isAsciiDigit(candidate[i])) ++decimals;
        if (decimals > shape.decimals)
            return shape.decimals == 1
                       ? QStringLiteral("Il campo ha al massimo 1 decimale")
                       : QStringLiteral("Il campo ha al massimo %1 decimali").arg(shape.decimals);
    }
    return QStringLiteral("Il numero non entra nel campo");
}

bool PictureEditor::typeNumber(QChar c) {
    const QChar point = pointOf(pic_);
    const bool sign = c == QLatin1Char('-');
    const bool mark = isMark(c);
    if (!isAsciiDigit(c) && !mark && !sign)
        return refuse(QStringLiteral("Carattere non ammesso in un numero: ") +
                      describeCharacter(QString(c)));
    // An armed field starts from an empty text at position 0, so the first key replaces the whole
    // number.
    QString base = armed_ ? QString() : text_;
    const int at = armed_ ? 0 : cursor_;
    // A minus is allowed only at position 0 and only once.
    if (sign && (at != 0 || base.startsWith(QLatin1Char('-'))))
        return refuse(QStringLiteral("Il segno meno va solo all'inizio del numero"));
    QString typed(c);
    // A typed mark is always the decimal point, never a thousands separator.
    if (mark) {
        const NumberShape shape = numberShape(pic_);
        if (shape.limited() && shape.decimals == 0)
            return refuse(QStringLiteral("Il campo non ha decimali"));
        if (base.contains(point))
            return refuse(QStringLiteral("Il numero ha già il separatore dei decimali (") + point +
                          QLatin1Char(')'));
        // Either mark is the picture's; typed before any digit it stands for "0,".
        typed = QString(point);
        if (!std::any_of(base.begin(), base.begin() + at, isAsciiDigit))
            typed.prepend(QLatin1Char('0'));
    }
    base.insert(at, typed);
    // The new text is checked before it replaces the buffer, and the field is disarmed only on
    // success.
    if (!numberTextValid(base)) return refuse(numberRefusal(base));
    disarm();
    text_ = base;
    cursor_ = at + static_cast<int>(typed.size());
    modified_ = true;
    return true;
}

void PictureEditor::removeAt(int pos) {
    // Free text loses the character; a position at or past its end changes nothing.
    if (width_ < 0) {
        if (pos < text_.size()) text_.remove(pos, 1);
    } else {
        int i = pos;
        // Each following editable character moves one editable position left and the last one
        // becomes blank, while literals stay: removing position 0 of "12-03-2024" gives "20-32-024
        // ".
        for (int n = nextEditable(i + 1); n >= 0; n = nextEditable(n + 1)) {
            text_[i] = text_[n];
            i = n;
        }
        text_[i] = kBlank;
    }
    modified_ = true;
}

void PictureEditor::backspace() {
    // With a selection, the whole field is cleared instead.
    if (selected_) return clearAll();
    disarm();
    if (kind_ == Kind::Number) {
        // The key does nothing at the start, or when the text left would not be a valid number.
        if (cursor_ == 0) return;
        QString t = text_;
        t.remove(cursor_ - 1, 1);
        if (!numberTextValid(t)) return;
        text_ = t;
        --cursor_;
        modified_ = true;
        return;
    }
    // The character removed is the editable one before the cursor, skipping literals.
    const int p = prevEditable(cursor_ - 1);
    if (p < 0) return;
    removeAt(p);
    cursor_ = p;
}

void PictureEditor::deleteChar() {
    if (selected_) return clearAll();
    disarm();
    if (kind_ == Kind::Number) {
        if (cursor_ >= text_.size()) return;
        QString t = text_;
        t.remove(cursor_, 1);
        if (!numberTextValid(t)) return;
        text_ = t;
        modified_ = true;
        return;
    }
    // The character removed is the editable one at or after the cursor, and the cursor stays where
    // it is.
    const int p = nextEditable(cursor_);
    if (p >= 0) removeAt(p);
}

void PictureEditor::setCursor(int pos) {
    disarm();
    // The cursor is clamped to 0 through the buffer length.
    cursor_ = std::clamp(pos, 0, static_cast<int>(text_.size()));
}

void PictureEditor::left() {
    disarm();
    // Numbers and free text move one character at a time; under a mask the cursor skips literals
    // and stays put at either edge.
    if (kind_ == Kind::Number || width_ < 0) {
        cursor_ = std::max(cursor_ - 1, 0);
        return;
    }
    const int p = prevEditable(cursor_ - 1);
    if (p >= 0) cursor_ = p;
}

void PictureEditor::right() {
    disarm();
    if (kind_ == Kind::Number || width_ < 0) {
        cursor_ = std::min(cursor_ + 1, static_cast<int>(text_.size()));
        return;
    }
    const int p = nextEditable(cursor_ + 1);
    if (p >= 0) cursor_ = p;
}

void PictureEditor::end() {
    disarm();
    if (kind_ == Kind::Number || width_ < 0) {
        cursor_ = text_.size();
        return;
    }
    // last is the last editable position that is not blank; the cursor goes to the next editable
    // one after it.
    int last = text_.size() - 1;
    while (last >= 0 && (text_[last] == kBlank || !editable(last))) --last;
    const int p = nextEditable(last + 1);
    // In a full field the cursor goes to the last editable position, and to 0 when none exists.
    cursor_ = p >= 0 ? p : std::max(prevEditable(width_ - 1), 0);
}

std::optional<Value> PictureEditor::value() const {
    switch (kind_) {
        case Kind::Number: {
            QString t = text_;
            // A trailing point is dropped, as numberTextValid does.
            if (t.endsWith(pointOf(pic_))) t.chop(1);
            return parseEntry(t, pic_, Value(Decimal()));
        }
        case Kind::Date:
            // Dates and logicals are parsed without a picture.
            return parseEntry(text_, Picture(), Value(Date()));
        case Kind::Logical:
            return parseEntry(text_, Picture(), Value(false));
        case Kind::Text:
            break;
    }
    // Text is parsed against the original value, so the result keeps its length.
    return parseEntry(text_, pic_, original_);
}

}  // namespace rt
