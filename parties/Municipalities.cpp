/*
 * Defines the COMUNI table, its record dialog, the columns of its pick list and the COMUNE picker
 * that fills a town, province and postcode from a chosen row. For modes above 1 the dialog loads
 * the current row into a buffer, lets OPE_LIVE settle the mode, then binds two pages of fields to
 * that buffer, which the module's writer stores. registerMunicipalities installs the dialog, the
 * picker by name and the town picker used by record dialogs.
 */
#include "parties/Municipalities.h"

#include "lists/Dialogs.h"
#include "lists/PickList.h"
#include "parties/ByName.h"
#include "runtime/Globals.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace parties {

namespace {

const QString kPrefix = QStringLiteral("XCOMU");
// The caption width passed to every SAYGET of the dialog.
constexpr int kLabelWidth = 150;

// A field of another dialog takes a chosen value padded to the length it has, never cut: the
// typed part of a name may be shorter than the name chosen.
void fill(QString& target, const QString& value) {
    const QString text = rt::rtrim(value);
    // For example, a 30-character target given "ROMA   " becomes "ROMA" padded to 30; a value
    // longer than the target is kept whole.
    target = text.size() >= target.size() ? text : rt::padRight(text, target.size());
}

void addField(lists::DialogFrame& frame, int page, double row, const char* caption,
              const char* field, QString& var, std::function<bool()> editable,
              std::function<bool()> valid = {}) {
    // The control width comes from the stored field length, 8 per character plus 8: COMUNE, 45
    // long, gets 368.
    const int length = municipalityModule().length(field);
    const int i = lists::SAYGET(row, QString::fromUtf8(caption), kLabelWidth, rt::bind(var),
                                length * 8 + 8, frame.parent(page), QStringLiteral("@!"),
                                std::move(editable), std::move(valid));
    // The field's length is also recorded in the form entry SAYGET returned.
    frame.form().fields[static_cast<std::size_t>(i)].length = length;
}

}  // namespace

const lists::TableModule<MunicipalityBuffer>& municipalityModule() {
    using B = MunicipalityBuffer;
    static const lists::TableModule<B> module{
        kPrefix,
        kMunicipalityTable,
        QStringLiteral("Comuni"),
        {{"CODICE", 'C', 4, 0, &B::ACODICE},
         {"COMUNE", 'C', 45, 0, &B::ACOMUNE},
         {"PROV", 'C', 2, 0, &B::APROV},
         {"CAP", 'C', 5, 0, &B::ACAP},
         {"PROVINCIA", 'C', 25, 0, &B::APROVINCIA},
         {"REGIONE", 'C', 25, 0, &B::AREGIONE},
         {"CODCOM", 'C', 8, 0, &B::ACODCOM},
         {"CODPRV", 'C', 3, 0, &B::ACODPRV},
         {"CODREG", 'C', 2, 0, &B::ACODREG}},
        {"CODICE", "COMUNE", "PROV", "CAP", "PROVINCIA", "REGIONE", "CODCOM", "CODPRV", "CODREG"}};
    return module;
}

int XCOMU_DB() {
    return municipalityLayout().create();
}

int XCOMU_IDX(const data::Progress& progress) {
    return municipalityLayout().rebuild(progress);
}

void XCOMU_REPL(const QString& alias, const MunicipalityBuffer& buffer) {
    if (rt::WorkArea* a = rt::area(alias)) municipalityModule().repl(*a, buffer);
}

bool XCOMU_GET(const lists::GetRequest& request) {
    const lists::Context& context = request.context;
    if (!context) return false;
    rt::WorkArea* area = rt::area(context->alias);
    if (!area) return false;
    int mode = lists::modeNumber(request.mode);
    MunicipalityBuffer b = municipalityModule().blank();
    // Modes above 1 work on an existing record: at end of file no dialog opens and the result is
    // false.
    if (mode > 1) {
        if (area->eof()) return false;
        municipalityModule().load(b, *area);
    }
    // The mode is derived again from what OPE_LIVE returns, so editable below follows that result,
    // not the requested mode.
    mode = lists::modeNumber(shell::OPE_LIVE(lists::recordMode(mode)));

    lists::DialogFrame frame = lists::DIALOG(
        76, 14, request.title, context->icon, kPrefix,
        {QStringLiteral(" Comune "), QStringLiteral(" Codici ")}, lists::recordMode(mode), context);
    // The frame writes through the module's writer over b, the same buffer the fields are bound
    // to.
    frame.writeWith(municipalityModule().writer(b));
    // Fields can be changed only in modes 1 and 2.
    auto editable = [mode] { return mode == 1 || mode == 2; };
    // A municipality without a name could never be found again by the town fields.
    auto named = [&b] {
        if (!rt::isBlank(b.ACOMUNE)) return true;
        rt::ui().alert(QStringLiteral("ATTENZIONE: Indicare il nome del Comune !"));
        return false;
    };
    // Only the name carries a check; the other fields take any value.
    addField(frame, 0, 1, "COMUNE", "COMUNE", b.ACOMUNE, editable, named);
    addField(frame, 0, 2, "SIGLA PROV.", "PROV", b.APROV, editable);
    addField(frame, 0, 3, "C.A.P.", "CAP", b.ACAP, editable);
    addField(frame, 0, 4, "CODICE", "CODICE", b.ACODICE, editable);
    addField(frame, 0, 5, "PROVINCIA", "PROVINCIA", b.APROVINCIA, editable);
    addField(frame, 0, 6, "REGIONE", "REGIONE", b.AREGIONE, editable);
    // The second page holds the statistical codes.
    addField(frame, 1, 1, "Codice COMUNE", "CODCOM", b.ACODCOM, editable);
    addField(frame, 1, 2, "Codice PROVINCIA", "CODPRV", b.ACODPRV, editable);
    addField(frame, 1, 3, "Codice REGIONE", "CODREG", b.ACODREG, editable);
    rt::showForm(frame.form());
    return true;
}

