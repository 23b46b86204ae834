/*
 * Builds and runs the register telematic file for one excise register and one period. TRK_ACC
 * checks the user's rights and the register list, shows the dialog from trackDialog and hands the
 * confirmed TrackRun to TRK_GEN. TRK_GEN first renumbers the register's rows, then collects the
 * period's rows and takes a transmission number. It writes the header, the "A" record and one
 * record per row into a PendingTrackFile, and checks the file under its temporary name. Only once
 * the file takes its final name are the rows marked sent and the file handed to the signing
 * program.
 */
#include "excise/telematic/RegisterRun.h"

#include <QDir>

#include "config/Settings.h"
#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "excise/tables/Registers.h"
#include "excise/telematic/Handover.h"
#include "excise/telematic/RegisterFile.h"
#include "excise/telematic/TrackFiles.h"
#include "excise/telematic/TransmissionNumber.h"
#include "lists/Dialogs.h"
#include "runtime/Form.h"
#include "runtime/FormButtons.h"
#include "runtime/Frame.h"
#include "runtime/Text.h"
#include "runtime/Ui.h"
#include "runtime/WorkArea.h"
#include "shell/Operators.h"

namespace excise {

namespace {

// Every multi-line message below joins its lines with this character.
const QChar kCr = QLatin1Char('\n');

// Used as the caption of every alert and question in a run, so the user sees which register they
// concern.
QString runTitle(const TrackRun& run) {
    return QStringLiteral("Tracciato E.D.I. Accise ") + rt::alltrim(run.ACODACC);
}

// The fields of MOVIME the "B" records take, by index, looked up once per run.
class MovementFields {
  public:
    // Each name is turned into a field index once here, so the per-row reads below index the work
    // area directly instead of looking names up on every row.
    explicit MovementFields(rt::WorkArea& a) : a_(a) {
        for (int i = 0; i < kCount; ++i) index_[i] = a.fieldIndex(QString::fromLatin1(kNames[i]));
    }

    // Copies all 26 fields of the current row into a MovementRow, the form the record writers
    // take; numeric fields that the row type holds as int are truncated through toInt.
    MovementRow read() const {
        MovementRow r;
        r.TRACK = get(TRACK).logical();
        r.PROG = static_cast<int>(get(PROG).number().toInt());
        r.TIPREG = get(TIPREG).text();
        r.CODACC = get(CODACC).text();
        r.PROTO = get(PROTO).text();
        r.ANNO = get(ANNO).text();
        r.DATAREG = get(DATAREG).date();
        r.MOV = get(MOV).text();
        r.CODCAU = static_cast<int>(get(CODCAU).number().toInt());
        r.CODENE = get(CODENE).text();
        r.CODENE2 = get(CODENE2).text();
        r.QTKG = get(QTKG).number();
        r.QTLT = get(QTLT).number();
        r.DENSITA = get(DENSITA).number();
        r.STOCK = get(STOCK).text();
        r.TIPRIC = get(TIPRIC).text();
        r.CODNAZ = get(CODNAZ).text();
        r.BIOCONT = get(BIOCONT).text();
        r.CODPOS = static_cast<int>(get(CODPOS).number().toInt());
        r.CODTDC = get(CODTDC).text();
        r.NUMDOC = get(NUMDOC).text();
        r.DATDOC = get(DATDOC).date();
        r.NUMDAA = get(NUMDAA).text();
        r.DESTINA = get(DESTINA).text();
        r.IMPTRIB = get(IMPTRIB).number();
        r.ACCREGI = get(ACCREGI).number();
        return r;
    }
    // Both sides are compared trimmed, so callers pass the code and protocol already trimmed, as
    // periodRows and renumberRegister do.
    bool ofRegister(const QString& code, const QString& protocol) const {
        return rt::alltrim(get(CODACC).text()) == code &&
               rt::alltrim(get(PROTO).text()) == protocol;
    }
    rt::Date date() const { return get(DATAREG).date(); }
    bool sent() const { return get(TRACK).logical(); }
    long number() const { return static_cast<long>(get(PROG).number().toInt()); }
    // The raw indexes are exposed for the callers that write PROG or TRACK through the work area.
    int progField() const { return index_[PROG]; }
    int trackField() const { return index_[TRACK]; }

