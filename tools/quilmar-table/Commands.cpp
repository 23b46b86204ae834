#include "Commands.h"

#include <chrono>
#include <cstdio>

#include "runtime/Cp850.h"
#include "xbase/Error.h"
#include "xbase/KeyCodec.h"
#include "xbase/Table.h"

namespace tabletool {

namespace {

std::string utf8(std::string_view cp850) {
    return rt::fromCp850(cp850).toStdString();
}

// The length of the well-formed UTF-8 sequence of two or more bytes at s[i], or 0.
std::size_t utf8Sequence(std::string_view s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((b(i + k) & 0xC0) != 0x80) return 0;
    return n;
}

// The engine's messages are UTF-8 text that may quote bytes of the files (keys, expressions),
// which are code page 850: each part is shown as what it is.
std::string message(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = static_cast<unsigned char>(s[i]) < 0x80 ? 1 : utf8Sequence(s, i);
        if (n > 0) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += utf8(s.substr(i, 1));
            ++i;
        }
    }
    return out;
}

std::string rtrim(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return std::string(s);
}

// Tabs, line ends and backslashes inside a value are written as \t, \n, \r and \\ so every
// row stays one line.
std::string escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string versionName(std::uint8_t v) {
    switch (v) {
        case 0x03:
            return "dBASE senza memo";
        case 0x83:
            return "dBASE III con memo";
        case 0xF5:
            return "FoxPro con memo";
        case 0x30:
            return "Visual FoxPro";
        case 0x31:
            return "Visual FoxPro con autoincremento";
        default:
            return "sconosciuto";
    }
}

std::string fieldText(xbase::Table& t, int i) {
    const xbase::FieldInfo& f = t.fields()[i];
    switch (f.type) {
        case 'M':
        case 'G':
        case 'P':
            return escaped(utf8(t.memo(i)));
        case 'N':
        case 'F': {
            std::string_view v = t.fieldBytes(i);
            while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
            return rtrim(v);
        }
        case 'I':
        case 'B':
        case 'Y':
            return xbase::formatNumber(t.fieldNumber(i), 1, f.type == 'Y' ? 4 : 6);
        case 'T': {
            char b[8];
            xbase::dtosFromJdn(t.fieldDate(i), b);
            return rtrim(std::string_view(b, 8));
        }
        default:
            return escaped(utf8(rtrim(t.fieldBytes(i))));
    }
}

void row(xbase::Table& t, std::ostream& out) {
    // A mark written over (neither blank nor "*") shows as "?": no row of the table.
    const bool damaged = xbase::Table::damagedMark(t.rowData()[0]);
    out << t.recno() << (damaged ? "\t?" : t.deleted() ? "\t*" : "\t ");
    for (int i = 0; i < t.fieldCount(); ++i) out << '\t' << fieldText(t, i);
    out << '\n';
}

template <typename F>
int guarded(F f) {
    try {
        return f();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", message(e.what()).c_str());
        return 2;
    }
}

std::unique_ptr<xbase::Table> openReading(const std::string& path) {
    xbase::OpenOptions o;
    o.readOnly = true;
    return xbase::Table::open(path, o);
}

// Rows whose entries or memos did not hold while another program held them (a write under way)
// are looked at again once it lets them go, within the engine's lock wait: the wait is said
// first, since it holds the answer up for a few seconds.
std::string lookAgainAtHeld(xbase::Table& t, std::ostream& out) {
    const std::uint32_t held = t.heldRows();
    if (held == 0) return {};
    out << "Un altro programma tiene bloccat" << (held == 1 ? "o " : "i ") << held
        << " record che sta scrivendo: attesa fino a "
        << std::chrono::duration_cast<std::chrono::seconds>(xbase::locks::kShortWait).count()
        << " secondi per controllarl" << (held == 1 ? "o" : "i") << " di nuovo\n"
        << std::flush;
    return t.lookAgainAtHeldRows();
}

}  // namespace

int info(const std::string& path, std::ostream& out) {
    return guarded([&] {
        auto t = openReading(path);
        const xbase::DbfHeader& h = t->header();
        char date[16];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", h.year, h.month, h.day);
        char version[8];
        std::snprintf(version, sizeof version, "0x%02X", h.version);
        out << "Archivio: " << t->path() << '\n'
            << "Tipo: " << version << " (" << versionName(h.version) << ")\n"
            << "Ultimo aggiornamento: " << date << '\n'
            << "Record: " << t->recordCount() << '\n';
        const std::string count = t->countProblem();
        if (!count.empty()) out << "Attenzione: " << message(count) << '\n';
        out << "Campi:\n";
        for (std::size_t i = 0; i < h.fields.size(); ++i) {
            const xbase::FieldInfo& f = h.fields[i];
            out << "  " << i + 1 << '\t' << utf8(f.name) << '\t' << f.type << '\t' << f.width
                << '\t' << f.decimals << '\n';
        }
        if (!t->hasIndex()) {
            out << "Indice: nessuno\n";
            return 0;
        }
        out << "Indice: " << t->indexPath() << '\n';
        for (int n = 1; n <= t->tagCount(); ++n) {
            const xbase::CdxTagInfo& tag = t->tagInfo(n);
            out << "  " << n << '\t' << utf8(tag.name) << "\tchiave: " << utf8(tag.keyExpr);
            if (!tag.forExpr.empty()) out << "\tcondizione: " << utf8(tag.forExpr);
            if (tag.descending) out << "\tdiscendente";
            if (tag.unique) out << "\tunico";
            out << '\n';
        }
        return 0;
    });
}