lists::Columns municipalityColumns() {
    // The columns are in a different order from the fields, but each keeps the tag of its own
    // field: COMUNE 2, PROV 3, CODICE 1.
    return {
        {QStringLiteral("Comune"), QStringLiteral("COMUNE"), 40, false, 2, {}},
        {QStringLiteral("Prov."), QStringLiteral("PROV"), 7, false, 3, {}},
        {QStringLiteral("CAP"), QStringLiteral("CAP"), 8, false, 4, {}},
        {QStringLiteral("Codice"), QStringLiteral("CODICE"), 9, false, 1, {}},
        {QStringLiteral("Provincia"), QStringLiteral("PROVINCIA"), 28, false, 5, {}},
        {QStringLiteral("Regione"), QStringLiteral("REGIONE"), 30, false, 6, {}},
        {QStringLiteral("Cod.Com"), QStringLiteral("CODCOM"), 12, false, 7, {}},
        {QStringLiteral("Prv."), QStringLiteral("CODPRV"), 7, false, 8, {}},
        {QStringLiteral("Reg."), QStringLiteral("CODREG"), 7, false, 9, {}},
    };
}

bool COMUNE(QString& town, QString* province, QString* postcode) {
    data::Table chosen =
        lists::XBRW_SEL(rt::Value(town), kMunicipalityTable, municipalityColumns(), kPrefix,
                        QStringLiteral("Comune/i"), QStringLiteral("C2/C2"), {1, 2, 3, 6});
    // Without a choice the function returns false and no output is changed.
    if (!chosen) return false;
    // Each value is fitted to its target's width by fill.
    fill(town, chosen->get(QStringLiteral("COMUNE")).text());
    if (province) fill(*province, chosen->get(QStringLiteral("PROV")).text());
    if (postcode) fill(*postcode, chosen->get(QStringLiteral("CAP")).text());
    return true;
}

void registerMunicipalities() {
    lists::registerTableModule(municipalityModule(), {.get = XCOMU_GET});
    // Called by name with (town, province, postcode); province and postcode may be left out.
    registerPicker(QStringLiteral("COMUNE"), [](rt::Args& fields) {
        // A call with no arguments gets an empty town, so fields[0] always exists.
        if (fields.empty()) fields.emplace_back(QString());
        QString town = fields[0].text();
        QString province = fields.size() > 1 ? fields[1].text() : QString();
        QString postcode = fields.size() > 2 ? fields[2].text() : QString();
        // The province and postcode are passed only when the caller supplied them, so COMUNE fills
        // only those.
        if (!COMUNE(town, fields.size() > 1 ? &province : nullptr,
                    fields.size() > 2 ? &postcode : nullptr))
            return false;
        fields[0] = rt::Value(town);
        if (fields.size() > 1) fields[1] = rt::Value(province);
        if (fields.size() > 2) fields[2] = rt::Value(postcode);
        return true;
    });
    // The town row of every record dialog (GETCIT).
    lists::setTownPicker([](rt::Form&, const rt::Binding& town, const rt::Binding& province,
                            const rt::Binding& postcode) {
        // A binding without a getter reads as empty.
        auto read = [](const rt::Binding& b) { return b.get ? b.get().text() : QString(); };
        QString t = read(town), p = read(province), c = read(postcode);
        // A province or postcode binding without a setter is passed as null, so COMUNE leaves it
        // alone.
        if (!COMUNE(t, province.set ? &p : nullptr, postcode.set ? &c : nullptr)) return false;
        if (town.set) town.set(rt::Value(t));
        if (province.set) province.set(rt::Value(p));
        if (postcode.set) postcode.set(rt::Value(c));
        return true;
    });
}

}  // namespace parties
