/*
 * Builds the voucher screens: the browse list, the pick list of one customer's vouchers, and the
 * three-page record dialog. BUO_GET fills a shared VoucherBuffer, either blank or loaded from the
 * current row. The page builders bind every form field straight to that buffer, so edits and
 * lookups change it in place. On save the frame writes the buffer back through BUO_REPL, which
 * recomputes the available litres from the row.
 */
#include "sales/vouchers/VoucherScreens.h"
#include "lists/Browse.h"
#include "lists/Brw.h"
#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "parties/Customers.h"
#include "parties/Items.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace sales {

namespace {

// Picture of every litre field: up to six integer digits with a thousands separator, and two
// decimals.
const QString kVoucherLitres = QStringLiteral("@E 999,999.99");
// Label width shared by the labels of the data page and the customer page.
constexpr int kVoucherLabelWidth = 150;

// Copies a text of the customer into the buffer at its field's width.
template <class B>
void fitText(const lists::TableModule<B>& m, QString& to, const QString& from, const char* field) {
    // Trims the source, then pads it to the voucher table's width of that field. For example, "
    // ROSSI " going into DESCLI (width 50) becomes "ROSSI" followed by 45 spaces.
    to = rt::padRight(rt::alltrim(from), m.length(field));
}

// Copies the voucher's customer fields into a customer buffer so that CLI_DATI can format the
// address lines. Line k of the result lands in NCL[k+1], which leaves NCL[0] untouched; the data
// page shows NCL[1] to NCL[5].
void voucherAddressLines(VoucherBuffer& b) {
    parties::CustomerBuffer c;
    c.ACODCLI = b.ACODCLI;
    c.ADESCLI = b.ADESCLI;
    c.ADESAGG = b.ADESAGG;
    c.AVIA = b.AVIA;
    c.ACITTA = b.ACITTA;
    c.APROV = b.APROV;
    c.ACAP = b.ACAP;
    c.APIVA = b.APIVA;
    c.ACODFISC = b.ACODFISC;
    c.ATELEFONO = b.ATELEFONO;
    const parties::AddressLines lines = parties::CLI_DATI(c);
    for (std::size_t i = 0; i < lines.size(); ++i) b.NCL[i + 1] = lines[i];
}

// Takes a customer picked by the lookup. The numeric code is copied as is, and each text is fitted
// to its voucher field width. The address lines are then rebuilt so the data page shows the new
// customer.
void takeVoucherCustomer(VoucherBuffer& b, const parties::CustomerBlock& c) {
    const auto& m = voucherModule();
    b.ACODCLI = c.ACODCLI;
    fitText(m, b.ACODITTA, c.ACODITTA, "CODITTA");
    fitText(m, b.ADESCLI, c.ADESCLI, "DESCLI");
    fitText(m, b.ADESAGG, c.ADESAGG, "DESAGG");
    fitText(m, b.AVIA, c.AVIA, "VIA");
    fitText(m, b.ACITTA, c.ACITTA, "CITTA");
    fitText(m, b.APROV, c.APROV, "PROV");
    fitText(m, b.ACAP, c.ACAP, "CAP");
    fitText(m, b.APIVA, c.APIVA, "PIVA");
    fitText(m, b.ACODFISC, c.ACODFISC, "CODFISC");
    fitText(m, b.ATELEFONO, c.ATELEFONO, "TELEFONO");
    fitText(m, b.AFAX, c.AFAX, "FAX");
    fitText(m, b.ACELL, c.ACELL, "CELL");
    fitText(m, b.AEMAIL, c.AEMAIL, "EMAIL");
    fitText(m, b.AWEB, c.AWEB, "WEB");
    voucherAddressLines(b);
}

// A read-only field showing a value.
int showField(rt::Form& form, rt::FormParent p, double row, double col, int px, rt::Binding v,
              const QString& picture = {}, bool right = false) {
    rt::FormField f;
    f.page = p.page;
    f.label = QStringLiteral("show");
    f.row = lists::sayGetFieldRow(row);
    f.col = col;
    f.width = px;
    f.height = rt::GET_H;
    f.value = std::move(v);
    f.picture = picture;
    f.readOnly = true;
    // Both readOnly and a when that always yields false keep this value from being edited.
    f.when = [] { return false; };
    if (right) f.align = rt::Align::Right;
    // The returned index lets the caller adjust the field afterwards; dataPage uses it to drop the
    // border of the address lines.
    return form.addField(std::move(f));
}

// A framed box with a title on the parent's page. Coordinates use the same row and column units as
// the fields inside it.
void addGroup(rt::Form& form, rt::FormParent p, const QString& title, double top, double left,
              double bottom, double right) {
    rt::FormGroup g;
    g.page = p.page;
    g.title = title;
    g.top = top;
    g.left = left;
    g.bottom = bottom;
    g.right = right;
    form.addGroup(g);
}

// The fields of one slot in its group: product with its lookup, assigned litres that set the
// available ones; description, delivered and available shown.
void slotFields(lists::DialogFrame& frame, VoucherBuffer& b, std::size_t i, double top,
                const QString& title, bool optional, const std::function<bool()>& editable) {
    rt::FormParent p = frame.parent(0);
    rt::Form& form = frame.form();
    // A reference into the buffer, which the lookup and recompute lambdas below capture. The
    // buffer must therefore outlive the form.
    VoucherSlot& s = b.slot[i];
    addGroup(form, p, title, top, 1, top + 5.2, 100);
    // Valid check: an optional slot with an empty code is accepted. Otherwise the item lookup must
    // succeed, and its code and description replace the slot's. The code is re-padded to the 15
    // characters of CODARTn. Returning false keeps the field from being accepted.
    lists::SAYGET(top + 1, QStringLiteral("ARTICOLO"), kVoucherLabelWidth, rt::bind(s.ACODART), 150,
                  p, QStringLiteral("@K!"), editable, [&s, &form, optional] {
                      QString code = rt::alltrim(s.ACODART);
                      if (optional && code.isEmpty()) return true;
                      if (!parties::ART_SEL(&code, &s.ADESART, optional)) return false;
                      s.ACODART = rt::padRight(code, 15);
                      form.refresh();
                      return true;
                  });
    // Input length matches the 15-character CODARTn column.
    form.fields.back().length = 15;
    showField(form, p, top + 1, 42, 420, rt::bind(s.ADESART));
    // Accepting the assigned litres recomputes the available ones. For example, 1,000.00 assigned
    // with 250.00 delivered shows 750.00.
    lists::SAYGET(top + 2.2, QStringLiteral("LT Assegnati"), kVoucherLabelWidth, rt::bind(s.ACARLT),
                  120, p, kVoucherLitres, editable, [&s, &form] {
                      s.AESILT = s.ACARLT - s.ASCALT;
                      form.refresh();
                      return true;
                  });
    // Delivered and available litres are only shown; their when always yields false.
    lists::SAYGET(top + 3.4, QStringLiteral("CONSEGNATI LT"), kVoucherLabelWidth,
                  rt::bind(s.ASCALT), 120, p, kVoucherLitres, [] { return false; });
    lists::SAYGET(top + 3.4, QStringLiteral("DISPONIBILITA' LT"), 190, rt::bind(s.AESILT), 120, p,
                  kVoucherLitres, [] { return false; });
    // The available field and its label move 30 to the right, so they sit beside the delivered
    // field on the same row.
    form.fields.back().col += 30;
    form.labels.back().col += 30;
}

void dataPage(lists::DialogFrame& frame, VoucherBuffer& b, lists::RecordMode mode) {
    rt::FormParent p = frame.parent(0);
    rt::Form& form = frame.form();
    // Every editable field on this page depends only on the dialog mode.
    auto editable = [mode] { return lists::edits(mode); };
    // The company code is looked up trimmed. A found customer replaces all customer fields. The
    // check always answers true, so an unknown code does not block the dialog; it just leaves the
    // customer as it was.
    lists::SAYGET(1, QStringLiteral("CODICE DITTA"), kVoucherLabelWidth, rt::bind(b.ACODITTA), 130,
                  p, QStringLiteral("@K!"), editable, [&b, &form] {
                      parties::CustomerBlock c;
                      if (parties::CLI_SEL(rt::alltrim(b.ACODITTA), c)) takeVoucherCustomer(b, c);
                      form.refresh();
                      return true;
                  });
    // Input length comes from the table's CODITTA width, so a typed code always fits the column.
    form.fields.back().length = voucherModule().length("CODITTA");
    lists::SAYGET(2.2, QStringLiteral("PROTOCOLLO"), kVoucherLabelWidth, rt::bind(b.ACODPROT), 130,
                  p, {}, editable);
    form.fields.back().length = voucherModule().length("CODPROT");
    lists::SAYGET(3.4, QStringLiteral("DATA EMISSIONE"), kVoucherLabelWidth, rt::bind(b.ADATABUO),
                  110, p, {}, editable);
    // Rows 0.4 to 4.4 beside the heading fields show the five formatted address lines, borderless,
    // as plain text.
    for (int i = 1; i <= 5; ++i) {
        const int n =
            showField(form, p, i - 0.6, 48, 420, rt::bind(b.NCL[static_cast<std::size_t>(i)]));
        form.fields[static_cast<std::size_t>(n)].border = false;
    }
    // Gas oil requires a product and petrol may stay empty. The buffer's third slot gets no fields
    // on this page.
    slotFields(frame, b, 0, 5.6, QStringLiteral("Gasolio Agricolo"), false, editable);
    slotFields(frame, b, 1, 11.2, QStringLiteral("Benzina Agricola"), true, editable);
}

// Shows the voucher's copy of the customer data. Every line uses a when that is always false, so
// this page displays the data the code lookup on the first page brought in.
void customerPage(lists::DialogFrame& frame, VoucherBuffer& b) {
    rt::FormParent p = frame.parent(1);
    rt::Form& form = frame.form();
    auto never = [] { return false; };
    struct Line {
        const char* label;
        QString* value;
    };
    // The entry with an empty label is the second description line, shown under the company name.
    const Line lines[] = {{"RAGIONE SOCIALE", &b.ADESCLI},
                          {"", &b.ADESAGG},
                          {"INDIRIZZO", &b.AVIA},
                          {"PARTITA IVA", &b.APIVA},
                          {"CODICE FISCALE", &b.ACODFISC},
                          {"TELEFONO", &b.ATELEFONO},
                          {"FAX", &b.AFAX},
                          {"CELLULARE", &b.ACELL},
                          {"E-MAIL", &b.AEMAIL},
                          {"SITO WEB", &b.AWEB},
                          {"CODICE DITTA", &b.ACODITTA}};
    double row = 0.5;
    for (const Line& l : lines) {
        lists::SAYGET(row, QString::fromUtf8(l.label), kVoucherLabelWidth, rt::bind(*l.value), 420,
                      p, {}, never);
        row += 1.1;
        // City, province and postal code follow the address on a row of their own, which pushes
        // every later line down by 1.1.
        if (l.value == &b.AVIA) {
            lists::GETCIT(row, rt::bind(b.ACITTA), rt::bind(b.APROV), rt::bind(b.ACAP),
                          kVoucherLabelWidth, p, never);
            row += 1.1;
        }
    }
    lists::SAYGET(row, QStringLiteral("CODICE"), kVoucherLabelWidth, rt::bind(b.ACODCLI), 80, p,
                  QStringLiteral("@E 999999"), never);
    row += 1.4;
    // The picture is the runtime's code picture when one is set, otherwise six digits.
    lists::SAYGET(row, QStringLiteral("PRELIEVO N."), kVoucherLabelWidth, rt::bind(b.APRELIEVO), 80,
                  p, rt::PC_COD.isEmpty() ? QStringLiteral("999999") : rt::PC_COD);
    (void)form;
}

// A single memo filling a framed box; it can be changed only when the mode edits.
void notesPage(lists::DialogFrame& frame, VoucherBuffer& b, lists::RecordMode mode) {
    rt::FormParent p = frame.parent(2);
    addGroup(frame.form(), p, QStringLiteral("ANNOTAZIONI"), 0.3, 1, 17.5, 100);
    rt::FormField memo;
    memo.kind = rt::FormField::Kind::Memo;
    memo.page = p.page;
    memo.label = QStringLiteral("ANNOTAZIONI");
    memo.row = 1.5;
    memo.col = 2;
    memo.width = 760;
    memo.height = 250;
    memo.value = rt::bind(b.ANOTE);
    memo.when = [mode] { return lists::edits(mode); };
    frame.form().addField(std::move(memo));
}

}  // namespace

