#pragma once

namespace gui {

// Wires printing to the desktop: the Qt printer system, the preview window, the progress
// dialog of report runs, and opening written files with their associated program. The
// program calls it once at start.
void installPrinting();

}  // namespace gui
