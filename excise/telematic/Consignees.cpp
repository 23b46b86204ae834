/*
 * Serves the consignee table DAADES: its field and tag layout, its list and record dialog, the
 * duplicate checks on VAT number and fiscal code, and the pick list the receipt report uses.
 * DNS_GET fills a ConsigneeBuffer from the current row, or with a previewed code for a new row,
 * and builds the dialog. A new consignee is saved through saveNewConsignee, which draws the code
 * again under the numbering lock; the dialog's other writes go through writeConsignee. The same
 * dialog is also registered under the DRR_ prefix, so the report's older pick list opens it with
 * titles of its own.
 */
#include "excise/telematic/Consignees.h"

#include "data/Numbering.h"
#include "data/Table.h"
#include "lists/Browse.h"
#include "lists/Brw.h"
#include "lists/PickList.h"
#include "runtime/Globals.h"
#include "runtime/Registry.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

const QString kConsigneePrefix = QStringLiteral("DNS");
// The prefix the older pick list of the report's lookup opens the dialog under.
const QString kConsigneePickPrefix = QStringLiteral("DRR_");
// The label width of the dialog rows; consigneeField uses it as its default, and GETCIT and the
// code row pass it explicitly.
constexpr int kConsigneeLabelWidth = 130;

QString rowText(const rt::WorkArea& row, const char* field) {
    return rt::alltrim(row.get(QString::fromLatin1(field)).text());
}

// The other consignee holding the value, as the warning describes it.
QString describeConsignee(bool vat, const rt::WorkArea& row, const QString& value) {
    // The street line and town line are added only when not blank, and the town line puts CAP
    // before and province after the town. The text ends with the question the Yes/No box asks.
    QString text = QStringLiteral("Attenzione: ") +
                   (vat ? QStringLiteral("Partita IVA ") : QStringLiteral("Codice Fiscale ")) +
                   value + QStringLiteral(" già presente in archivio !\n");
    text += QStringLiteral("Codice Destinatario DAA: ") +
            QString::number(row.get(QStringLiteral("CODDES")).number().toInt()) + QLatin1Char('\n');
    text += rowText(row, "DESDES") + QLatin1Char(' ') + rowText(row, "DESAGG") + QLatin1Char('\n');
    const QString street = rowText(row, "VIA");
    if (!street.isEmpty()) text += street + QLatin1Char('\n');
    const QString town = rowText(row, "CITTA");
    if (!town.isEmpty())
        text += rowText(row, "CAP") + QStringLiteral("  ") + town + QStringLiteral("  ") +
                rowText(row, "PROV") + QLatin1Char('\n');
    return text + QStringLiteral("Confermi ugualmente ?");
}

bool checkConsigneeIdentifier(bool vat, const QString& value, qint64 ownCode) {
    // The check-character tests belong to the parties, above this library: reached by name.
    const bool checked =
        rt::callFunction(vat ? QStringLiteral("PIVA_CHK") : QStringLiteral("CF_CHK"),
                         {rt::Value(value)}, rt::Value(true))
            .logical();
    // A wrong check character answered No keeps the focus at once, with no second box.
    if (!checked) return false;
    // The check character passed: only when another consignee holds the value does the user's
    // answer, with No preselected, become the result.
    const QString warning = consigneeDuplicate(vat, value, ownCode);
    if (warning.isEmpty()) return true;
    return rt::ui().yesNo(
        warning,
        vat ? QStringLiteral("Controllo Partita IVA") : QStringLiteral("Controllo Codice Fiscale"),
        false);
}

lists::Columns consigneeColumns() {
    // The static table is copied into lists::Columns on each call. Headers are read as UTF-8
    // because of "Città"; field names are read as Latin-1. The last member is the tag the column
    // sorts by, e.g. Nominativo on tag 2, DESDES.
    struct Column {
        const char* header;
        const char* field;
        double width;
        bool right;
        int tag;
    };
    static const Column columns[] = {
        {"Nominativo", "DESDES", 35, false, 2},
        {"Codice", "CODDES", 6, true, 1},
        {"Indirizzo", "VIA", 30, false, 3},
        {"Città", "CITTA", 30, false, 4},
        {"Prov.", "PROV", 5, false, 5},
        {"CAP", "CAP", 5, false, 6},
        {"Partita IVA", "PIVA", 12, false, 7},
        {"Codice Fiscale", "CODFISC", 18, false, 8},
        {"Codice Accisa", "ACCISA", 18, false, 8},
        {"Telefono", "TELEFONO", 40, false, 9},
        {"Fax", "FAX", 40, false, 10},
        {"Cellulare", "CELL", 40, false, 11},
        {"e-mail", "EMAIL", 40, false, 12},
        {"Sito Web", "WEB", 40, false, 13},
    };
    lists::Columns out;
    for (const Column& c : columns)
        out.push_back({QString::fromUtf8(c.header),
                       QString::fromLatin1(c.field),
                       c.width,
                       c.right,
                       c.tag,
                       {}});
    return out;
}

