/*
 * Holds the single list of transport members. buildTransportMembers gives each member's names and
 * texts with an empty module. declareTransportTable then fills that module's fields and tags from
 * those names. transportMembers does both once, on its first call, into a constant static list,
 * and transportMember finds a member in it by prefix.
 */
#include "tables/Transport.h"

namespace tables {

namespace {

// Each brace follows TransportMember's field order and ends with the module, left empty here.
std::vector<TransportMember> buildTransportMembers() {
    // clang-format off
    return {
        {"CTR", "CAUTRA", "Causali Trasporto", "CODTRA", "DESTRA", nullptr, "CODTRA1", "DESTRA2",
         "CAUSALI TRASPORTO", "Causali Trasporto", "Causali Trasporto", "Descrizione",
         "DESCRIZIONE", "Descrizione", 65, "Causali Trasporto - F1=Ins - F2=Mod - F3=Can",
         "Causale Trasporto", "Causale Trasporto", {}},
        {"ABN", "ASPBENI", "Aspetto dei Beni", "CODBEN", "DESBEN", nullptr, "CODBEN1", "DESBEN2",
         "ASPETTO DEI BENI", "Aspetto dei Beni", "Aspetto dei Beni", "Descrizione",
         "DESCRIZIONE", "Descrizione", 65, "Aspetto dei Beni - F1=Ins - F2=Mod - F3=Can",
         "Aspetto dei Beni", "Aspetto dei Beni", {}},
        {"PRT", "PORTO", "Porto", "CODPOR", "DESPOR", nullptr, "CODPOR1", "DESPOR2",
         "PORTO", "Porto", "Porto", "Descrizione",
         "DESCRIZIONE", "Descrizione", 65, "Archivio Porto - F1=Ins - F2=Mod - F3=Can",
         "Porto", "Porto", {}},
        {"VET", "VETTORI", "Codici Vettori", "CODVET", "DESVET1", "DESVET2", "CODVET1", "DESVET2",
         "ARCHIVIO VETTORI", "Vettori", "Vettore", "Descrizione Vettore",
         "VETTORE", "Vettore", 64, "Archivio Vettori - F1=Ins - F2=Mod - F3=Can",
         "Codici Vettori", "Codice Vettore", {}},
        {"CND", "CONDUCE", "Codici Trasportatori", "CODAUT", "DESAUT1", "DESAUT2", "CODAUT1",
         "DESAUT2", "ARCHIVIO TRASPORTATORI", "Trasportatori", "Trasportatore",
         "Descrizione Trasportatore", "NOMINATIVO", "Trasportatore", 64,
         "Archivio Trasportatori - F1=Ins - F2=Mod - F3=Can", "Codici Trasportatori",
         "Codice Trasportatore", {}},
    };
    // clang-format on
}

// The member's table: the code, one or two description lines of 50, tag 1 on the code and
// tag 2 on the description (two lines: each trimmed, joined by one blank).
void declareTransportTable(TransportMember& m) {
    using B = TransportBuffer;
    lists::TableModule<B>& t = m.module;
    t.prefix = QString::fromLatin1(m.prefix);
    t.table = QString::fromLatin1(m.table);
    t.title = QString::fromUtf8(m.title);
    // The code is numeric with 3 digits, matching the "@E 999" code field of the dialog.
    t.fields.push_back({m.codeField, 'N', 3, 0, &B::code});
    t.fields.push_back({m.line1Field, 'C', 50, 0, &B::line1});
    // One-line members declare no second line field.
    if (m.twoLines()) t.fields.push_back({m.line2Field, 'C', 50, 0, &B::line2});
    t.tags.push_back(QString::fromLatin1(m.codeField));
    // Every member gets exactly two tags, which transportIdx relies on. For VET the second is
    // Alltrim(DESVET1)+' '+Alltrim(DESVET2), the same join transportDescription makes.
    if (m.twoLines())
        t.tags.push_back(QStringLiteral("Alltrim(%1)+' '+Alltrim(%2)")
                             .arg(QLatin1String(m.line1Field), QLatin1String(m.line2Field)));
    else
        t.tags.push_back(QString::fromLatin1(m.line1Field));
}

}  // namespace

const std::vector<TransportMember>& transportMembers() {
    // Built once, on the first call, under the language's static initialization rules. The
    // pointers transportMember hands out stay valid because the list is const.
    static const std::vector<TransportMember> members = [] {
        std::vector<TransportMember> m = buildTransportMembers();
        for (TransportMember& member : m) declareTransportTable(member);
        return m;
    }();
    return members;
}

const TransportMember* transportMember(const QString& prefix) {
    QString p = prefix;
    // One trailing underscore is dropped and case is ignored, so "vet_" and "VET" both find VET.
    if (p.endsWith(QLatin1Char('_'))) p.chop(1);
    for (const TransportMember& m : transportMembers())
        if (p.compare(QLatin1String(m.prefix), Qt::CaseInsensitive) == 0) return &m;
    return nullptr;
}

}  // namespace tables
