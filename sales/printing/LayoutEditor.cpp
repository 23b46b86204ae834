/*
 * Builds and runs the editor of one kind's layout: a paged form whose fields are bound straight to
 * the members of a PrintLayout, so typing changes that layout in place. EditorPage adds labels,
 * fields and buttons to one page and keeps a row cursor that each element row advances. CFG_MOD
 * loads the layout, falling back to the defaults when the file is damaged, shows the form, and
 * writes the file only when the save button has set the saved flag, retrying failed writes as the
 * error handler chooses. Each font slot's "..." button runs CFG_FNT on the slot's face and height
 * and refreshes the form so the fields show the choice.
 */
#include "sales/printing/LayoutEditor.h"

#include <QFileInfo>

#include "runtime/Failure.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"

namespace sales {

namespace {

// Columns and rows of the dialog font.
constexpr double kEditorWidth = 98;
// The bottom band below the page folder holds the save and exit buttons and the picture.
constexpr double kEditorHeight = 21;
constexpr double kEditorBand = 2.6;
// Element rows sit 1.2 text rows apart from 0.8: 0.8, 2.0, 3.2 and so on.
constexpr double kRowStep = 1.2;
constexpr double kFirstRow = 0.8;
// The right-aligned labels of the element rows end here.
constexpr int kLabelPixels = 270;
constexpr double kLabelColumn = 1;
// A typed face text holds this many characters.
constexpr int kFaceChars = 35;

// Given to the fields as their pictures; the three starting with "@" are right-aligned by field(),
// while kMargin is left-aligned.
const QString kPlace = QStringLiteral("@E 999.99");
const QString kLength = QStringLiteral("@E 999");
const QString kSlot = QStringLiteral("@E 9");
const QString kMargin = QStringLiteral("9999");

// A label sits 0.45 below its text row so it lines up with the field beside it.
double editorLabelRow(double row) {
    return row + 0.45;
}
// Text rows are scaled to the form's field rows before the offset.
double editorFieldRow(double row) {
    return row * rt::kFormFieldRows + 0.6;
}
// Eight pixels per character plus six: a six-character field is 54 pixels wide.
int editorFieldPixels(int chars) {
    return chars * 8 + 6;
}
double pixelsToColumns(int pixels) {
    return pixels / rt::kFormColumnPixels;
}

// One page of the form, filled top to bottom by its row cursor; a new EditorPage starts again at
// kFirstRow.
class EditorPage {
  public:
    EditorPage(rt::Form& form, int page) : form_(form), page_(page) {}

    // A label on text row `row`: right-aligned in the label box, or starting at col.
    void label(double row, const QString& text) {
        rt::FormLabel l;
        l.page = page_;
        l.text = text;
        // Every element label starts at column 1 in a 270-pixel box, right-aligned so the labels
        // end at the same place.
        l.row = editorLabelRow(row);
        l.col = kLabelColumn;
        l.width = kLabelPixels;
        l.height = rt::SAY_H;
        l.align = rt::Align::Right;
        form_.addLabel(std::move(l));
    }
    // A caption just before col, then the field; the column after the field.
    double field(double row, double col, const QString& caption, const QString& name,
                 rt::Binding value, const QString& picture, int chars) {
        // An empty caption adds no label; otherwise the caption is anchored by its right edge five
        // pixels before col, so it ends just before the field.
        if (!caption.isEmpty()) {
            rt::FormLabel l;
            l.page = page_;
            l.text = caption;
            l.row = editorLabelRow(row);
            l.col = col;
            l.anchorRight = true;
            l.offset = -5;
            l.height = rt::SAY_H;
            l.align = rt::Align::Right;
            form_.addLabel(std::move(l));
        }
        rt::FormField f;
        f.page = page_;
        f.label = name;
        f.row = editorFieldRow(row);
        f.col = col;
        f.width = editorFieldPixels(chars);
        f.height = rt::GET_H;
        f.value = std::move(value);
        f.picture = picture;
        // Pictures starting with "@" right-align, except "@K", used for the face texts, which
        // stays left like "9999".
        f.align = picture.startsWith(QLatin1Char('@')) && picture != QLatin1String("@K")
                      ? rt::Align::Right
                      : rt::Align::Left;
        form_.addField(std::move(f));
        // The next free column: col plus the field's width in columns plus one, e.g. col + 54
        // pixels' worth + 1 for a six-character field.
        return col + pixelsToColumns(editorFieldPixels(chars)) + 1;
    }
    int button(double row, double col, const QString& caption, std::function<void()> action) {
        rt::FormButton b;
        b.page = page_;
        b.caption = caption;
        // The field row is turned back into text rows so the button lines up with the field on the
        // same row.
        b.row = editorFieldRow(row) / rt::kFormFieldRows;
        b.col = col;
        b.width = 24;
        b.height = rt::GET_H;
        b.action = std::move(action);
        return form_.addButton(std::move(b));
    }
    // The next text row.
    double next() {
        // Returns the current row and moves the cursor on, so each call claims a fresh row.
        const double r = row_;
        row_ += kRowStep;
        return r;
    }
    void gap() { row_ += kRowStep; }

