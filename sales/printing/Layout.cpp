/*
 * Keeps the catalogue of the four document kinds and of the 57 layout elements, and maps each of
 * the 251 W_ values to its place in a PrintLayout through a name table built once. Loading reads
 * the layout file, takes each known name whose stored type fits, and keeps every record in
 * layout.file. Saving starts from those records and overwrites only the values that differ beyond
 * rounding, so unedited entries keep their stored form. The font helpers split a slot's face text
 * into a name and style marks and turn the nine slots into device fonts; an out-of-range slot
 * reads slot 1, and a slot without a font gets the printer's Courier.
 */
#include "sales/printing/Layout.h"

#include <QFileInfo>

#include "config/Settings.h"
#include "print/TPrinter.h"
#include "runtime/Failure.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace sales {

namespace {

// Handed to rt::saveMem with the records when a layout file is written; every value name here
// begins with it.
const QString kLayoutPrefix = QStringLiteral("W_");

// The four kinds layoutKind scans, matched on the exact code, so "f" finds nothing here.
constexpr LayoutKind kKinds[] = {
    {"F", "FATTURA.MEM", "FATTURA.EMF", "FATTURA IMMEDIATA", " Fattura Immediata"},
    {"A", "FATTACC.MEM", "FATTACC.EMF", "FATTURA ACCOMPAGNATORIA", " Fattura Accompagnatoria"},
    {"N", "NOTACRE.MEM", "NOTACRE.EMF", "NOTA DI CREDITO", " Nota di Credito"},
    {"X", "DAS.MEM", "DAS.EMF", "D A S", " D A S"},
};

using P = LayoutPage;
// Indexed by el::Id, so the rows must stay in the enum's order: the name table, the value names
// and every element lookup rely on it.
constexpr std::array<LayoutElement, el::Count> kElements = {{
    {"DIT", "RAGIONE SOCIALE:", P::Header},
    {"PIV", "PARTITA IVA:", P::Header},
    {"CFI", "CODICE FISCALE:", P::Header},
    {"COD", "CODICE CLIENTE:", P::Header},
    {"DOC", "TIPO DI DOCUMENTO:", P::Header},
    {"DEL", "DATA DOCUMENTO:", P::Header},
    {"NUM", "NUMERO DOCUMENTO:", P::Header},
    {"PGN", "NUMERO DI PAGINA:", P::Header},
    {"PAG", "TIPO PAGAMENTO:", P::Header},
    {"BON", "DATI PAGAMENTO:", P::Header},
    {"ART", "COD.ARTICOLO:", P::Body},
    {"DES", "DESCRIZIONE:", P::Body},
    {"UM", "U.M.:", P::Body},
    {"QTA", "QUANTITA':", P::Body},
    {"QTKG", "(OLI a PZ) QUANTITA' KG.:", P::Body},
    {"QTLT", "(OLI a PZ) QUANTITA' LT.:", P::Body},
    {"PRE", "PREZZO UNITARIO:", P::Body},
    {"IMP", "IMPORTO:", P::Body},
    {"IVA", "CODICE IVA:", P::Body},
    {"CNT", "CONTINUA:", P::Body},
    {"LORD", "TOTALE IMPORTO:", P::VatBox},
    {"SCON", "TOTALE SCONTO:", P::VatBox},
    {"RCOD", "CODICE IVA:", P::VatBox},
    {"RIMP", "IMPONIBILE:", P::VatBox},
    {"RALI", "ALIQUOTA IVA:", P::VatBox},
    {"RIVA", "IMPOSTA:", P::VatBox},
    {"RESE", "ESENZIONI:", P::VatBox},
    {"BASE", "TOTALE IMPORTO NETTO:", P::Totals},
    {"TIMP", "TOTALE IMPONIBILE:", P::Totals},
    {"TIVA", "TOTALE IMPOSTA:", P::Totals},
    {"TESE", "TOTALE ESENTE:", P::Totals},
    {"TDOC", "TOTALE DOCUMENTO:", P::Totals},
    {"TPAG", "TOTALE DA PAGARE:", P::Totals},
    {"CNTR", "TOTALE COLLI:", P::Totals},
    {"DCNT", "TOTALE KG.:", P::Totals},
    {"LDST", "LUOGO DESTINAZIONE:", P::Transport},
    {"CATR", "CAUSALE TRASPORTO:", P::Transport},
    {"ASBN", "ASPETTO DEI BENI:", P::Transport},
    {"PRTO", "PORTO:", P::Transport},
    {"TMEZ", "TRASPORTO A MEZZO:", P::Transport},
    {"MITX", "(X) MITTENTE:", P::Transport},
    {"DESX", "(X) DESTINATARIO:", P::Transport},
    {"VETX", "(X) VETTORE:", P::Transport},
    {"DTRA", "DATA TRASPORTO:", P::Transport},
    {"DVET", "DATI VETTORE:", P::Transport},
    {"NOTE", "NOTE:", P::Transport},
    {"ATB", "Trasportatore/Mezzo:", P::Das},
    {"RFTA", "Riferimento Fattura:", P::Das},
    {"CENE", "CODICE N.C.", P::Das},
    {"PSLT", "QUANTITA' LT 15:", P::Das},
    {"PSNT", "PESO NETTO KG:", P::Das},
    {"MPR", "Impresa-Tel.Firmatario:", P::Das},
    {"FRM", "NOME FIRMATARIO:", P::Das},
    {"LFAT", "FATTO A:", P::Das},
    {"RITE", "", P::None},
    {"DRIT", "", P::None},
    {"ASPE", "", P::None},
}};

// Where each of the 251 values is kept in the layout.
struct ValueSlot {
    // Row and Col keep decimal fractions; every other numeric kind is rounded to a whole number
    // when read.
    enum Kind { Row, Col, Length, Font, Lines, Margin, Face, Height } kind;
    int index;  // the element, the margin (0 left, 1 top, 2 right, 3 bottom) or the slot
};

// One W_ name paired with where its value lives in the layout.
struct NamedSlot {
    QString name;
    ValueSlot slot;
};

// Built on the first call and kept: four names per element (57 × 4 = 228), then W_RIGHE, four
// margins, nine faces and nine heights, 251 in all. Face and Height use indexes 1 to 9, matching
// the slot arrays whose index 0 is unused.
const std::vector<NamedSlot>& namedSlots() {
    static const std::vector<NamedSlot> table = [] {
        std::vector<NamedSlot> out;
        for (int e = 0; e < el::Count; ++e) {
            const QString code = QString::fromLatin1(kElements[std::size_t(e)].code);
            out.push_back({QStringLiteral("W_X") + code, {ValueSlot::Row, e}});
            out.push_back({QStringLiteral("W_Y") + code, {ValueSlot::Col, e}});
            out.push_back({QStringLiteral("W_L") + code, {ValueSlot::Length, e}});
            out.push_back({QStringLiteral("W_F") + code, {ValueSlot::Font, e}});
        }
        out.push_back({QStringLiteral("W_RIGHE"), {ValueSlot::Lines, 0}});
        const char* margins[] = {"W_EMFLFT", "W_EMFTOP", "W_EMFRGT", "W_EMFBOT"};
        for (int m = 0; m < 4; ++m)
            out.push_back({QString::fromLatin1(margins[m]), {ValueSlot::Margin, m}});
        for (int s = 1; s <= kFontSlots; ++s)
            out.push_back({QStringLiteral("W_FF%1").arg(s), {ValueSlot::Face, s}});
        for (int s = 1; s <= kFontSlots; ++s)
            out.push_back({QStringLiteral("W_FD%1").arg(s), {ValueSlot::Height, s}});
        return out;
    }();
    return table;
}

// Margin indexes 0 to 3 are left, top, right and bottom; any other index lands on the bottom
// margin.
int& marginOf(PrintLayout& l, int m) {
    switch (m) {
        case 0:
            return l.W_EMFLFT;
        case 1:
            return l.W_EMFTOP;
        case 2:
            return l.W_EMFRGT;
        default:
            return l.W_EMFBOT;
    }
}

int marginOf(const PrintLayout& l, int m) {
    return marginOf(const_cast<PrintLayout&>(l), m);
}

// Rounds to zero decimals before converting, so a stored 12.4 becomes 12.
int wholeNumber(const rt::Decimal& d) {
    return static_cast<int>(d.round(0).toInt());
}

// The value a layout holds under a slot.
rt::Value valueOf(const PrintLayout& l, const ValueSlot& s) {
    switch (s.kind) {
        case ValueSlot::Row:
            return rt::Value(l.places[std::size_t(s.index)].row);
        case ValueSlot::Col:
            return rt::Value(l.places[std::size_t(s.index)].col);
        case ValueSlot::Length:
            return rt::Value(l.places[std::size_t(s.index)].length);
        case ValueSlot::Font:
            return rt::Value(l.places[std::size_t(s.index)].font);
        case ValueSlot::Lines:
            return rt::Value(l.W_RIGHE);
        case ValueSlot::Margin:
            return rt::Value(marginOf(l, s.index));
        case ValueSlot::Face:
            return rt::Value(l.faces[std::size_t(s.index)]);
        case ValueSlot::Height:
            return rt::Value(l.heights[std::size_t(s.index)]);
    }
    return {};
}

// Takes a value read from a file; one of another type than the slot's is left out.
void takeValue(PrintLayout& l, const ValueSlot& s, const rt::Value& v) {
    // Faces need text and every other slot a number; a value of the wrong type returns here and
    // leaves the layout's value as it was.
    const bool text = s.kind == ValueSlot::Face;
    if (text ? !v.isText() : !v.isNumber()) return;
    LayoutPlace* p =
        s.index >= 0 && s.index < el::Count ? &l.places[std::size_t(s.index)] : nullptr;
    switch (s.kind) {
        case ValueSlot::Row:
            p->row = v.number();
            break;
        case ValueSlot::Col:
            p->col = v.number();
            break;
        case ValueSlot::Length:
            // Only Row and Col keep their fractions; a length stored as 12.4 is held as 12.
            p->length = wholeNumber(v.number());
            break;
        case ValueSlot::Font:
            p->font = wholeNumber(v.number());
            break;
        case ValueSlot::Lines:
            l.W_RIGHE = wholeNumber(v.number());
            break;
        case ValueSlot::Margin:
            marginOf(l, s.index) = wholeNumber(v.number());
            break;
        case ValueSlot::Face:
            l.faces[std::size_t(s.index)] = v.text();
            break;
        case ValueSlot::Height:
            l.heights[std::size_t(s.index)] = wholeNumber(v.number());
            break;
    }
}

// A number read from the file stands for the value held when it rounds to it: a value the
// editor never touched is written back as stored.
bool sameValue(const rt::MemVar& stored, const rt::Value& held, const ValueSlot& s) {
    // Used by saveLayout to decide whether a stored record can stay as it is.
    const rt::Value& v = stored.value();
    if (s.kind == ValueSlot::Face) return v.isText() && v.text() == held.text();
    if (!v.isNumber()) return false;
    // Row and Col compare exactly, since fractions count for them; the other numbers compare after
    // rounding. A stored length of 12.4 against a held 12 counts as the same, so 12.4 is written
    // back.
    if (s.kind == ValueSlot::Row || s.kind == ValueSlot::Col) return v.number() == held.number();
    return wholeNumber(v.number()) == wholeNumber(held.number());
}

// A plain substring test anywhere in the face text.
bool containsMark(const QString& face, const char* mark) {
    return face.contains(QLatin1String(mark));
}

}  // namespace