// After the module's copy, which leaves SCALTn as stored, each of the three slots gets ESILTn =
// CARLTn − SCALTn from the row. For example, assigned 1,000 with 300 delivered stored gives 700,
// whatever the buffer showed as available.
void BUO_REPL(rt::WorkArea& row, const VoucherBuffer& b, bool appended) {
    voucherModule().repl(row, b, appended);
    // Available litres from the delivered ones as stored: the withdrawals keep those.
    for (int i = 1; i <= 3; ++i) {
        const QString n = QString::number(i);
        row.put(QStringLiteral("ESILT") + n,
                rt::Value(row.get(QStringLiteral("CARLT") + n).number() -
                          row.get(QStringLiteral("SCALT") + n).number()));
    }
}

void BUO_BRW() {
    // Every voucher, showing only the first two slots' product and available litres.
    const lists::Columns columns = {
        {QStringLiteral("Data Buono"), QStringLiteral("DATABUO"), 10, false, 1, {}},
        {QStringLiteral("Protocollo"), QStringLiteral("CODPROT"), 9, false, 4, {}},
        {QStringLiteral("Cod.Ditta"), QStringLiteral("CODITTA"), 10, false, 12, {}},
        {QStringLiteral("Nominativo"), QStringLiteral("DESCLI"), 32, false, 3, {}},
        {QStringLiteral("Prodotto"), QStringLiteral("CODART1"), 7, false, 5, {}},
        {QStringLiteral("Disp.LT"), QStringLiteral("ESILT1"), 9, true, 7, rt::PC_QTA},
        {QStringLiteral("Prodotto"), QStringLiteral("CODART2"), 7, false, 6, {}},
        {QStringLiteral("Disp.LT"), QStringLiteral("ESILT2"), 9, true, 8, rt::PC_QTA},
        {QStringLiteral("Indirizzo"), QStringLiteral("VIA"), 27, false, 13, {}},
        {QString::fromUtf8("Città"), QStringLiteral("CITTA"), 30, false, 14, {}},
    };
    lists::XBRW_DB(kVoucherTable, columns, QStringLiteral("BUO"),
                   QStringLiteral("Assegnazione Buoni Cliente/i"), QStringLiteral("C12/C3"));
}