// The pick list of the report's lookup, in the older list pattern.
lists::BrwSpec consigneePickSpec() {
    lists::BrwSpec spec;
    spec.table = kConsigneeTable;
    // Tag 2 opens the list in name order, and DRR_SRC is the search that registerConsignees
    // registers.
    spec.tag = 2;
    spec.title = QStringLiteral("Archivio Destinatari - F1=Ins - F2=Mod - F3=Can");
    spec.icon = QStringLiteral("FOR_ICO");
    spec.prefix = kConsigneePickPrefix;
    spec.searchFunction = QStringLiteral("DRR_SRC");
    spec.firstLabel = QStringLiteral("Destinatario");
    spec.secondLabel = QStringLiteral("Destinatari");
    spec.dialogWidth = 900;
    // Makes one reader per field, capturing the field name by value so each column keeps its own.
    auto text = [](const char* field) {
        return [name = QString::fromLatin1(field)](const rt::WorkArea& row) {
            return row.get(name).text();
        };
    };
    auto number = [](const rt::WorkArea& row) {
        return QString::number(row.get(QStringLiteral("CODDES")).number().toInt());
    };
    // Name and additional name are right-trimmed and joined with one space, so a blank DESAGG
    // leaves a trailing space.
    auto name = [](const rt::WorkArea& row) {
        return rt::rtrim(row.get(QStringLiteral("DESDES")).text()) + QLatin1Char(' ') +
               rt::rtrim(row.get(QStringLiteral("DESAGG")).text());
    };
    spec.columns = {
        {QStringLiteral("Nominativo"), name, 35, false, 2},
        {QStringLiteral("Codice"), number, 6, true, 1},
        {QStringLiteral("Indirizzo"), text("VIA"), 30, false, 3},
        {QStringLiteral("Citta'"), text("CITTA"), 30, false, 4},
        {QStringLiteral("Prov."), text("PROV"), 5, false, 5},
        {QStringLiteral("CAP"), text("CAP"), 5, false, 6},
        {QStringLiteral("Partita IVA"), text("PIVA"), 12, false, 7},
        {QStringLiteral("Codice Fiscale"), text("CODFISC"), 18, false, 8},
        {QStringLiteral("Telefono"), text("TELEFONO"), 40, false, 9},
        {QStringLiteral("Fax"), text("FAX"), 40, false, 10},
        {QStringLiteral("Cellulare"), text("CELL"), 40, false, 11},
        {QStringLiteral("e-mail"), text("EMAIL"), 40, false, 12},
        {QStringLiteral("Sito Web"), text("WEB"), 40, false, 13},
    };
    return spec;
}

// Adds one labelled field to the dialog. A read-only field gets a when that returns false, so it
// cannot be entered; a given valid keeps the focus while it returns false. The input length comes
// from the module's length for name, e.g. 50 for DESDES and 11 for PIVA; a name the module lacks
// keeps SAYGET's length.
int consigneeField(lists::DialogFrame& frame, double row, const char* label, const char* name,
                   rt::Binding var, int px, bool editable, const QString& picture = {},
                   std::function<bool()> valid = {}, int labelWidth = kConsigneeLabelWidth) {
    std::function<bool()> when;
    if (!editable) when = [] { return false; };
    const int i = lists::SAYGET(row, QString::fromUtf8(label), labelWidth, std::move(var), px,
                                frame.parent(0), picture, std::move(when), std::move(valid));
    if (const int n = consigneeModule().length(name); n > 0)
        frame.form().fields[static_cast<std::size_t>(i)].length = n;
    return i;
}

}  // namespace

