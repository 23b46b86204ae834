#include "gui/Guard.h"

#include "shell/ErrorSys.h"

namespace gui {

void reportFromHandler(std::exception_ptr escaped) {
    shell::reportEscaped(std::move(escaped));
}

}  // namespace gui
