/*
 * Fills and lays out the parts that dialogs composing an invoice share. The free functions copy a
 * picked customer into the buffer, trimming each text and padding it to its table length. They
 * also rebuild the address lines NCL and load the settings' transport and DAS defaults for a new
 * invoice. InvoiceFormBuilder's methods add controls bound straight to the buffer b_: the kind
 * combo, the payment field, the destination lines, the transport fields with their pickers and
 * means check, and the DAS page. The carrier lines are editable only while AMEZZO is "V". The
 * pickers refresh the form and put focus back on the first field they filled.
 */
#include "sales/invoices/InvoiceForm.h"

#include "config/Settings.h"
#include "lists/Specs.h"
#include "parties/Customers.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "tables/Transport.h"

namespace sales {

namespace {

// Builds a customer record from the invoice's own copy for CLI_DATI. Only the code, name, address,
// tax codes and telephone are copied; fax, mobile, destination and payment are left at their
// defaults.
parties::CustomerBuffer invoiceCustomer(const InvoiceBuffer& b) {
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
    return c;
}

}  // namespace

void invoiceAddressLines(InvoiceBuffer& b) {
    const parties::AddressLines lines = parties::CLI_DATI(invoiceCustomer(b));
    // CLI_DATI's lines go into NCL from index 1 on, so lines[0] lands in NCL[1]; NCL[0] keeps what
    // it had.
    for (std::size_t i = 0; i < lines.size(); ++i) b.NCL[i + 1] = lines[i];
}

// The chosen customer's fields into the invoice.
void takeInvoiceCustomer(InvoiceBuffer& b, const parties::CustomerBlock& c) {
    const lists::TableModule<InvoiceBuffer>& m = invoiceModule();
    // Trims, then pads to the invoice table's length for the field. For example, " ROSSI " into a
    // 40-character DESCLI becomes "ROSSI" followed by spaces up to 40.
    auto fit = [&m](QString& to, const QString& from, const char* field) {
        to = rt::padRight(rt::alltrim(from), m.length(field));
    };
    b.ACODCLI = c.ACODCLI;
    fit(b.ADESCLI, c.ADESCLI, "DESCLI");
    fit(b.ADESAGG, c.ADESAGG, "DESAGG");
    fit(b.AVIA, c.AVIA, "VIA");
    fit(b.ACITTA, c.ACITTA, "CITTA");
    fit(b.APROV, c.APROV, "PROV");
    fit(b.ACAP, c.ACAP, "CAP");
    fit(b.APIVA, c.APIVA, "PIVA");
    fit(b.ACODFISC, c.ACODFISC, "CODFISC");
    fit(b.ATELEFONO, c.ATELEFONO, "TELEFONO");
    fit(b.AFAX, c.AFAX, "FAX");
    fit(b.ACELL, c.ACELL, "CELL");
    fit(b.ADES1, c.ADES1, "DES1");
    fit(b.ADES2, c.ADES2, "DES2");
    fit(b.ADES3, c.ADES3, "DES3");
    fit(b.ADESPAG, c.ADESPAG, "DESPAG");
    b.ACODPAG = c.ACODPAG;
    // The payment code is also kept as text through the "99999" picture, which is the form the
    // payment field edits and pickPayment searches.
    b.ASRCPAG = rt::transform(rt::Value(c.ACODPAG), QStringLiteral("99999"));
    b.ACODITTA = c.ACODITTA;
    // Runs last so NCL is built from the customer fields just copied.
    invoiceAddressLines(b);
}

// Reads the settings anew on each call rather than taking a dialog's copy. Each C_ setting is
// trimmed and padded to its field's length. FAT_GET calls this for a new invoice after the
// customer is taken, so these values override what the customer copy put in DES, NOTE and
// transport fields of the same name.
void invoiceSettingsDefaults(InvoiceBuffer& b) {
    const config::Settings s = config::Settings::read();
    const lists::TableModule<InvoiceBuffer>& m = invoiceModule();
    auto take = [&](QString& to, const char* setting, const char* field) {
        to = rt::padRight(rt::alltrim(s.text(QString::fromLatin1(setting))), m.length(field));
    };
    take(b.ADASATB1, "C_DASATB1", "DASATB1");
    take(b.ADASATB2, "C_DASATB2", "DASATB2");
    take(b.AIMPRE1, "C_IMPRE1", "IMPRE1");
    take(b.AIMPRE2, "C_IMPRE2", "IMPRE2");
    take(b.AIMPRE3, "C_IMPRE3", "IMPRE3");
    take(b.AFIRMA, "C_FIRMA", "FIRMA");
    take(b.ACAUTRA, "C_CAUTRA", "CAUTRA");
    take(b.AASPBENI, "C_ASPBENI", "ASPBENI");
    take(b.APORTO, "C_PORTO", "PORTO");
    take(b.AMEZZO, "C_MEZZO", "MEZZO");
    take(b.ADESVET1, "C_DESVET1", "DESVET1");
    take(b.ADESVET2, "C_DESVET2", "DESVET2");
    take(b.ANOTE1, "C_NOTE1", "NOTE1");
    take(b.ANOTE2, "C_NOTE2", "NOTE2");
}

QString invoiceKindLabel(const QString& kind) {
    // Any kind that does not trim to kImmediateInvoice, a blank one included, gets the
    // accompanying label.
    return rt::alltrim(kind) == kImmediateInvoice ? kImmediateLabel : kAccompanyingLabel;
}

void InvoiceFormBuilder::kindCombo(rt::FormParent p, double row, double col) {
    InvoiceBuffer& b = b_;
    rt::FormField kind;
    kind.kind = rt::FormField::Kind::Combo;
    kind.page = p.page;
    kind.label = QStringLiteral("TIPO FATTURA");
    kind.row = lists::sayGetFieldRow(row);
    kind.col = col;
    kind.width = 300;
    kind.height = rt::GET_H;
    kind.items = QStringList{kAccompanyingLabel, kImmediateLabel};
    kind.font = fieldFont();
    kind.value = {[&b] { return rt::Value(b.ADESTIPO); },
                  [&b](const rt::Value& v) {
                      // The combo may report a number or the item's text. A number 2, or the
                      // immediate label, picks the immediate kind, and anything else the
                      // accompanying one. ADESTIPO is then rebuilt from ATIPOFAT so the two never
                      // disagree.
                      const bool immediate =
                          v.isNumber() ? v.number().toInt() == 2 : v.text() == kImmediateLabel;
                      b.ATIPOFAT = immediate ? kImmediateInvoice : kAccompanyingInvoice;
                      b.ADESTIPO = invoiceKindLabel(b.ATIPOFAT);
                  }};
    form().addField(std::move(kind));
}

void InvoiceFormBuilder::paymentField(rt::FormParent p, double row, double labelCol,
                                      double fieldCol) {
    label(p, QStringLiteral("Modalità di Pagamento"), row, labelCol);
    field(p, QStringLiteral("Modalità di Pagamento"), row, fieldCol, 56, rt::bind(b_.ASRCPAG),
          QStringLiteral("@!"), whenEditable(),
          [this] { return pickPayment(b_.ASRCPAG, b_.ADESPAG, b_.ACODPAG); });
    // Five characters, matching the five-digit "99999" picture that takeInvoiceCustomer builds
    // ASRCPAG with.
    form().fields.back().length = 5;
    // The description is never editable; only pickPayment fills it, together with the code fields.
    field(p, QStringLiteral("ADESPAG"), row, fieldCol + 8, 420, rt::bind(b_.ADESPAG), {}, never());
}

void InvoiceFormBuilder::destinationLines(rt::FormParent p, double row) {
    InvoiceBuffer& b = b_;
    label(p, QStringLiteral("Luogo di Destinazione"), row, 2);
    field(p, QStringLiteral("Luogo di Destinazione"), row + 1, 2, 420, rt::bind(b.ADES1), {},
          whenEditable(), {}, "DES1");
    field(p, QStringLiteral("ADES2"), row + 2, 2, 420, rt::bind(b.ADES2), {}, whenEditable(), {},
          "DES2");
    field(p, QStringLiteral("ADES3"), row + 3, 2, 420, rt::bind(b.ADES3), {}, whenEditable(), {},
          "DES3");
}

void InvoiceFormBuilder::transportField(rt::FormParent p, const QString& text, double row,
                                        QString& value, const char* prefix, const char* dbField) {
    label(p, text, row, 2);
    const QString pre = QString::fromLatin1(prefix);
    // value is captured by reference, so it must be a field of b_ that lives as long as the form.
    // The field's check and the "..." button both go through transportSel with the table's prefix.
    const int i = field(
        p, text, row, 24, 260, rt::bind(value), QStringLiteral("@K"), whenEditable(),
        [&value, pre] { return tables::transportSel(pre, value); }, dbField);
    button(
        p, QStringLiteral("..."), lists::SAY_R(row), 58,
        [this, &value, pre, i] {
            // The button passes true. Only when transportSel returns true is the form refreshed
            // and focus put back on field i.
            if (tables::transportSel(pre, value, true)) {
                form().refresh();
                form().focusField(i);
            }
        },
        whenEditable(), 24);
}

bool InvoiceFormBuilder::byCarrier() const {
    // Exact match after trimming, so only "V" counts; the means field's "@!" picture turns a typed
    // "v" into "V".
    return rt::alltrim(b_.AMEZZO) == QLatin1String("V");
}

void InvoiceFormBuilder::transportFields(rt::FormParent p, double row) {
    InvoiceBuffer& b = b_;
    transportField(p, QStringLiteral("Causale Trasporto"), row, b.ACAUTRA, "CTR", "CAUTRA");
    transportField(p, QStringLiteral("Aspetto dei beni"), row + 1.2, b.AASPBENI, "ABN", "ASPBENI");
    transportField(p, QStringLiteral("Porto"), row + 2.4, b.APORTO, "PRT", "PORTO");
    label(p, QStringLiteral("Data Trasporto"), row + 3.6, 2);
    field(p, QStringLiteral("Data Trasporto"), row + 3.6, 24, 110, rt::bind(b.ARITDEL), {},
          whenEditable());
    label(p, QStringLiteral("Trasporto a mezzo: Mittente / Destinatario / Vettore ( M / D / V )"),
          row + 5, 2);
    field(
        p, QStringLiteral("Trasporto a mezzo"), row + 5, 72, 20, rt::bind(b.AMEZZO),
        QStringLiteral("@!"), whenEditable(), [this] { return checkMeans(); }, "MEZZO");
    auto carrier = [this] { return byCarrier(); };
    // The carrier lines need both a carrier and an editable form, while the Vettore button below
    // is conditioned on carrier alone.
    auto carrierEditable = [this] { return byCarrier() && editable(); };
    label(p, QStringLiteral("Dati Vettore"), row + 6.5, 2);
    const int line1 = field(p, QStringLiteral("Dati Vettore"), row + 6.5, 24, 420,
                            rt::bind(b.ADESVET1), {}, carrierEditable, {}, "DESVET1");
    field(p, QStringLiteral("ADESVET2"), row + 7.5, 24, 420, rt::bind(b.ADESVET2), {},
          carrierEditable, {}, "DESVET2");
    button(
        p, QStringLiteral("Vettore"), lists::SAY_R(row + 6.5), 80,
        [this, line1] {
            InvoiceBuffer& b = b_;
            // The picker edits the code as text, while the buffer keeps it as an int. It goes out
            // through the "99999" picture and comes back through lists::val. A cancelled pick
            // returns before ACODVET is touched.
            carrierCode_ = rt::transform(rt::Value(b.ACODVET), QStringLiteral("99999"));
            if (!tables::VET_SEL(&carrierCode_, &b.ADESVET1, &b.ADESVET2)) return;
            b.ACODVET = static_cast<int>(lists::val(carrierCode_));
            form().refresh();
            form().focusField(line1);
        },
        carrier, 70);
}

bool InvoiceFormBuilder::checkMeans() {
    const QString m = rt::alltrim(b_.AMEZZO);
    // A blank means is refused like any other letter. After a valid means the refresh lets the
    // carrier controls follow it.
    if (m == QLatin1String("M") || m == QLatin1String("D") || m == QLatin1String("V")) {
        form().refresh();
        return true;
    }
    rt::ui().alert(
        QStringLiteral("Trasporto a mezzo: indicare M (Mittente), D "
                       "(Destinatario) o V (Vettore)."));
    return false;
}

// Unlike the transport fields, these fields and the haulier button pass no editable condition.
void InvoiceFormBuilder::dasFields(rt::FormParent p) {
    InvoiceBuffer& b = b_;
    label(p, QStringLiteral("Trasportatore / Mezzo"), 0.5, 2);
    const int line1 = field(p, QStringLiteral("Trasportatore / Mezzo"), 1.5, 2, 420,
                            rt::bind(b.ADASATB1), {}, {}, {}, "DASATB1");
    field(p, QStringLiteral("ADASATB2"), 2.5, 2, 420, rt::bind(b.ADASATB2), {}, {}, {}, "DASATB2");
    button(
        p, QStringLiteral("Trasportatore"), lists::SAY_R(1.5), 58,
        [this, line1] {
            InvoiceBuffer& b = b_;
            // haulierCode_ is a member, so the last picked haulier code stays between picks,
            // starting empty.
            if (!tables::CND_SEL(&haulierCode_, &b.ADASATB1, &b.ADASATB2)) return;
            form().refresh();
            form().focusField(line1);
        },
        {}, 100);
    label(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 4, 2);
    field(p, QStringLiteral("Impresa e n. di telefono del firmatario"), 5, 2, 420,
          rt::bind(b.AIMPRE1), {}, {}, {}, "IMPRE1");
    field(p, QStringLiteral("AIMPRE2"), 6, 2, 420, rt::bind(b.AIMPRE2), {}, {}, {}, "IMPRE2");
    field(p, QStringLiteral("AIMPRE3"), 7, 2, 420, rt::bind(b.AIMPRE3), {}, {}, {}, "IMPRE3");
    label(p, QStringLiteral("Nome del Firmatario"), 8.5, 2);
    field(p, QStringLiteral("Nome del Firmatario"), 8.5, 26, 420, rt::bind(b.AFIRMA), {}, {}, {},
          "FIRMA");
    label(p, QStringLiteral("DAS N."), 10, 2);
    // The same DASNUM column that ASSEGNA_DAS fills when C_ASSDAS is set and the stored invoice
    // has none.
    field(p, QStringLiteral("DAS N."), 10, 26, 100, rt::bind(b.ADASNUM), QStringLiteral("@!"), {},
          {}, "DASNUM");
    label(p, QStringLiteral("CODICE N.C."), 11.2, 2);
    // Also written by the line editor's callback in the invoice dialog, padded to this field's
    // length.
    field(p, QStringLiteral("CODICE N.C."), 11.2, 26, 170, rt::bind(b.ADASENE),
          QStringLiteral("@!"), {}, {}, "DASENE");
}

}  // namespace sales
