#pragma once
#include <QString>
#include <array>
#include <functional>
#include <vector>

#include "runtime/Date.h"
#include "runtime/Decimal.h"

// The printed summaries of the sales documents: the VAT of a month, quarter or year, the
// turnover of a year by month and the analysis of the lines of a period. Credit notes count
// with the opposite sign everywhere.
namespace sales {

// ---- VAT summary ---------------------------------------------------------------------

struct VatSummaryRequest {
    enum Period { Monthly = 1, Quarterly = 2, Yearly = 3 };
    int AANNO = 0;
    int NPER = Monthly;
    int NMESE = 0;  // 1 to 12; 0 none chosen
    int NTRIM = 0;  // 1 to 4; 0 none chosen
};

struct VatSummaryRow {
    QString kind;  // "F" invoice, "N" credit note
    QString name;
    int number = 0;
    QString letter;
    rt::Date date;
    rt::Decimal vat;  // a note's negated
};

// "Riepilogo I.V.A. del Mese di MARZO 2026", "... del 1^ Trimestre 2026", "... Annuale 2026".
QString vatSummaryTitle(const VatSummaryRequest& r);
// The invoices then the notes of the period, sorted by name (equal names in reading order).
std::vector<VatSummaryRow> vatSummaryRows(const VatSummaryRequest& r);
// The reference text of a row: "Fatt. N. " or "N.C. N. ", the number (two digits at least),
// "/" and the letter, " del " and the date; "Incasso" for any other kind.
QString INF_RIVA(const std::vector<VatSummaryRow>& rows, std::size_t index);
QString INF_RIVA(const VatSummaryRow& row);
// Builds and prints; false when nothing was found (told).
bool RIE2_IVA(const VatSummaryRequest& r);
bool RIE_IVA();

// ---- turnover --------------------------------------------------------------------------

struct TurnoverRow {
    int year = 0, month = 0;
    rt::Decimal taxable, vat, total;
};
// Twelve rows, months 1 to 12, whatever the year holds.
std::array<TurnoverRow, 12> turnoverRows(int year);
bool RIE2_FAT(int year);
bool RIE_FAT();

// ---- sales analysis --------------------------------------------------------------------

struct AnalysisRequest {
    enum Selection { All = 1, ByCustomer = 2, ByItem = 3, ByTown = 4 };
    rt::Date AINIZ, AFINE;
    int NSEL = All;
    int NCODCLI = 0;
    QString NDESCLI;
    QString NCODART;
    QString NDESART;
    QString ACITTA;
};

struct AnalysisRow {
    QString kind;  // "FA" invoice line, "NC" credit-note line
    rt::Date date;
    int customer = 0;
    QString name, description, town;
    rt::Decimal quantity, amount;  // a note line's negated
};

QString analysisTitle(const AnalysisRequest& r);
// The matching lines, invoices then notes, sorted by the selection's key (equal keys in
// reading order). percent: where the reading is, 0 to 100.
std::vector<AnalysisRow> analysisRows(const AnalysisRequest& r,
                                      const std::function<void(double)>& percent = {});
bool ANA2_FAT(const AnalysisRequest& r);
bool ANA_FAT();

// Registers RIE_IVA, RIE_FAT and ANA_FAT by name for the menu.
void registerSalesSummaries();

}  // namespace sales