  private:
    // The order here must match kNames entry for entry, because index_ is filled by position from
    // kNames.
    enum Field {
        TRACK,
        PROG,
        TIPREG,
        CODACC,
        PROTO,
        ANNO,
        DATAREG,
        MOV,
        CODCAU,
        CODENE,
        CODENE2,
        QTKG,
        QTLT,
        DENSITA,
        STOCK,
        TIPRIC,
        CODNAZ,
        BIOCONT,
        CODPOS,
        CODTDC,
        NUMDOC,
        DATDOC,
        NUMDAA,
        DESTINA,
        IMPTRIB,
        ACCREGI,
        kCount
    };
    // Field names as stored in MOVIME; kCount sizes both this table and index_.
    static constexpr const char* kNames[kCount] = {
        "TRACK",  "PROG",   "TIPREG",  "CODACC",  "PROTO",  "ANNO",   "DATAREG",
        "MOV",    "CODCAU", "CODENE",  "CODENE2", "QTKG",   "QTLT",   "DENSITA",
        "STOCK",  "TIPRIC", "CODNAZ",  "BIOCONT", "CODPOS", "CODTDC", "NUMDOC",
        "DATDOC", "NUMDAA", "DESTINA", "IMPTRIB", "ACCREGI"};
    rt::Value get(Field f) const { return a_.get(index_[f]); }