const LayoutKind* layoutKind(const QString& code) {
    for (const LayoutKind& k : kKinds)
        if (code == QLatin1String(k.code)) return &k;
    return nullptr;
}

const std::array<LayoutElement, el::Count>& layoutElements() {
    return kElements;
}

QString layoutLabel(el::Id e, const QString& kind) {
    // Only the credit note and the DAS relabel BASE; every other element, and BASE on F and A,
    // takes the catalogue's label.
    if (e == el::BASE && (kind == QLatin1String("N") || kind == QLatin1String("X")))
        return QStringLiteral("TOTALE IMPORTO:");
    return QString::fromLatin1(kElements[std::size_t(e)].label);
}

const QStringList& layoutValueNames() {
    // Built once from the name table, so its order is the table's order.
    static const QStringList names = [] {
        QStringList out;
        for (const NamedSlot& s : namedSlots()) out << s.name;
        return out;
    }();
    return names;
}

QString layoutFilePath(const QString& fileName) {
    return config::findFile(QString(), fileName);
}

void loadLayoutOver(PrintLayout& layout, const QString& fileName) {
    // A missing file gives no records and returns before anything changes; a damaged one throws
    // from here, before any value is taken.
    const std::optional<rt::MemVars> file = rt::loadMem(layoutFilePath(fileName));
    if (!file) return;
    for (const NamedSlot& s : namedSlots()) {
        // Names absent from the file leave the layout's current value, so defaults or earlier
        // values survive.
        if (const rt::MemVar* v = file->find(s.name)) takeValue(layout, s.slot, v->value());
    }
    // Every record is kept, including names outside the 251, so saveLayout can write them back
    // unchanged.
    for (const auto& [name, var] : *file) layout.file.put(var);
}