  private:
    rt::Form& form_;
    int page_;
    double row_ = kFirstRow;
};

// The caption before an element's first field, the one bound to its row value W_X.
const QString kFieldStart = QStringLiteral("X");

// Row, column, length and slot of one element on their row.
void elementRow(EditorPage& p, el::Id e, const QString& kind, PrintLayout& layout) {
    // Each element takes one row of the cursor.
    const double row = p.next();
    p.label(row, layoutLabel(e, kind));
    const QString code = QString::fromLatin1(layoutElements()[std::size_t(e)].code);
    LayoutPlace& place = layout.at(e);
    // Fields start three columns after the label box; after each field the gap grows by 3, 10 and
    // 5 columns before the next caption.
    double col = pixelsToColumns(kLabelPixels) + kLabelColumn + 3;
    // The bindings refer to the layout's own place, so the layout must outlive the form.
    col = p.field(row, col, kFieldStart, QStringLiteral("W_X") + code, rt::bind(place.row), kPlace,
                  6) +
          3;
    col = p.field(row, col, QStringLiteral("Y"), QStringLiteral("W_Y") + code, rt::bind(place.col),
                  kPlace, 6) +
          10;
    col = p.field(row, col, QStringLiteral("Lunghezza"), QStringLiteral("W_L") + code,
                  rt::bind(place.length), kLength, 3) +
          5;
    p.field(row, col, QStringLiteral("Font"), QStringLiteral("W_F") + code, rt::bind(place.font),
            kSlot, 1);
}

void elementRows(EditorPage& p, std::initializer_list<el::Id> elements, const QString& kind,
                 PrintLayout& layout) {
    for (el::Id e : elements) elementRow(p, e, kind, layout);
}

void marginRows(EditorPage& p, const LayoutKind& kind, PrintLayout& layout) {
    // A blank row separates the margins from the elements above; the two margin rows take one
    // label, on the first.
    p.gap();
    const double first = p.next(), second = p.next();
    p.label(first, QStringLiteral("Layout ") + QString::fromLatin1(kind.background) +
                       QStringLiteral("  -"));
    // Left and right columns of the two margin pairs, 33 columns apart.
    const double left = pixelsToColumns(kLabelPixels) + kLabelColumn + 23;
    const double right = left + 33;
    p.field(first, left, QStringLiteral("MARGINE SINISTRO:"), QStringLiteral("W_EMFLFT"),
            rt::bind(layout.W_EMFLFT), kMargin, 4);
    p.field(first, right, QStringLiteral("MARGINE SUPERIORE:"), QStringLiteral("W_EMFTOP"),
            rt::bind(layout.W_EMFTOP), kMargin, 4);
    p.field(second, left, QStringLiteral("MARGINE DESTRO:"), QStringLiteral("W_EMFRGT"),
            rt::bind(layout.W_EMFRGT), kMargin, 4);
    p.field(second, right, QStringLiteral("MARGINE INFERIORE:"), QStringLiteral("W_EMFBOT"),
            rt::bind(layout.W_EMFBOT), kMargin, 4);
}

// A face text is edited at its 35 characters, or whole when the font button made it longer;
// the text stays as typed.
rt::Binding faceBinding(QString& face) {
    // The binding captures face by reference; "Arial .bold" (11 characters) shows padded with 24
    // spaces, a 40-character face shows whole.
    return {
        [&face] { return rt::Value(rt::padRight(face, std::max<int>(kFaceChars, face.size()))); },
        [&face](const rt::Value& v) { face = v.text(); }};
}

void fontRows(EditorPage& p, rt::Form& form, PrintLayout& layout) {
    for (int s = 1; s <= kFontSlots; ++s) {
        const double row = p.next();
        p.label(row, QStringLiteral("FONT %1  -").arg(s));
        QString& face = layout.faces[std::size_t(s)];
        int& height = layout.heights[std::size_t(s)];
        double col = pixelsToColumns(kLabelPixels) + kLabelColumn + 3;
        col = p.field(row, col, {}, QStringLiteral("W_FF%1").arg(s), faceBinding(face),
                      QStringLiteral("@K"), kFaceChars) +
              12;
        col = p.field(row, col, QStringLiteral("Dimensione:"), QStringLiteral("W_FD%1").arg(s),
                      rt::bind(height), kLength, 3);
        // Captures form, face and height by reference: CFG_FNT changes face and height directly,
        // and refresh makes the fields show them; a cancelled dialog changes nothing.
        p.button(row, col, QStringLiteral("..."), [&form, &face, &height] {
            if (CFG_FNT(face, height)) form.refresh();
        });
    }
}

void editorButtons(rt::Form& form, bool& saved) {
    // Buttons sit in the bottom band, 0.7 rows below where the folder ends.
    const double row = kEditorHeight - kEditorBand + 0.7;
    rt::FormButton save;
    save.caption = QStringLiteral("&SALVA");
    save.isDefault = true;
    save.row = row;
    save.col = 2;
    // saved is set before the form closes, so CFG_MOD sees it once showForm returns.
    save.action = [&form, &saved] {
        saved = true;
        form.close(1);
    };
    form.addButton(std::move(save));
    form.addButton(rt::exitButton(form, row, 12));
    rt::FormImage picture;
    picture.resource = QStringLiteral("NUMCOPIE");
    picture.width = picture.height = 32;
    picture.row = kEditorHeight - kEditorBand + 0.3;
    picture.col = 23;
    form.addImage(picture);
}

// The starting values of the editor: the defaults with the kind's layout file over them.
PrintLayout editorLayout(const LayoutKind& kind) {
    PrintLayout layout;
    try {
        loadLayoutOver(layout, QString::fromLatin1(kind.file));
    } catch (const rt::Failure&) {
        rt::ui().alert(QStringLiteral("Il file delle coordinate di stampa ") +
                       QFileInfo(layoutFilePath(QString::fromLatin1(kind.file))).fileName() +
                       QString::fromUtf8(" è danneggiato: si riparte dai valori predefiniti.\n"
                                         "Salvando, il file viene sostituito."));
        // Starting over from a fresh PrintLayout also empties its file records, so a later save
        // writes only the 251 values.
        layout = PrintLayout();
    }
    return layout;
}

}  // namespace

// The form refers to layout and saved, which must stay alive while the form is shown.
std::unique_ptr<rt::Form> layoutEditorForm(const LayoutKind& kind, PrintLayout& layout,
                                           bool& saved) {
    const QString code = QString::fromLatin1(kind.code);
    auto form = std::make_unique<rt::Form>();
    rt::Form& f = *form;
    f.title = QStringLiteral("Coordinate di Stampa ") + QString::fromLatin1(kind.editorSuffix);
    f.icon = QStringLiteral("CFG_ICO");
    f.width = kEditorWidth;
    f.height = kEditorHeight;
    // The DAS kind gets an extra page, so the Fonts page is the sixth on F, A and N and the
    // seventh on X.
    const bool das = code == QLatin1String("X");
    f.pages = {QStringLiteral(" Intestazione "), QStringLiteral(" Corpo "),
               QStringLiteral(" Riquadro IVA "), QStringLiteral(" Totali "),
               QStringLiteral(" dati DDT ")};
    if (das) f.pages << QStringLiteral(" dati DAS ");
    f.pages << QStringLiteral(" Fonts ");
    f.folder = {0.2, 0.5, kEditorHeight - kEditorBand, kEditorWidth - 0.5};

    // Pages are numbered in creation order, which must match the order of f.pages.
    int page = 0;
    {
        EditorPage p(f, page++);
        using namespace el;
        elementRows(p, {DIT, PIV, CFI, COD, DOC, DEL, NUM, PGN, PAG, BON}, code, layout);
    }
    {
        EditorPage p(f, page++);
        using namespace el;
        elementRows(p, {ART, DES, UM, QTA, QTKG, QTLT, PRE, IMP, IVA}, code, layout);
        // The body lines per page sit between IVA and CNT on the body page.
        const double row = p.next();
        p.label(row, QStringLiteral("NUMERO DI RIGHE:"));
        p.field(row, pixelsToColumns(kLabelPixels) + kLabelColumn + 3, {},
                QStringLiteral("W_RIGHE"), rt::bind(layout.W_RIGHE), kLength, 3);
        elementRow(p, CNT, code, layout);
    }
    {
        EditorPage p(f, page++);
        using namespace el;
        // The gross total and the discount belong to the invoices' forms.
        if (code == QLatin1String("F") || code == QLatin1String("A"))
            elementRows(p, {LORD, SCON}, code, layout);
        elementRows(p, {RCOD, RIMP, RALI, RIVA, RESE}, code, layout);
        // The background's margins go on the VAT box page, under its elements.
        marginRows(p, kind, layout);
    }
    {
        EditorPage p(f, page++);
        using namespace el;
        elementRows(p, {BASE, TIMP, TIVA, TESE, TDOC, TPAG, CNTR, DCNT}, code, layout);
    }
    {
        EditorPage p(f, page++);
        using namespace el;
        elementRows(p, {LDST, CATR, ASBN, PRTO, TMEZ, MITX, DESX, VETX, DTRA, DVET, NOTE}, code,
                    layout);
    }
    if (das) {
        EditorPage p(f, page++);
        using namespace el;
        elementRows(p, {ATB, RFTA, CENE, PSLT, PSNT, MPR, FRM, LFAT}, code, layout);
    }
    {
        EditorPage p(f, page++);
        fontRows(p, f, layout);
    }
    editorButtons(f, saved);
    return form;
}

bool CFG_FNT(QString& face, int& height) {
    // The dialog opens on the face without its marks and on the stored height.
    const std::optional<rt::FontChoice> c = rt::ui().chooseFont(FNT_NAME(face), height);
    // A cancelled dialog or one that returns no face name leaves face and height unchanged.
    if (!c || c->face.isEmpty()) return false;
    QString text = c->face;
    // Weight 700 adds " .bold" and 600 does not: "Arial" at weight 700 and italic becomes "Arial
    // .bold .italic".
    if (c->weight > 600) text += QStringLiteral(" .bold");
    if (c->italic) text += QStringLiteral(" .italic");
    if (c->underline) text += QStringLiteral(" .underline");
    face = text;
    // A character height, as the font dialog reports it.
    height = -c->pointSize;
    return true;
}

bool CFG_MOD(const QString& kind) {
    // Trimmed and upper-cased, so " f " opens the immediate invoice; an unknown kind shows nothing
    // and returns true.
    const LayoutKind* k = layoutKind(rt::alltrim(kind).toUpper());
    if (!k) return true;
    PrintLayout layout = editorLayout(*k);
    bool saved = false;
    std::unique_ptr<rt::Form> form = layoutEditorForm(*k, layout, saved);
    rt::showForm(*form);
    // Closing without "&SALVA" writes nothing, whatever was typed.
    if (!saved) return true;
    // Retries the write for as long as the handler answers Retry; any other answer gives up with
    // true.
    for (;;) {
        try {
            saveLayout(QString::fromLatin1(k->file), layout);
            return true;
        } catch (const rt::Failure& failure) {
            rt::ErrorInfo info = failure.info();
            // The handler is allowed to offer both retry and default; only Retry loops.
            info.canRetry = true;
            info.canDefault = true;
            if (rt::handleFailure(info) != rt::FailureChoice::Retry) return true;
        }
    }
}

void registerLayoutEditor() {
    rt::registerFunction(QStringLiteral("CFG_MOD"), [](const rt::Args& a) {
        // A call without arguments passes an empty kind, which finds no kind and returns true.
        return rt::Value(CFG_MOD(a.empty() ? QString() : a[0].text()));
    });
}

}  // namespace sales