bool BUO_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    // The dialog works on the work area named by the context's alias; with no such area nothing
    // opens.
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    // Shared so that the write callback below can hold the buffer for as long as the frame keeps
    // that callback.
    auto b = std::make_shared<VoucherBuffer>(voucherModule().blank());
    if (request.mode == lists::RecordMode::New) {
        // A new voucher starts its PRELIEVO at 1; everything else stays as in the blank buffer.
        b->APRELIEVO = 1;
    } else {
        // An existing record needs a current row; at end of file the dialog does not open and
        // false is returned.
        if (area->eof()) return false;
        voucherModule().load(*b, *area);
        voucherAddressLines(*b);
    }
    // The pages use the mode as OPE_LIVE returns it, not the requested one.
    const lists::RecordMode mode = shell::OPE_LIVE(request.mode);
    lists::DialogFrame frame =
        lists::DIALOG(104, 22, request.title, context->icon, QStringLiteral("BUO"),
                      {QStringLiteral(" Dati Buono Cliente "),
                       QStringLiteral(" Anagrafica Cliente "), QStringLiteral(" Annotazioni ")},
                      mode, context);
    // Saving goes through BUO_REPL, so the available litres are always recomputed from the row's
    // delivered litres.
    frame.writeWith([b](rt::WorkArea& row, bool appended) { BUO_REPL(row, *b, appended); });
    dataPage(frame, *b, mode);
    customerPage(frame, *b);
    notesPage(frame, *b, mode);
    rt::showForm(frame.form());
    return true;
}