    rt::WorkArea& a_;
    int index_[kCount];
};

// The movements of the register dated within the period, in tag 1 order: their record
// numbers (REC_X), and whether any is already marked sent.
struct PeriodRows {
    // Record numbers are kept rather than row contents, so writeRows and markSent can return to
    // the same rows with goTo.
    std::vector<std::uint32_t> records;
    bool anySent = false;
};

// Works on the table it is given and leaves the cursor after the period, so callers that reuse it
// must reposition it.
PeriodRows periodRows(data::Table& t, const TrackRun& run) {
    PeriodRows out;
    rt::WorkArea& a = *t;
    const MovementFields f(a);
    const QString code = rt::alltrim(run.ACODACC), protocol = rt::alltrim(run.ACODPRT);
    a.selectTag(1);
    // Tag 1 begins with the date: the walk starts at the period's first day and stops after
    // its last.
    a.seek(rt::Value(QString::fromStdString(run.ADINI.dtos())), true);
    // Rows dated before ADINI are skipped as well as those of other registers, while the first row
    // dated after ADFIN ends the walk, since in tag 1 order every later row is later still.
    for (; !a.eof(); a.skip(1)) {
        const rt::Date d = f.date();
        if (d > run.ADFIN) break;
        if (d < run.ADINI || !f.ofRegister(code, protocol)) continue;
        out.records.push_back(a.recno());
        out.anySent = out.anySent || f.sent();
    }
    return out;
}

// Shown both when the period holds no row and when the user declines to send rows already marked
// sent, so in either case the user is told that no file was made.
void noData(const TrackRun& run) {
    rt::ui().alert(QStringLiteral("ATTENZIONE: NESSUN DATO DA INVIARE DAL ") +
                       run.ADINI.toDisplay() + QStringLiteral(" AL ") + run.ADFIN.toDisplay() +
                       kCr + kCr + QStringLiteral("TRACCIATO NON GENERATO."),
                   runTitle(run));
}

// The sender's user code names the file and is what the history lists the files by: a file
// written without one is named "0000..." and never shows there.
bool userCodeAccepted(const config::Settings& settings) {
    // With no configuration file there is no code to check and the run goes on; a blank code asks
    // the user, with No preselected.
    if (!config::configExists() || !rt::isBlank(settings.text(QStringLiteral("C_CODUTE"))))
        return true;
    return rt::ui().yesNo(
        QStringLiteral("ATTENZIONE: CODICE UTENTE NON IMPOSTATO NELLA CONFIGURAZIONE !") + kCr +
            kCr +
            QStringLiteral("Il tracciato sarà intestato al codice 0000 e non comparirà nello "
                           "Storico dei Tracciati IDOC.") +
            kCr + kCr + QStringLiteral("PROSEGUIRE UGUALMENTE ?"),
        QString(), false);
}

// Writes the file of the rows under its temporary name; empty on success, else the reason.
QString writeRows(PendingTrackFile& file, data::Table& t, const TrackRun& run,
                  const PeriodRows& rows, const config::Settings& settings, RecordWriter writer,
                  const QString& fileName) {
    // The same register data goes to the "A" record and to every "B" record.
    const RegisterFileRun common{run.ACODACC, run.ACODTRK, run.AREGUM, run.ARENOTE};
    // The header and the "A" record both carry the row count, taken before any row is written, so
    // it counts every collected row.
    const qsizetype count = static_cast<qsizetype>(rows.records.size());
    QString error = file.open();
    if (error.isEmpty()) error = file.write(TRK_TESTA(fileName, count, settings));
    if (error.isEmpty()) error = file.write(recordA(common, count, settings));
    rt::WorkArea& a = *t;
    const MovementFields f(a);
    // Stops at the first failed write; the caller then discards the temporary file.
    for (std::size_t i = 0; i < rows.records.size() && error.isEmpty(); ++i) {
        a.goTo(rows.records[i]);
        error = file.write(writer(f.read(), common, settings));
    }
    // finish flushes the buffer and closes the file, which must happen before the file can be
    // checked and renamed.
    if (error.isEmpty()) error = file.finish();
    return error;
}

// Marks the rows of an accepted file sent, each under its lock; a row that stays locked by
// another workstation is left unmarked.
void markSent(data::Table& t, const PeriodRows& rows) {
    // An unopened table marks nothing; the file has already been committed by then.
    if (!t) return;
    const int track = MovementFields(*t).trackField();
    for (std::uint32_t recno : rows.records) {
        t->goTo(recno);
        // Rows already marked are left alone, and a row whose lock cannot be had is skipped rather
        // than waited on.
        if (t->get(track).logical() || !t.lockRow()) continue;
        t->put(track, rt::Value(true));
        t->commit();
        t->unlock();
    }
}

// Stores count as PROG in the first ACCISE row, in tag 0 order, whose code and protocol match.
void storeCount(const QString& code, const QString& protocol, long count) {
    data::Table t(kRegisterTable);
    if (!t) return;
    const int codeField = t->fieldIndex(QStringLiteral("CODACC"));
    const int protoField = t->fieldIndex(QStringLiteral("PROTO"));
    t->selectTag(0);
    for (t->goTop(); !t->eof(); t->skip(1)) {
        if (rt::alltrim(t->get(codeField).text()) != code ||
            rt::alltrim(t->get(protoField).text()) != protocol)
            continue;
        // Gives up when that row's lock cannot be had and does not look on to later rows, so at
        // most one row is written.
        if (!t.lockRow()) return;
        t->put(QStringLiteral("PROG"), rt::Value(static_cast<long long>(count)));
        t->commit();
        t->unlock();
        return;
    }
}

}  // namespace

// The first day of the month minus 20 days always lands in the previous month, since every month
// has at least 28 days, so ADINI becomes that month's first day and ADFIN the day before the
// current month's first.
TrackRun trackRunDefaults(rt::Date today) {
    TrackRun run;
    if (!ACC_X.empty()) takeRegister(run, ACC_X.front());
    // proposed keeps the number shown when the dialog opened; takeTransmission later compares it
    // with T_PROG to tell whether the user changed it.
    run.T_PROG = run.proposed = proposedTransmission();
    const rt::Date first = rt::Date::fromYmd(today.year(), today.month(), 1);
    const rt::Date previous = first.addDays(-20);
    run.ADINI = rt::Date::fromYmd(previous.year(), previous.month(), 1);
    run.ADFIN = first.addDays(-1);
    run.folder = trackFolder(kTrackFolder);
    run.today = today;
    return run;
}

// ADESACC and AREGUM follow the register so that the label and unit always match the chosen code
// and protocol.
void takeRegister(TrackRun& run, const RegisterEntry& e) {
    run.ACODACC = e.CODACC;
    run.ACODPRT = e.PROTO;
    run.ACODTRK = e.CODTRK;
    run.ADESACC = e.label;
    run.AREGUM = e.UM;
}

// The form's fields and buttons capture run by reference, so run must outlive the returned form.
std::unique_ptr<rt::Form> trackDialog(TrackRun& run) {
    const double width = 62, height = 11;
    lists::DialogFrame frame = lists::DIALOG(
        width, height,
        QStringLiteral("Tracciato E.D.I. Accise ") + QStringLiteral(" - ") +
            QDir::toNativeSeparators(run.folder),
        QStringLiteral("TRK_ICO"), QStringLiteral("TRK"), {}, lists::RecordMode::None);
    rt::Form& form = frame.form();
    const rt::FormParent root = frame.parent();

    // Each date field's validator rejects an empty date; the confirm action checks both dates
    // again before closing.
    lists::SAYGET(0.6, QStringLiteral("PERIODO DAL"), 110, rt::bind(run.ADINI), 90, root, {}, {},
                  [&run] { return !run.ADINI.isEmpty(); });
    lists::SAYGET(0.6, QStringLiteral("AL"), -46, rt::bind(run.ADFIN), 90, root, {}, {},
                  [&run] { return !run.ADFIN.isEmpty(); });

    rt::FormField registers;
    registers.kind = rt::FormField::Kind::Combo;
    registers.label = QStringLiteral("REGISTRO");
    registers.row = lists::sayGetFieldRow(2.2);
    registers.col = 1.5;
    registers.width = 380;
    registers.items = ACC_A;
    // The combo works with 1-based positions in ACC_X; a run whose register is not in the list
    // shows 0, meaning nothing selected.
    registers.value.get = [&run] {
        for (std::size_t i = 0; i < ACC_X.size(); ++i)
            if (ACC_X[i].CODACC == run.ACODACC && ACC_X[i].PROTO == run.ACODPRT)
                return rt::Value(static_cast<int>(i) + 1);
        return rt::Value(0);
    };
    // A position outside 1 to ACC_X.size() is ignored, so the run keeps its earlier register.
    registers.value.set = [&run](const rt::Value& v) {
        const long long i = v.number().toInt();
        if (i >= 1 && i <= static_cast<long long>(ACC_X.size()))
            takeRegister(run, ACC_X[static_cast<std::size_t>(i - 1)]);
    };
    form.addField(std::move(registers));

    // The "99" mask keeps the entry to two digits; the validator and the confirm action also
    // reject 0.
    lists::SAYGET(3.8, QStringLiteral("PROGRESSIVO INVIO TELEMATICO:"), 230, rt::bind(run.T_PROG),
                  24, root, QStringLiteral("99"), {}, [&run] { return run.T_PROG > 0; });

    // With a height of 11 the buttons sit at row 9.2, below the last field.
    const double buttonRow = height - 2.4 + 0.6;
    rt::FormButton confirm;
    confirm.caption = QStringLiteral("&CONFERMA");
    confirm.isDefault = true;
    confirm.validatesFields = true;
    confirm.row = buttonRow;
    confirm.col = 1;
    confirm.width = 80;
    confirm.action = [&form, &run] {
        // The same limits as the field validators are checked again here; the form stays open when
        // any fails.
        if (run.ADINI.isEmpty() || run.ADFIN.isEmpty() || run.T_PROG <= 0 || run.T_PROG > 99)
            return;
        // 1 is the result TRK_ACC tests for; the exit button gives any other result, and then
        // nothing is generated.
        form.close(1);
    };
    form.addButton(confirm);
    form.addButton(rt::exitButton(form, buttonRow, 13));
    return std::move(frame.dialog);
}

bool TRK_ACC() {
    if (!shell::OPE_ALLOWED()) return false;
    if (ACC_X.empty()) {
        rt::ui().alert(QStringLiteral("NESSUN CODICE ACCISA TROVATO !"));
        return false;
    }
    // Any open child windows are closed before the run starts.
    rt::frame().closeAllChildren();
    // The folder is created up front so the dialog title can show where the file will go.
    if (makeTrackFolder(kTrackFolder).isEmpty()) {
        rt::ui().alert(QStringLiteral("Impossibile creare la cartella ") +
                       QDir::toNativeSeparators(trackFolder(kTrackFolder)) + QStringLiteral(" !"));
        return false;
    }
    TrackRun run = trackRunDefaults(rt::Date::today());
    std::unique_ptr<rt::Form> dialog = trackDialog(run);
    if (rt::showForm(*dialog) != 1) return false;
    return TRK_GEN(run);
}

// Walks every row of the register in tag 1 order from the top, not only the period's rows, so the
// numbers run over the whole register.
long renumberRegister(const QString& code, const QString& protocol) {
    data::Table t(kMovementTable);
    if (!t) return -1;
    const MovementFields f(*t);
    const QString c = rt::alltrim(code), p = rt::alltrim(protocol);
    long n = 0;
    t->selectTag(1);
    for (t->goTop(); !t->eof(); t->skip(1)) {
        if (!f.ofRegister(c, p)) continue;
        ++n;
        // A row that already holds its number is not written again.
        if (f.number() == n || !t.lockRow()) continue;
        t->put(f.progField(), rt::Value(static_cast<long long>(n)));
        t->commit();
        t->unlock();
    }
    // MOVIME is closed before storeCount opens ACCISE.
    t.close();
    storeCount(c, p, n);
    return n;
}

// titles.shownPath names the final file, while the check reads the temporary one that holds the
// bytes.
bool acceptTrackFile(PendingTrackFile& file, const TrackCheckTitles& titles, const QString& missing,
                     const QString& title, const Transmission& number) {
    if (!TRK_VERTRK(file.temporaryPath(), titles) &&
        !rt::ui().yesNo(
            missing + kCr + kCr +
                QStringLiteral("PROSEGUIRE UGUALMENTE NELLA GENERAZIONE DEL TRACCIATO ?"),
            title, false)) {
        file.discard();
        giveBackTransmission(number);
        return false;
    }
    // A rename that fails leaves the temporary file to the PendingTrackFile destructor, which
    // removes it.
    if (const QString failed = file.commit(); !failed.isEmpty()) {
        giveBackTransmission(number);
        rt::ui().alert(failed, title);
        return false;
    }
    return true;
}

// Each step that can stop the run comes before the one that changes shared state. The transmission
// number is taken only after every question has been answered, and rows are marked sent only after
// the file has its final name.
bool TRK_GEN(TrackRun& run) {
    // Registered before any MOVIME table is opened below.
    registerMovementKeys();
    const QString title = runTitle(run);
    // A run without a folder, as TRK_ACC never leaves, makes the default one here.
    const QString folder = run.folder.isEmpty() ? makeTrackFolder(kTrackFolder) : run.folder;
    if (folder.isEmpty() || !QDir().mkpath(folder)) {
        rt::ui().alert(QStringLiteral("Impossibile creare la cartella ") +
                       QDir::toNativeSeparators(trackFolder(kTrackFolder)) + QStringLiteral(" !"));
        return false;
    }
    auto box = lists::BOXMSG(title, title + QStringLiteral(" dal ") + run.ADINI.toDisplay() +
                                        QStringLiteral(" al ") + run.ADFIN.toDisplay());
    // Renumbering comes first, so the PROG values written into the "B" records are the current
    // ones.
    if (renumberRegister(run.ACODACC, run.ACODPRT) < 0) return false;
    const config::Settings settings = config::Settings::read();
    const RecordWriter writer = recordWriter(run.ACODTRK);

    data::Table t(kMovementTable);
    if (!t) return false;
    // An unknown record layout gives no writer; it is then reported like a period without data.
    const PeriodRows rows = writer ? periodRows(t, run) : PeriodRows();
    if (rows.records.empty()) {
        // Each early exit closes the progress box before showing its own message.
        box.reset();
        noData(run);
        return false;
    }
    if (rows.anySent &&
        !rt::ui().yesNo(
            QStringLiteral(
                "ATTENZIONE: CI SONO MOVIMENTI GIA' TRASMESSI NEL PERIODO SPECIFICATO !") +
                kCr + kCr + QStringLiteral("CONTINUARE LA GENERAZIONE DEL TRACCIATO ?"),
            QString(), false)) {
        box.reset();
        noData(run);
        return false;
    }
    const QString refusal = fileSizeRefusal(static_cast<qsizetype>(rows.records.size()));
    if (!refusal.isEmpty()) {
        box.reset();
        rt::ui().alert(refusal, title);
        return false;
    }
    // Asked before the transmission number is taken, so declining uses up no number.
    if (!userCodeAccepted(settings)) return false;

    const std::optional<Transmission> number = takeTransmission(run.proposed, run.T_PROG);
    if (!number) return false;
    // takeTransmission may return a different number from the one chosen, and the file name and
    // any give-back use the returned one.
    run.T_PROG = number->number;
    const QString fileName = TRK_FILE(settings, run.today, run.T_PROG);
    const QString path = folder + fileName;
    PendingTrackFile file(path);
    // writeRows returns to the collected rows by record number on the same open table.
    const QString error = writeRows(file, t, run, rows, settings, writer, fileName);
    box.reset();
    if (!error.isEmpty()) {
        file.discard();
        giveBackTransmission(*number);
        rt::ui().alert(error, title);
        return false;
    }
    const TrackCheckTitles titles{run.ACODACC, run.ACODPRT, path, run.ADINI, run.ADFIN};
    if (!acceptTrackFile(
            file, titles,
            QStringLiteral(
                "ATTENZIONE: DATI OBBLIGATORI MANCANTI NELLA GENERAZIONE DEL TRACCIATO !"),
            title, *number))
        return false;
    // Rows are marked only now, so a failed or declined file leaves the sent flags as they were.
    markSent(t, rows);
    // The table is closed before the message is shown and the signing program opens.
    t.close();

    rt::ui().info(
        QStringLiteral("TRACCIATO TELEMATICO DAL ") + run.ADINI.toDisplay() +
            QStringLiteral(" AL ") + run.ADFIN.toDisplay() + kCr + QStringLiteral("DEL REGISTRO ") +
            rt::alltrim(run.ACODACC) + QStringLiteral(" - Prot. ") + rt::alltrim(run.ACODPRT) +
            QStringLiteral(" GENERATO CON SUCCESSO.") + kCr + kCr +
            QStringLiteral("Il file del tracciato è stato creato in ") +
            QDir::toNativeSeparators(path) + kCr + kCr + QStringLiteral("IL TRACCIATO CONTIENE ") +
            QString::number(rows.records.size()) + QStringLiteral(" RECORDS") + kCr,
        title);
    OPEN_FIRMA(path);
    return true;
}

}  // namespace excise
