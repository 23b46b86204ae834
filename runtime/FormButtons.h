#pragma once
#include "runtime/Form.h"

namespace rt {

// The "&ESCI" button of a dialog: it leaves without completing the field being edited and
// closes the form with 0, which its caller reads as "nothing chosen".
inline FormButton exitButton(Form& form, double row, double col) {
    FormButton exit;
    exit.caption = QStringLiteral("&ESCI");
    exit.cancel = true;
    exit.row = row;
    exit.col = col;
    exit.action = [&form] { form.close(0); };
    return exit;
}

}  // namespace rt