const lists::TableModule<ConsigneeBuffer>& consigneeModule() {
    using B = ConsigneeBuffer;
    using lists::Repl;
    // Built once, on the first call. CODDES is Repl::OnAppend, so edits keep a row's code; DARE,
    // AVERE and SALDO are Repl::Never and are only read. Tags follow the last list: 1 CODDES, 2
    // DESDES, 7 PIVA, 8 CODFISC, 14 ACCISA, as consigneeDuplicate and the lists rely on.
    static const lists::TableModule<B> module{
        kConsigneePrefix,
        kConsigneeTable,
        QStringLiteral("Destinatari DAA"),
        {{"ACCISA", 'C', 13, 0, &B::AACCISA},
         // Drawn under the numbering lock when the row is appended; never changed afterwards.
         {"CODDES", 'N', 6, 0, &B::ACODDES, Repl::OnAppend},
         {"DESDES", 'C', 50, 0, &B::ADESDES},
         {"DESAGG", 'C', 50, 0, &B::ADESAGG},
         {"VIA", 'C', 50, 0, &B::AVIA},
         {"NUMCIV", 'C', 10, 0, &B::ANUMCIV},
         {"CITTA", 'C', 30, 0, &B::ACITTA},
         {"PROV", 'C', 2, 0, &B::APROV},
         {"CAP", 'C', 5, 0, &B::ACAP},
         {"PIVA", 'C', 11, 0, &B::APIVA},
         {"CODFISC", 'C', 16, 0, &B::ACODFISC},
         {"TELEFONO", 'C', 50, 0, &B::ATELEFONO},
         {"FAX", 'C', 50, 0, &B::AFAX},
         {"CELL", 'C', 50, 0, &B::ACELL},
         {"EMAIL", 'C', 50, 0, &B::AEMAIL},
         {"WEB", 'C', 50, 0, &B::AWEB},
         {"DARE", 'N', 14, 2, &B::ADARE, Repl::Never},
         {"AVERE", 'N', 14, 2, &B::AAVERE, Repl::Never},
         {"SALDO", 'N', 14, 2, &B::ASALDO, Repl::Never}},
        {"CODDES", "DESDES", "VIA", "CITTA", "PROV", "CAP", "PIVA", "CODFISC", "TELEFONO", "FAX",
         "CELL", "EMAIL", "WEB", "ACCISA"}};
    return module;
}

int DNS_DB() {
    return consigneeLayout().create();
}

int DNS_IDX(const data::Progress& progress) {
    return consigneeLayout().rebuild(progress);
}

void writeConsignee(rt::WorkArea& row, const ConsigneeBuffer& buffer, bool appended) {
    // The buffer goes into the row through the module first. completeExciseCode then works on a
    // copy holding only the excise code and VAT number, and ACCISA is written again only when that
    // call changed it.
    consigneeModule().repl(row, buffer, appended);
    Consignee c;
    c.ACCISA = buffer.AACCISA;
    c.PIVA = buffer.APIVA;
    completeExciseCode(c);
    if (c.ACCISA != buffer.AACCISA) row.put(QStringLiteral("ACCISA"), rt::Value(c.ACCISA));
}

void DNS_REPL(const QString& alias, const ConsigneeBuffer& buffer) {
    // Always writes as an appended row, so CODDES goes in too; nothing happens when alias is not
    // open.
    if (rt::WorkArea* a = rt::area(alias)) writeConsignee(*a, buffer, true);
}

QString consigneeDuplicate(bool vat, const QString& value, qint64 ownCode) {
    const QString wanted = rt::alltrim(value);
    // A blank value never warns, so empty identifiers may repeat.
    if (wanted.isEmpty()) return {};
    // An open of its own: the list the dialog came from keeps its order and its row.
    data::Table t(kConsigneeTable);
    // A table that cannot be opened gives no warning either.
    if (!t) return {};
    const char* field = vat ? "PIVA" : "CODFISC";
    t->selectTag(vat ? 7 : 8);
    // The loop's exact comparison stops at once when the seek lands on another value. Example: the
    // same VAT number under codes 5 and 9, ownCode 5: row 5 is passed over and row 9 is described,
    // in either order.
    t->seek(rt::Value(wanted), true);
    // Every row with the value is looked at: the consignee's own row may come first.
    for (; !t->eof() && rowText(*t, field) == wanted; t->skip(1))
        if (t->get(QStringLiteral("CODDES")).number().toInt() != ownCode)
            return describeConsignee(vat, *t, wanted);
    return {};
}

bool DNS_PIVA(const QString& value, qint64 ownCode) {
    return checkConsigneeIdentifier(true, value, ownCode);
}

bool DNS_CF(const QString& value, qint64 ownCode) {
    return checkConsigneeIdentifier(false, value, ownCode);
}

void DNS_BRW() {
    lists::XBRW_DB(kConsigneeTable, consigneeColumns(), kConsigneePrefix,
                   QStringLiteral("Destinatari DAA/A"), QStringLiteral("N1/C2"), {1, 2, 3});
}

