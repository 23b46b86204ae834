#include <gtest/gtest.h>

#include "shell/ErrorMessage.h"

namespace {

rt::ErrorInfo error(int os, int severity, const char* sub, int code, const char* desc,
                    const char* file, const char* op) {
    rt::ErrorInfo e;
    e.osCode = os;
    e.severity = severity;
    e.subsystem = QString::fromUtf8(sub);
    e.subCode = code;
    e.description = QString::fromUtf8(desc);
    e.fileName = QString::fromUtf8(file);
    e.operation = QString::fromUtf8(op);
    return e;
}

}  // namespace

TEST(ErrorMessage, BuildsTheTextInItsOrder) {
    struct Case {
        rt::ErrorInfo e;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {error(0, 2, "DBFCDX", 1001, "Errore di apertura", "CLIENTI.DBF", "DBUSEAREA"),
         "Error DBFCDX/1001  Errore di apertura: CLIENTI.DBF"},
        {error(0, 1, "BASE", 1003, "Variabile inesistente", "", "PRG_TIT"),
         "Warning BASE/1003  Variabile inesistente: PRG_TIT"},
        {error(32, 2, "DBFCDX", 1001, "Errore di apertura", "ARTICOLI.DBF", ""),
         "(DOS Error 32) DBFCDX/1001  Errore di apertura: ARTICOLI.DBF"},
        {error(5, 0, "", 0, "", "", ""), "(DOS Error 5) ?\?\?/?\?\?"},
        {error(0, 2, "", 0, "", "", ""), "Error ?\?\?/?\?\?"},
        {error(0, 2, "MEM", 7, "", "", "LOAD"), "Error MEM/7: LOAD"},
        {error(0, 2, "TERM", 2, "Divisione per zero", "", ""), "Error TERM/2  Divisione per zero"},
    };
    for (const auto& c : cases) EXPECT_EQ(shell::ERRORMESSAGE(c.e).toStdString(), c.expected);
}