PrintLayout loadLayout(const QString& fileName) {
    PrintLayout layout;
    loadLayoutOver(layout, fileName);
    return layout;
}

// Only rt::Failure is caught; after it the print is stopped with a message naming the file without
// its folder.
bool loadLayoutForPrint(PrintLayout& layout, const QString& fileName) {
    try {
        loadLayoutOver(layout, fileName);
        return true;
    } catch (const rt::Failure&) {
        rt::ui().stop(QStringLiteral("Il file delle coordinate di stampa ") +
                      QFileInfo(layoutFilePath(fileName)).fileName() +
                      QString::fromUtf8(" è danneggiato: la stampa non è stata eseguita.\n"
                                        "Aprire le coordinate di stampa dalla configurazione "
                                        "(pagina \" Documenti \") e salvarle di nuovo."));
        return false;
    }
}

void saveLayout(const QString& fileName, const PrintLayout& layout) {
    // Starts from the records as read, so records outside the 251 and unedited values go back as
    // they stood.
    rt::MemVars vars = layout.file;
    for (const NamedSlot& s : namedSlots()) {
        const rt::Value held = valueOf(layout, s.slot);
        const rt::MemVar* stored = vars.find(s.name);
        // A name missing from the file, or one whose held value differs, is set from the layout.
        if (!stored || !sameValue(*stored, held, s.slot)) vars.set(s.name, held);
    }
    rt::saveMem(layoutFilePath(fileName), vars, kLayoutPrefix);
}

