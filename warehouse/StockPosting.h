#pragma once
#include <QHash>
#include <QString>
#include <optional>

#include "data/Table.h"
#include "excise/movements/Movements.h"
#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The stock-posting core: every warehouse movement of the commercial side (opening stock,
// loads, issues, adjustments, invoice and transfer lines) ends in AGG_ART, which keeps the
// item's stock counters and mirrors the movement of an item linked to an excise register into
// that register's lines, so the excise books follow the warehouse without a second entry.
namespace warehouse {

// The document a load or an issue belongs to, as the calling document keeps it: what the
// register line of the load or the unload takes.
struct PostingContext {
    rt::Date ADATACAR;  // load: registration date
    QString ACARNUM;    // load: supplier document number
    rt::Date ACARDEL;   // load: supplier document date
    int ACODFOR = 0;    // load: supplier code
    rt::Date ADOCDEL;   // issue: document date
    QString ADOCNUM;    // issue: document number
    QString ADOCLET;    // issue: document letter, may be blank
    int ACODCLI = 0;    // issue: customer code
};

// One movement of one item. op: "I+"/"I-" opening stock, "C+"/"C-" load, "S+"/"S-" issue (the
// minus operations take back what the plus ones posted). What a caller leaves out stays
// unset: a cost or amount of 0 or none changes no cost, an adjustment passes no kilograms and
// litres and so keeps the item's values per unit.
struct Posting {
    QString op;
    QString code;         // item code
    rt::Decimal qty;      // in the item's unit, may be negative
    long long idreg = 0;  // the warehouse row's number; 0: no register line
    std::optional<rt::Decimal> cost, amount;
    rt::Date lastLoad, lastIssue;  // empty: none given
    std::optional<int> vatCode;
    std::optional<rt::Decimal> kg, lt15;
    rt::Decimal dens15, densAmb;
    QString docType;      // register document type of the unload ("DOC", "FAT", "DAS")
    bool causal = false;  // the transfer's unload: causal 67 whatever the VAT code
    // "I+": the date of the book-stock lines; empty: 1 January of this year (the closing's
    // carried stock takes the day after the closing date).
    rt::Date bookStockDate;
};

// Postings of one run (a document's lines, a regeneration) through the same opens: ARTICOLI
// (the caller's when given), MOVIME and ENERGIA stay open until the poster goes, and the
// descriptions of registers and products are looked up once. Every row is still written and
// every total posted under its own row lock, read again when the lock is taken, so what
// another workstation posts meanwhile counts.
class StockPoster {
  public:
    // items: an open ARTICOLI of the caller, or nullptr to open one here.
    explicit StockPoster(data::Table* items = nullptr);
    ~StockPoster();
    StockPoster(const StockPoster&) = delete;
    StockPoster& operator=(const StockPoster&) = delete;

    // AGG_ART: the counters under the item's record lock, then the register mirror when
    // idreg > 0. An item missing has no counters to post. false when the item's lock was
    // refused (the retry box was cancelled) or its register line could not be written: the
    // document's save then stops and is put back whole, so a row never stands without its
    // postings.
    bool post(const Posting& p, const PostingContext& context = {});
    // AGG_REGACC: the register line of the movement (written, removed, or the book stocks
    // rebuilt); nothing for an item without a register. false when the line could not be
    // saved.
    bool mirror(const Posting& p, const PostingContext& context = {});
    // GIA_UNICA through this poster's opens.
    bool rebuildBookStock(const excise::MovementBuffer& prepared);

  private:
    // What an item says of its register.
    struct ItemLink {
        QString CODACC, PROTO, TIPREG, ANNO, CODENE, TDCCAR, TDCSCA;
        int CAUCAR = 0, CAUSCA = 0;
    };
    struct Descriptions {
        QString register_, registerType, product, unit, stock;
        int position = 0;
    };
    rt::WorkArea* items();
    rt::WorkArea* lines();
    bool postCounters(const Posting& p);
    // The item with this code (tag 1, codes compared without outer blanks) and its register;
    // nullopt when the item is missing or has no register.
    std::optional<ItemLink> findLink(const QString& code);
    // Register, type, product, descriptions, unit, fiscal position and storage type.
    void fillRegister(excise::MovementBuffer& b, const ItemLink& link);
    const Descriptions& describe(const QString& code, const QString& proto, const QString& type,
                                 const QString& product);
    bool removeLine(const QString& kind, const QString& idreg);
    bool saveLine(excise::MovementBuffer& b);

    data::Table* callerItems_ = nullptr;
    data::Table ownItems_;
    data::Table lines_;
    // ENERGIA for the product totals of every register line of the run.
    excise::ProductTotals totals_;
    QHash<QString, Descriptions> descriptions_;
};

// What a row's save tells when its postings could not be made (the row is put back).
void alertNotPosted();

// One posting through opens of its own (items: the caller's open ARTICOLI or nullptr).
bool AGG_ART(data::Table* items, const Posting& p, const PostingContext& context = {});
bool AGG_REGACC(const Posting& p, const PostingContext& context = {});

// Rebuilds the book-stock lines ("G") from the opening stock: one line per register linked to
// an item with opening rows, with their summed quantities, under an exclusive hold so that two
// workstations never rebuild at once. It removes the book-stock lines of the registers it
// rebuilds and the lines it made earlier (IDREG beginning with "I"); a book stock entered by
// hand in a register that no opening row feeds stays. The new lines take the date, IDREG and
// request type of prepared. When the hold or the lock of a line to remove is refused it
// tells the user and changes nothing. true when the lines were rebuilt.
bool GIA_UNICA(const excise::MovementBuffer& prepared);
// The same with the line the opening stock's mirror prepares: 1 January of this year.
bool GIA_UNICA();

}  // namespace warehouse