int dump(const std::string& path, int tag, std::ostream& out) {
    return guarded([&] {
        auto t = openReading(path);
        if (tag == 0) {
            const std::uint32_t count = t->recordCount();
            for (std::uint32_t r = 1; r <= count; ++r) {
                t->goTo(r);
                row(*t, out);
            }
            return 0;
        }
        if (tag < 1 || tag > t->tagCount()) {
            std::fprintf(stderr, "Tag %d inesistente in %s\n", tag, path.c_str());
            return 2;
        }
        // Deleted rows too, which the table's own movements pass over: walk the tag itself.
        xbase::CdxCursor c = t->index()->cursor(tag);
        for (bool on = c.first(); on; on = c.next()) {
            t->goTo(c.recno());
            if (!t->eof()) row(*t, out);
        }
        return 0;
    });
}

int verify(const std::string& path, std::ostream& out) {
    return guarded([&] {
        int status = 0;
        bool unchecked = false;  // rows another program held, which could not be checked
        auto fault = [&](const std::string& what) {
            out << message(what) << '\n';
            status = 1;
        };
        std::unique_ptr<xbase::Table> t;
        try {
            t = openReading(path);
        } catch (const xbase::Error& e) {
            // A file that does not hold (its header, its index, a memo file missing) is what
            // verify is there to find: a fault, not a failure of the tool.
            if (e.kind() != xbase::Error::Kind::Damaged) throw;
            fault(e.what());
            return status;
        }
        const std::string count = t->countProblem();
        if (!count.empty()) fault(count);
        if (std::string rows = t->verifyRows(); !rows.empty()) fault(rows);
        std::string index, memos;
        if (!t->hasIndex()) {
            // The header says the table has an index of its own: it is missing, not absent.
            if (t->header().tableFlags & xbase::DbfHeader::kStructuralIndex)
                fault("Manca il file indice " + t->indexPath() + " dell'archivio " + t->path());
            else
                out << "Nessun indice per " << t->path() << '\n';
        } else {
            index = t->verifyIndex();
        }
        if (t->header().hasMemoFile()) memos = t->verifyMemos();
        // The rows both looks passed over, looked at again in one wait.
        const bool refused = t->writesRefused();
        if (index.empty() && memos.empty()) {
            const std::string again = lookAgainAtHeld(*t, out);
            (!refused && t->writesRefused() ? memos : index) = again;
        }
        // "; 2 record non controllati perché …", or nothing.
        auto heldSaid = [](std::uint32_t held) -> std::string {
            if (held == 0) return {};
            return "; " + std::to_string(held) +
                   (held == 1 ? " record non controllato perché un altro programma lo tiene "
                                "bloccato mentre lo scrive"
                              : " record non controllati perché un altro programma li tiene "
                                "bloccati mentre li scrive");
        };
        const std::uint32_t heldIndex = t->heldRows(false), heldMemos = t->heldRows(true);
        unchecked = heldIndex + heldMemos > 0;
        if (!index.empty())
            fault(index);
        else if (t->hasIndex())
            out << (heldIndex > 0 ? "Indice corretto nei record controllati: "
                                  : "Indice corretto: ")
                << t->tagCount() << " tag, " << t->recordCount() << " record" << heldSaid(heldIndex)
                << '\n';
        if (!memos.empty())
            fault(memos);
        else if (t->header().hasMemoFile())
            out << (heldMemos > 0 ? "Memo corretti nei record controllati: " : "Memo corretti: ")
                << t->recordCount() << " record" << heldSaid(heldMemos) << '\n';
        return status == 0 && unchecked ? 3 : status;
    });
}

int reindex(const std::string& path, std::ostream& out) {
    return guarded([&] {
        xbase::OpenOptions o;
        o.exclusive = true;
        auto t = xbase::Table::open(path, o);
        if (!t->hasIndex()) {
            out << "Nessun indice per " << t->path() << '\n';
            return 0;
        }
        t->reindex();
        t->close();
        out << "Indice ricostruito: " << path << '\n';
        return 0;
    });
}

}  // namespace tabletool
