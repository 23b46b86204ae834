#pragma once

namespace lists {

// What a record dialog is opened for, with the numbers the lists, the menus and the save
// protocol have always given it: 1 new, 2 modify, 3 delete, 4 view, and 0 for a dialog
// that shows no record (no mode button, only its own). Modes compare in that order (the
// operator's rights lower a mode to View).
enum class RecordMode : int { None = 0, New = 1, Modify = 2, Delete = 3, View = 4 };

// The number of a mode, and a number as a mode. A number outside 1 … 4 stays what it is:
// the dialog frame shows no button for it and the save protocol writes nothing.
constexpr int modeNumber(RecordMode mode) {
    return static_cast<int>(mode);
}
constexpr RecordMode recordMode(int number) {
    return static_cast<RecordMode>(number);
}

// New and Modify edit the record; Delete and View show it.
constexpr bool edits(RecordMode mode) {
    return mode == RecordMode::New || mode == RecordMode::Modify;
}

}  // namespace lists