qint64 nextConsigneeCode() {
    data::Table t(kConsigneeTable);
    // The preview is read without the lock; the result is 1 when the table cannot be opened.
    if (!t) return 1;
    return data::peekNextCode(t, QStringLiteral("CODDES"), 1);
}

bool saveNewConsignee(const lists::Context& context, ConsigneeBuffer& buffer, bool quiet) {
    // Fails without writing when there is no context or when its alias is not open.
    if (!context) return false;
    data::Table t = data::Table::borrowed(context->alias);
    if (!t) return false;
    // The code the dialog showed, kept to restore it on failure and to tell the user when a
    // different code was drawn.
    const int shown = buffer.ACODDES;
    {
        // Holds the numbering lock until release or the end of this block; when the lock cannot be
        // had, the user is told the archive is busy and nothing is written.
        data::NextCode next(t, QStringLiteral("CODDES"), 1);
        if (!next) {
            rt::ui().alert(QStringLiteral("L'Archivio è occupato da un altro utente !\n"
                                          "Il record non è stato salvato."),
                           rt::PRG_TIT);
            return false;
        }
        // The buffer takes the drawn code before the write, so writeConsignee stores it as CODDES
        // of the appended row.
        buffer.ACODDES = static_cast<int>(next.code());
        // Quiet: no box may wait for the user while every workstation's draw waits on the lock.
        if (!lists::XBRW_REG(
                lists::RecordMode::New, context,
                [&buffer](rt::WorkArea& row, bool appended) {
                    writeConsignee(row, buffer, appended);
                },
                true)) {
            // Puts the previewed code back, so the dialog, still open, keeps showing it.
            buffer.ACODDES = shown;
            return false;
        }
        // Released only after the row is written, so no other workstation can draw the same code
        // first.
        next.release();
    }
    if (quiet) return true;
    const QString saved = QStringLiteral("Destinatario DAA Salvato");
    // Example: the dialog showed 12, another workstation saved 12 meanwhile, and the draw gave 13:
    // the message names 13 as saved and 12 as taken.
    if (buffer.ACODDES != shown)
        rt::ui().info(saved + QStringLiteral(" con il Codice ") + QString::number(buffer.ACODDES) +
                          QStringLiteral(" !\nIl Codice ") + QString::number(shown) +
                          QStringLiteral(" è stato assegnato nel frattempo da un'altra "
                                         "postazione."),
                      rt::PRG_TIT);
    else
        rt::ui().info(saved + QStringLiteral(" !"), rt::PRG_TIT);
    return true;
}

bool DNS_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    // Without a context, an open work area, or a current row outside New, no dialog opens and the
    // result is false.
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    lists::RecordMode mode = request.mode;
    ConsigneeBuffer b = consigneeModule().blank();
    if (mode != lists::RecordMode::New) {
        if (area->eof()) return false;
        consigneeModule().load(b, *area);
    } else {
        // Shown as a preview: the save draws the code again under the numbering lock.
        b.ACODDES = static_cast<int>(nextConsigneeCode());
    }
    mode = shell::OPE_LIVE(mode);
    // Editability is judged on the mode that shell::OPE_LIVE returns, not on the requested one.
    const bool editable = lists::edits(mode);

    // The save callback runs saveNewConsignee on b; writeWith sets writeConsignee as the frame's
    // row writer.
    lists::DialogFrame frame =
        lists::DIALOG(72, 17, request.title, context->icon, kConsigneePrefix,
                      {QStringLiteral(" Destinatario DAA ")}, mode, context,
                      [context, &b] { return saveNewConsignee(context, b); });
    frame.writeWith([&b](rt::WorkArea& row, bool appended) { writeConsignee(row, b, appended); });
    const QString upper = QStringLiteral("@!");
    // An empty name keeps the focus in its field, without a message.
    consigneeField(frame, 1, "RAGIONE SOCIALE", "DESDES", rt::bind(b.ADESDES), 400, editable, upper,
                   [&b] { return !rt::isBlank(b.ADESDES); });
    consigneeField(frame, 2, "", "DESAGG", rt::bind(b.ADESAGG), 400, editable);
    consigneeField(frame, 3, "INDIRIZZO", "VIA", rt::bind(b.AVIA), 400, editable);
    consigneeField(frame, 4, "N. CIVICO", "NUMCIV", rt::bind(b.ANUMCIV), 80, editable);
    std::function<bool()> when;
    if (!editable) when = [] { return false; };
    // City, province and postal code come from GETCIT as one group on row 5, blocked by the same
    // when as the other fields when not editable.
    lists::GETCIT(5, rt::bind(b.ACITTA), rt::bind(b.APROV), rt::bind(b.ACAP), kConsigneeLabelWidth,
                  frame.parent(0), when);
    // Both validations pass b.ACODDES, so the consignee's own row is never reported as a duplicate
    // of itself.
    consigneeField(frame, 6, "PARTITA IVA", "PIVA", rt::bind(b.APIVA), 96, editable, upper,
                   [&b] { return DNS_PIVA(b.APIVA, b.ACODDES); });
    // The fiscal code on the same row, its label between the two fields.
    consigneeField(
        frame, 6, "CODICE FISCALE", "CODFISC", rt::bind(b.ACODFISC), 136, editable, upper,
        [&b] { return DNS_CF(b.ACODFISC, b.ACODDES); }, -68);
    consigneeField(frame, 7, "TELEFONO", "TELEFONO", rt::bind(b.ATELEFONO), 400, editable);
    consigneeField(frame, 8, "FAX", "FAX", rt::bind(b.AFAX), 400, editable);
    consigneeField(frame, 9, "CELLULARE", "CELL", rt::bind(b.ACELL), 400, editable);
    consigneeField(frame, 10, "E-MAIL", "EMAIL", rt::bind(b.AEMAIL), 400, editable);
    // The code is shown in every mode but never entered: its when refuses the focus and the field
    // is also marked readOnly.
    const int code =
        lists::SAYGET(11, QStringLiteral("CODICE"), kConsigneeLabelWidth, rt::bind(b.ACODDES), 56,
                      frame.parent(0), rt::PC_COD, [] { return false; });
    frame.form().fields[static_cast<std::size_t>(code)].readOnly = true;
    rt::showForm(frame.form());
    return true;
}

