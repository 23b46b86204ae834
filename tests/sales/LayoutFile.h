/*
 * Builds layout files in memory and reads their names back. `place` records three variables for an
 * element code (`W_X` row, `W_Y` column, `W_F` font slot), `font` records a slot's face and
 * height, and `write` saves everything through `rt::saveMem`. `layoutNamesByHand` lists the names
 * expected in a complete layout, and `namesInLayoutFile` parses a saved file and lists the names
 * it holds, so a test can compare the two.
 */
#pragma once
#include <QFile>
#include <QString>
#include <QStringList>

#include "runtime/MemFile.h"

namespace test {

// A layout file written as the editor would: each element's row, column and slot, the body
// lines, the font slots.
struct LayoutFile {
    rt::MemVars vars;

    // Sets no `W_L` name, although `layoutNamesByHand` expects one for every code.
    LayoutFile& place(const char* code, double row, double col, int slot = 0) {
        vars.set(QStringLiteral("W_X") + code, rt::Value(rt::Decimal::fromDouble(row)));
        vars.set(QStringLiteral("W_Y") + code, rt::Value(rt::Decimal::fromDouble(col)));
        vars.set(QStringLiteral("W_F") + code, rt::Value(slot));
        return *this;
    }
    LayoutFile& set(const QString& name, const rt::Value& v) {
        vars.set(name, v);
        return *this;
    }
    LayoutFile& font(int slot, const QString& face, int height) {
        vars.set(QStringLiteral("W_FF%1").arg(slot), rt::Value(face));
        vars.set(QStringLiteral("W_FD%1").arg(slot), rt::Value(height));
        return *this;
    }
    void write(const QString& name) const { rt::saveMem(name, vars, QString()); }
};

inline QByteArray layoutFileBytes(const QString& path) {
    QFile f(path);
    // A file that cannot be opened yields an empty array, so `namesInLayoutFile` then parses
    // nothing rather than failing.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 251 names, written out from the element catalogue.
inline QStringList layoutNamesByHand() {
    const QString codes =
        "DIT PIV CFI COD DOC DEL NUM PGN PAG BON ART DES UM QTA QTKG QTLT PRE IMP IVA CNT LORD "
        "SCON RCOD RIMP RALI RIVA RESE BASE TIMP TIVA TESE TDOC TPAG CNTR DCNT LDST CATR ASBN "
        "PRTO TMEZ MITX DESX VETX DTRA DVET NOTE ATB RFTA CENE PSLT PSNT MPR FRM LFAT RITE DRIT "
        "ASPE";
    QStringList names;
    for (const QString& code : codes.split(' '))
        for (const char* prefix : {"W_X", "W_Y", "W_L", "W_F"}) names << prefix + code;
    names << "W_RIGHE"
          << "W_EMFLFT"
          << "W_EMFTOP"
          << "W_EMFRGT"
          << "W_EMFBOT";
    // Only slots 1 to 9 are listed, although `font` accepts any slot number.
    for (int i = 1; i <= 9; ++i) names << QStringLiteral("W_FF%1").arg(i);
    for (int i = 1; i <= 9; ++i) names << QStringLiteral("W_FD%1").arg(i);
    return names;
}

inline QStringList namesInLayoutFile(const QString& path) {
    const QByteArray bytes = layoutFileBytes(path);
    const rt::MemVars vars =
        rt::parseMem(std::string_view(bytes.constData(), std::size_t(bytes.size())), path);
    QStringList names;
    for (const auto& [name, var] : vars) names << name;
    return names;
}

}  // namespace test
