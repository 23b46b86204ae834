#pragma once
#include <exception>
#include <type_traits>
#include <utility>

namespace gui {

// Hands an exception that escaped a signal handler to the error handler (shell's report of
// escaped failures).
void reportFromHandler(std::exception_ptr escaped);

// Every handler connected to a Qt signal runs through this guard: Qt's signal and slot frames
// let no exception through safely, so a failure of the handler is reported here, inside it,
// and the signal returns normally. The handler takes the signal's arguments or none.
//
//     connect(button, &QPushButton::clicked, this, gui::guard([this] { save(); }));
template <class F>
auto guard(F handler) {
    return [handler = std::move(handler)](auto&&... args) mutable {
        try {
            if constexpr (std::is_invocable_v<F&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (...) {
            reportFromHandler(std::current_exception());
        }
    };
}

}  // namespace gui
