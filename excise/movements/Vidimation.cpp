/*
 * Prints the numbered blank sheets of an excise register for stamping, and keeps the dialog's
 * values between runs. VID_REG loads the saved values, binds them to the fields of a dialog and,
 * when print is chosen, hands them to VID2_REG. VID2_REG saves them again and prints one page for
 * each number in the range. Each page carries the company line built from the settings, the page
 * text and the register line joined from the two free lines, placed on a grid of 90 lines by 220
 * columns of the device.
 */
#include "excise/movements/Vidimation.h"

#include "config/Settings.h"
#include "lists/Dialogs.h"
#include "print/TPrinter.h"
#include "runtime/FormButtons.h"
#include "runtime/Globals.h"
#include "runtime/MemFile.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "shell/Operators.h"

namespace excise {

namespace {

// The sheet is a grid of 90 lines by 220 columns of the device.
constexpr SheetGrid kGrid{90, 220};
// The length of each free register line: loaded lines are padded to it and the dialog fields edit
// at most this many characters, the same as the 50 blanks VidimationValues starts with.
constexpr int kFreeLineLength = 50;

// Passed to saveMem together with the values; all four value names start with it.
const QString kPrefix = QStringLiteral("V_");

// A stored number is rounded to a whole page, so 12.6 becomes 13; anything that is not a number
// keeps the fallback, which is the default of VidimationValues.
int pageValue(const rt::Value& v, int fallback) {
    return v.isNumber() ? static_cast<int>(v.number().round(0).toInt()) : fallback;
}

void printSheet(print::TPrinter& p, const QString& company, const QString& reg, int page) {
    p.StartPage();
    p.Say(kGrid.row(p, 4), kGrid.column(p, 8), company);
    p.Say(kGrid.row(p, 5), kGrid.column(p, 214), vidimationPageText(page), {}, 0, {}, 1,
          rt::kSayRight);
    p.Say(kGrid.row(p, 6), kGrid.column(p, 8), reg);
    p.EndPage();
}

// A free line at the width the dialog edits.
rt::FormField freeLine(int page, double row, QString& value, const QString& label) {
    rt::FormField f;
    f.page = page;
    f.label = label;
    f.row = lists::GET_R(row);
    f.col = 2;
    f.width = 400;
    f.height = rt::GET_H;
    // The field is bound to the caller's string, so edits land directly in the VidimationValues
    // that the print uses.
    f.value = rt::bind(value);
    f.length = kFreeLineLength;
    return f;
}

}  // namespace

QString vidimationPath() {
    return config::findFile(QString(), kVidimationFile);
}

VidimationValues loadVidimation() {
    VidimationValues v;
    const std::optional<rt::MemVars> file = rt::loadMem(vidimationPath());
    // When loadMem gives nothing, all the defaults stand; each free line is replaced only when the
    // file holds it.
    if (!file) return v;
    if (file->contains(QStringLiteral("V_REG1")))
        v.V_REG1 = rt::padRight(file->value(QStringLiteral("V_REG1")).text(), kFreeLineLength);
    if (file->contains(QStringLiteral("V_REG2")))
        v.V_REG2 = rt::padRight(file->value(QStringLiteral("V_REG2")).text(), kFreeLineLength);
    v.V_PAGINI = pageValue(file->value(QStringLiteral("V_PAGINI")), v.V_PAGINI);
    v.V_PAGFIN = pageValue(file->value(QStringLiteral("V_PAGFIN")), v.V_PAGFIN);
    return v;
}

void saveVidimation(const VidimationValues& v) {
    rt::MemVars vars;
    // All four values are written every time, whatever was loaded.
    vars.set(QStringLiteral("V_REG1"), rt::Value(v.V_REG1));
    vars.set(QStringLiteral("V_REG2"), rt::Value(v.V_REG2));
    vars.set(QStringLiteral("V_PAGINI"), rt::Value(v.V_PAGINI));
    vars.set(QStringLiteral("V_PAGFIN"), rt::Value(v.V_PAGFIN));
    rt::saveMem(vidimationPath(), vars, kPrefix);
}

QString vidimationCompanyLine(const CompanySettings& c) {
    QString line = rt::alltrim(c.C_RAG1) + QLatin1Char(' ') + rt::alltrim(c.C_RAG2);
    const QString street = rt::alltrim(c.C_VIA), town = rt::alltrim(c.C_CITTA),
                  province = rt::alltrim(c.C_PROV), vat = rt::alltrim(c.C_PIVA),
                  fiscal = rt::alltrim(c.C_CF);
    if (!street.isEmpty()) line += QStringLiteral(" - ") + street;
    if (!town.isEmpty()) line += QStringLiteral(" - ") + town;
    // The province attaches to the town with no space, as in "T(P)".
    if (!province.isEmpty()) line += QLatin1Char('(') + province + QLatin1Char(')');
    // The VAT number and fiscal code share one label only when they are equal and not empty;
    // otherwise each filled one gets its own label and an empty one is left out.
    if (!vat.isEmpty() && vat == fiscal) {
        line += QStringLiteral(" - Partita IVA e Codice Fiscale: ") + vat;
    } else {
        if (!vat.isEmpty()) line += QStringLiteral(" - Partita IVA: ") + vat;
        if (!fiscal.isEmpty()) line += QStringLiteral(" - Codice Fiscale: ") + fiscal;
    }
    return line;
}

QString vidimationRegisterLine(const VidimationValues& v) {
    // With "A" and "B" the line is "A - B"; an empty second line leaves just the first.
    QString line = rt::alltrim(v.V_REG1);
    const QString second = rt::alltrim(v.V_REG2);
    if (!second.isEmpty()) line += QStringLiteral(" - ") + second;
    return rt::alltrim(line);
}

QString vidimationPageText(int page) {
    // Page 7 gives "Pag. 07", page 12 "Pag. 12".
    return QStringLiteral("Pag. ") + (page < 10 ? QStringLiteral("0") : QString()) +
           QString::number(page);
}

bool VID2_REG(const VidimationValues& v) {
    // The values are saved before the range is checked, so even a reversed range is kept for the
    // next time.
    saveVidimation(v);
    if (v.V_PAGINI > v.V_PAGFIN) {
        // Nothing to print: said, rather than a preview that never opens.
        rt::ui().alert(QStringLiteral("La pagina iniziale supera la pagina finale: nessun "
                                      "foglio da stampare !"),
                       QString());
        return true;
    }
    // Both sheet lines are built once, before the printer is opened, and reused for every page.
    const QString company = vidimationCompanyLine(readCompanySettings());
    const QString reg = vidimationRegisterLine(v);
    std::shared_ptr<print::TPrinter> p =
        print::PRINTBEGIN(QStringLiteral("Vidimazione"), false, true);
    if (!p || !p->hDC()) {
        // PRINTEND is called on this path too, after a failed start.
        print::PRINTEND();
        return false;
    }
    p->SetLandscape();
    rt::Font font = p->deviceFont(QStringLiteral("Lucida Console"), 0, -7, true);
    font.charSet = kOemCharSet;
    p->SetFont(font);
    // The range is inclusive: the defaults 1 to 100 print 100 sheets.
    for (int page = v.V_PAGINI; page <= v.V_PAGFIN; ++page) printSheet(*p, company, reg, page);
    print::PRINTEND();
    return true;
}

bool VID_REG() {
    // Without operator rights nothing is loaded or shown.
    if (!shell::OPE_ALLOWED()) return false;
    VidimationValues v = loadVidimation();

    const double width = 64, height = 13;
    lists::DialogFrame frame = lists::DIALOG(
        width, height, QStringLiteral("Vidimazione Registro Accise"), QStringLiteral("VID_ICO"),
        QStringLiteral("VID"), {QStringLiteral(" Vidimazione Registro ")}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent page = frame.parent(0);

    rt::FormLabel title;
    title.page = page.page;
    title.text = QStringLiteral("DATI REGISTRO");
    title.row = lists::SAY_R(0.6);
    title.col = 2;
    title.height = rt::SAY_H;
    form.addLabel(title);
    form.addField(freeLine(page.page, 1.7, v.V_REG1, QStringLiteral("DATI REGISTRO")));
    form.addField(freeLine(page.page, 2.8, v.V_REG2, QStringLiteral("DATI REGISTRO 2")));
    lists::SAYGET(4.6, QStringLiteral("PAGINA INIZIALE"), 130, rt::bind(v.V_PAGINI), 56, page,
                  QStringLiteral("@E 99999"));
    lists::SAYGET(5.8, QStringLiteral("PAGINA FINALE"), 130, rt::bind(v.V_PAGFIN), 56, page,
                  QStringLiteral("@E 99999"));

    // The buttons sit near the foot of the dialog: 13 - 2.4 + 0.6 = 11.2.
    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton print;
    print.caption = QStringLiteral("&STAMPA");
    print.isDefault = true;
    print.row = buttonRow;
    print.col = 1;
    // A reversed range is saved but prints nothing: the dialog stays for the user to mend it.
    print.action = [&form, &v] {
        VID2_REG(v);
        // The result of VID2_REG is not checked, so a range in order closes the dialog even when
        // no device could be opened.
        if (v.V_PAGINI <= v.V_PAGFIN) form.close(1);
    };
    form.addButton(print);
    form.addButton(rt::exitButton(form, buttonRow, 11));

    rt::showForm(form);
    return true;
}

}  // namespace excise
