#pragma once
#include "config/Settings.h"

namespace test {

// The sender's settings the telematic files are written with: user code, office, site, no
// fiscal code, and a VAT number.
inline config::Settings senderSettings() {
    config::Settings s;
    s.set(QStringLiteral("C_CODUTE"), rt::Value(QStringLiteral("AB12")));
    s.set(QStringLiteral("C_CODUFF"), rt::Value(QStringLiteral("IT079100")));
    s.set(QStringLiteral("C_CODSED"), rt::Value(QStringLiteral("001")));
    s.set(QStringLiteral("C_CF"), rt::Value(QString()));
    s.set(QStringLiteral("C_PIVA"), rt::Value(QStringLiteral("01234567897")));
    return s;
}

}  // namespace test