QString FNT_NAME(const QString& face) {
    // The marks are removed wherever they appear and the rest trimmed: "Arial .bold .italic"
    // becomes "Arial  " and then "Arial".
    QString name = rt::alltrim(face);
    for (const char* mark : {".bold", ".italic", ".underline"}) name.remove(QLatin1String(mark));
    return rt::alltrim(name);
}

bool FNT_BOLD(const QString& face) {
    return containsMark(face, ".bold");
}
bool FNT_ITALIC(const QString& face) {
    return containsMark(face, ".italic");
}
bool FNT_UNDER(const QString& face) {
    return containsMark(face, ".underline");
}

int FNT_OBJ(int slot) {
    // Slots 2 to 9 select themselves; 0, 1 and any value above 9 select slot 1.
    return slot >= 2 && slot <= kFontSlots ? slot : 1;
}

SlotFonts makeSlotFonts(const print::TPrinter& printer, const PrintLayout& layout) {
    SlotFonts fonts;
    // Slot 0 is skipped since faces and heights start at index 1; a blank face leaves its slot
    // empty, so slotFont falls back for it.
    for (int s = 1; s <= kFontSlots; ++s) {
        const QString& face = layout.faces[std::size_t(s)];
        if (rt::isBlank(face)) continue;
        // The height is passed as stored; CFG_FNT stores minus the point size, e.g. -10 for a
        // 10-point font.
        fonts[std::size_t(s)] =
            printer.deviceFont(FNT_NAME(face), 0, layout.heights[std::size_t(s)], FNT_BOLD(face),
                               FNT_ITALIC(face), FNT_UNDER(face));
    }
    return fonts;
}

rt::Font slotFont(const print::TPrinter& printer, const SlotFonts& fonts, int slot) {
    // A slot without a font does not borrow slot 1's: only FNT_OBJ's remapping of out-of-range
    // slots reaches slot 1.
    if (const std::optional<rt::Font>& f = fonts[std::size_t(FNT_OBJ(slot))]) return *f;
    // The printer's own font, as a device without a chosen font prints.
    return printer.deviceFont(QStringLiteral("COURIER"), 0, -12);
}

}  // namespace sales
