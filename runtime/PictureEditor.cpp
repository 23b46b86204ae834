#include "runtime/PictureEditor.h"

namespace rt {

namespace {

const QChar kBlank(QLatin1Char(' '));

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

PictureEditor PictureEditor::freeText(const QString& text) {
    PictureEditor ed{QString(), Value(QString())};
    ed.text_ = text;
    ed.cursor_ = text.size();
    return ed;
}

void PictureEditor::reset(const Value& value) {
    original_ = value;
    mask_ = pic_;
    modified_ = false;
    insert_ = false;
    cursor_ = 0;
    armed_ = pic_.clearOnType();
    switch (value.type()) {
        case Value::Type::Number:
            kind_ = Kind::Number;
            width_ = -1;
            armed_ = true;  // a number field starts over on the first character typed
            text_ = transform(value, pic_).trimmed();
            return;
        case Value::Type::Date:
            kind_ = Kind::Date;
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
    width_ =
        pic_.hasTemplate() ? pic_.tmpl.size() : (value.text().isEmpty() ? -1 : value.text().size());
    text_ = width_ < 0 ? shown : shown.left(width_).leftJustified(width_, kBlank);
}

bool PictureEditor::editable(int pos) const {
    if (pos < 0) return false;
    if (width_ < 0) return kind_ == Kind::Text;
    return pos < width_ && isEditableSlot(mask_, pos);
}

int PictureEditor::nextEditable(int pos) const {
    if (width_ < 0) return pos;
    for (int i = std::max(pos, 0); i < width_; ++i)
        if (editable(i)) return i;
    return -1;
}

int PictureEditor::prevEditable(int pos) const {
    for (int i = std::min(pos, static_cast<int>(text_.size()) - 1); i >= 0; --i)
        if (editable(i)) return i;
    return -1;
}

void PictureEditor::clearBuffer() {
    if (width_ < 0) {
        text_.clear();
    } else {
        for (int i = 0; i < width_; ++i)
            if (editable(i)) text_[i] = kBlank;
    }
    cursor_ = std::max(nextEditable(0), 0);
    modified_ = true;
}

bool PictureEditor::type(QChar c) {
    if (!c.isPrint()) return false;
    return kind_ == Kind::Number ? typeNumber(c) : typeText1(c);
}

bool PictureEditor::typeText(const QString& s) {
    bool all = true;
    for (QChar c : s) all = type(c) && all;
    return all;
}

bool PictureEditor::typeText1(QChar c) {
    const int pos = nextEditable(armed_ ? 0 : cursor_);
    if (pos < 0) return false;  // the field is full: the character is refused
    std::optional<QChar> ch = acceptTextChar(mask_, width_ < 0 ? 0 : pos, c);
    if (kind_ == Kind::Text && ch && pic_.upper()) ch = ch->toUpper();
    if (!ch) return false;
    if (armed_) {
        clearBuffer();
        disarm();
        return typeText1(c);
    }
    if (width_ < 0) {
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
        cursor_ = next >= 0 ? next : width_;
    }
    modified_ = true;
    return true;
}

bool PictureEditor::numberTextValid(const QString& candidate) const {
    QString t = candidate;
    t.remove(separatorOf(pic_));
    const QChar point = pointOf(pic_);
    const NumberShape shape = numberShape(pic_);
    if (t.count(point) > 1) return false;
    if (t.contains(point) && shape.limited() && shape.decimals == 0) return false;
    QString bare = t;
    bare.remove(point);
    bare.remove(QLatin1Char('-'));
    if (bare.trimmed().isEmpty()) return !t.contains(QLatin1Char(' '));  // "-", ","
    if (t.endsWith(point)) t.chop(1);
    return parseEntry(t, pic_, Value(Decimal())).has_value();
}

bool PictureEditor::typeNumber(QChar c) {
    const QChar point = pointOf(pic_);
    if (c == separatorOf(pic_)) return true;  // thousands separators are not entered
    const bool sign = c == QLatin1Char('-');
    if (!(c.isDigit() && c.unicode() < 128) && c != point && !sign) return false;
    QString base = armed_ ? QString() : text_;
    int at = armed_ ? 0 : cursor_;
    if (sign && (at != 0 || base.startsWith(QLatin1Char('-')))) return false;
    base.insert(at, c);
    if (!numberTextValid(base)) return false;
    disarm();
    text_ = base;
    cursor_ = at + 1;
    modified_ = true;
    return true;
}

void PictureEditor::removeAt(int pos) {
    if (width_ < 0) {
        if (pos < text_.size()) text_.remove(pos, 1);
    } else {
        int i = pos;
        for (int n = nextEditable(i + 1); n >= 0; n = nextEditable(n + 1)) {
            text_[i] = text_[n];
            i = n;
        }
        text_[i] = kBlank;
    }
    modified_ = true;
}

void PictureEditor::backspace() {
    disarm();
    if (kind_ == Kind::Number) {
        if (cursor_ == 0) return;
        QString t = text_;
        t.remove(cursor_ - 1, 1);
        if (!numberTextValid(t)) return;
        text_ = t;
        --cursor_;
        modified_ = true;
        return;
    }
    const int p = prevEditable(cursor_ - 1);
    if (p < 0) return;
    removeAt(p);
    cursor_ = p;
}

void PictureEditor::deleteChar() {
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
    const int p = nextEditable(cursor_);
    if (p >= 0) removeAt(p);
}

void PictureEditor::setCursor(int pos) {
    disarm();
    cursor_ = std::clamp(pos, 0, static_cast<int>(text_.size()));
}

void PictureEditor::left() {
    disarm();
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
    int last = text_.size() - 1;
    while (last >= 0 && (text_[last] == kBlank || !editable(last))) --last;
    const int p = nextEditable(last + 1);
    cursor_ = p >= 0 ? p : std::max(prevEditable(width_ - 1), 0);
}

std::optional<Value> PictureEditor::value() const {
    switch (kind_) {
        case Kind::Number: {
            QString t = text_;
            if (t.endsWith(pointOf(pic_))) t.chop(1);
            return parseEntry(t, pic_, Value(Decimal()));
        }
        case Kind::Date:
            return parseEntry(text_, Picture(), Value(Date()));
        case Kind::Logical:
            return parseEntry(text_, Picture(), Value(false));
        case Kind::Text:
            break;
    }
    return parseEntry(text_, pic_, original_);
}

}  // namespace rt
