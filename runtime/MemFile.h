#pragma once
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/Value.h"

namespace rt {

// One variable of a saved-variables (".MEM") file: the settings file, the layout files and
// the vidimation file share the format. A variable read from a file remembers its record as
// stored, so writing it back unchanged gives the same bytes (a number keeps its display width
// and decimals, a date-time its packed value, which has no Value kind of its own).
class MemVar {
  public:
    MemVar() = default;
    MemVar(const QString& name, const Value& value);

    const QString& name() const { return name_; }
    // Empty for a date-time record.
    const Value& value() const { return value_; }
    // 'C', 'N', 'D', 'L' or 'T' as read from a file; 0 for a value set by the program.
    char storedType() const { return storedType_; }
    // Header bytes 16 and 17 and the data bytes as read (empty for a value set by the program).
    unsigned char storedLength() const { return stored16_; }
    unsigned char storedDecimals() const { return stored17_; }
    const std::string& storedData() const { return storedData_; }

    static MemVar fromRecord(const QString& name, char type, unsigned char b16, unsigned char b17,
                             std::string data, const Value& value);

  private:
    QString name_;
    Value value_;
    char storedType_ = 0;
    unsigned char stored16_ = 0, stored17_ = 0;
    std::string storedData_;
};

// The variables of one file by name. Names are compared without regard to letter case and,
// as the format keeps them, only their first ten characters count.
class MemVars {
  public:
    static QString key(const QString& name);

    // A value set by the program: written with the format's own widths.
    void set(const QString& name, const Value& value);
    // A variable as read, kept as it stands.
    void put(const MemVar& var);
    void remove(const QString& name);
    bool contains(const QString& name) const;
    const MemVar* find(const QString& name) const;
    // Nothing (an empty Value) when the name is unknown.
    Value value(const QString& name) const;

    std::size_t size() const { return vars_.size(); }
    // In ascending order of name.
    auto begin() const { return vars_.begin(); }
    auto end() const { return vars_.end(); }

  private:
    std::map<QString, MemVar> vars_;
};

// Texts longer than this are not written.
inline constexpr int kMemMaxText = 32766;

// Parses the bytes of a .MEM file. A type code outside the format or a record cut short
// throws Failure (kind ReadError) naming fileName; nothing is ever read past the end.
MemVars parseMem(std::string_view bytes, const QString& fileName);
// What keeps the bytes from being one whole .MEM file as the format writes it, said in Italian
// ("manca il segno di fine file"); empty when they are one: records that follow one another
// to the end byte, each whole, of a type of the format and of a name not met before, and
// nothing after the end byte. parseMem reads what it can of a file that is not whole; a file
// whose every record matters (a note of what a run did) asks this first.
QString memFault(std::string_view bytes);
// The bytes of a .MEM file holding the variables whose names begin with prefix (all of them
// for an empty prefix), in ascending order of name. Values of kinds the format lacks and texts
// longer than kMemMaxText are left out. A number set by the program gets the integer width 10
// (more when its whole part needs it) and as many decimals as its shortest text has.
std::string encodeMem(const MemVars& vars, const QString& prefix);

// Reads a .MEM file; nullopt when it does not exist. Damage throws as parseMem does, a file
// that exists but cannot be read throws Failure (kind OpenError).
std::optional<MemVars> loadMem(const QString& path);
// Replaces the file with encodeMem(vars, prefix) atomically: a reader on another workstation
// sees the old file or the new one, never half of it. Throws Failure (kind WriteError).
void saveMem(const QString& path, const MemVars& vars, const QString& prefix);

}  // namespace rt