// Only vouchers whose CODCLI equals the customer are offered. A missing table or end of file after
// the pick means nothing was chosen. The protocol is returned right-trimmed, and PRELIEVO is
// returned as the seed.
std::optional<VoucherChoice> BUO_SEL(int customer) {
    const lists::Columns columns = {
        {QStringLiteral("Data Buono"), QStringLiteral("DATABUO"), 10, false, 1, {}},
        {QStringLiteral("Protocollo"), QStringLiteral("CODPROT"), 8, false, 4, {}},
        {QStringLiteral("Nominativo"), QStringLiteral("DESCLI"), 24, false, 3, {}},
        {QStringLiteral("Prodotto"), QStringLiteral("CODART1"), 17, false, 5, {}},
        {QStringLiteral("Disp.LT"), QStringLiteral("ESILT1"), 9, true, 7, rt::PC_QTA},
        {QStringLiteral("Prodotto"), QStringLiteral("CODART2"), 17, false, 6, {}},
        {QStringLiteral("Disp.LT"), QStringLiteral("ESILT2"), 9, true, 8, rt::PC_QTA},
    };
    lists::RowFilter filter;
    lists::FieldTest t;
    t.field = QStringLiteral("CODCLI");
    t.kind = lists::FieldTest::Kind::NumberEquals;
    t.number = rt::Decimal::fromInt(customer);
    filter.tests.push_back(t);
    data::Table chosen =
        lists::XBRW_SEL(rt::Value(QString()), kVoucherTable, columns, QStringLiteral("BUO"),
                        QStringLiteral("Buoni Cliente/i"), QStringLiteral("C4/C3"), {}, filter);
    if (!chosen || chosen->eof()) return std::nullopt;
    return VoucherChoice{
        rt::rtrim(chosen->get(QStringLiteral("CODPROT")).text()),
        static_cast<int>(chosen->get(QStringLiteral("PRELIEVO")).number().toInt())};
}

}  // namespace sales
