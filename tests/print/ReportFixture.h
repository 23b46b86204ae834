#pragma once
#include <QDate>

#include "PrintFixture.h"
#include "print/ReportTypes.h"
#include "print/Rpt.h"

namespace test {

// Rows of {code, description, amount} and a report over them as the list screens declare
// theirs: title, "Data: " header, "Pag. " footer aligned right, a grid of columns.
class ReportTest : public PrintTest {
  protected:
    static std::vector<std::vector<rt::Value>> rows(int n) {
        std::vector<std::vector<rt::Value>> out;
        for (int i = 1; i <= n; ++i)
            out.push_back({rt::Value(QString("C%1").arg(i, 3, 10, QChar('0'))),
                           rt::Value(QString("Articolo %1").arg(i)), rt::Value(i)});
        return out;
    }

    print::TReport::Spec spec(bool previewed = false) {
        print::TReport::Spec s;
        s.title = {print::TextCb(QStringLiteral("Elenco Articoli"))};
        s.header = {print::TextCb(QStringLiteral("Data: 01-03-2009"))};
        s.footer = {print::TextCb([](print::TReport& r) {
            return QStringLiteral("Pag. ") + QString::number(r.nPage).rightJustified(3);
        })};
        s.toPrinter = !previewed;
        s.preview = previewed;
        s.name = QStringLiteral("Elenco Articoli");
        s.headerAlign = QStringLiteral("LEFT");
        s.footerAlign = QStringLiteral("RIGHT");
        return s;
    }

    // Declares the three columns; amount totalled with picture "@E 999,999.99".
    std::unique_ptr<print::TXReport> declare(const print::TReport::Spec& s, int sizeOfText = 20) {
        print::RPTBEGIN(s);
        print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Codice"))},
                             .data = {print::ValueCb([this] { return src->field(0); })},
                             .size = 6,
                             .grid = true});
        print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Descrizione"))},
                             .data = {print::ValueCb([this] { return src->field(1); })},
                             .size = sizeOfText,
                             .grid = true});
        print::RPTADDCOLUMN({.title = {print::TextCb(QStringLiteral("Importo"))},
                             .data = {print::ValueCb([this] { return src->field(2); })},
                             .size = 10,
                             .pictures = {QStringLiteral("@E 999,999.99")},
                             .total = true,
                             .grid = true});
        auto r = print::RPTEND();
        r->source = src;
        return r;
    }

    void use(int n) { src = std::make_shared<print::ArraySource>(rows(n)); }

    // Pages the report printed, or previewed.
    std::vector<rt::RecordedPage> pages() const {
        return preview.shows ? preview.pages : printers.printedPages();
    }

    std::shared_ptr<print::ArraySource> src = std::make_shared<print::ArraySource>(rows(3));
};

}  // namespace test