QString consigneeTitle(lists::RecordMode mode) {
    static const char* const titles[] = {"Nuovo Destinatario", "Modifica Destinatario",
                                         "Cancella Destinatario", "Mostra Destinatario"};
    // Titles for modeNumber 1 to 4; any other number gives an empty title.
    const int n = lists::modeNumber(mode);
    return n >= 1 && n <= 4 ? QString::fromLatin1(titles[n - 1]) : QString();
}

Consignee consigneeOf(const rt::WorkArea& row) {
    auto text = [&row](const char* field) { return row.get(QString::fromLatin1(field)).text(); };
    Consignee c;
    // Texts are copied as stored, without trimming.
    c.ACCISA = text("ACCISA");
    c.CODDES = static_cast<int>(row.get(QStringLiteral("CODDES")).number().toInt());
    c.DESDES = text("DESDES");
    c.DESAGG = text("DESAGG");
    c.VIA = text("VIA");
    c.NUMCIV = text("NUMCIV");
    c.CITTA = text("CITTA");
    c.PROV = text("PROV");
    c.CAP = text("CAP");
    c.PIVA = text("PIVA");
    c.CODFISC = text("CODFISC");
    c.TELEFONO = text("TELEFONO");
    c.FAX = text("FAX");
    c.CELL = text("CELL");
    c.EMAIL = text("EMAIL");
    c.WEB = text("WEB");
    return c;
}

bool DAA_FOR(int which, QString& codeField, ReceiptReport& report) {
    // The trimmed code field seeds the pick list; a handle that is not open means nothing was
    // chosen, and the report is left unchanged.
    data::Table chosen = lists::BRW_SEL(std::optional<QString>(rt::alltrim(codeField)),
                                        consigneePickSpec(), QStringLiteral("Destinatario"));
    if (!chosen) return false;
    const Consignee c = consigneeOf(*chosen);
    takeConsignee(report, c, which);
    // The code field is replaced by the plain number of the chosen row, e.g. "7".
    codeField = QString::number(c.CODDES);
    return true;
}

void registerConsignees() {
    lists::registerTableModule(consigneeModule(),
                               {.get = DNS_GET, .browse = [](const rt::Args&) { DNS_BRW(); }});
    // The report's pick list opens the same dialog under its own prefix and titles.
    lists::Module pick;
    pick.prefix = kConsigneePickPrefix;
    // The DRR_ module gets its title from the mode, then opens the same DNS_GET dialog.
    pick.get = [](const lists::GetRequest& request) {
        lists::GetRequest r = request;
        r.title = consigneeTitle(r.mode);
        return DNS_GET(r);
    };
    lists::registerModule(pick);
    lists::registerBrwSearch(
        QStringLiteral("DRR_SRC"),
        [](const lists::BrwContext& c, std::optional<QChar> key) { lists::BRW_SRC(c, key); });
}

}  // namespace excise
