#pragma once

namespace print {

// Sets the heap up for printing, once at start: the memory of a page (its draw list, the
// PDF writer's buffers) stays with the program for the next page instead of going back to
// the system and being asked for again page after page, which cost more than drawing.
void keepPageMemory();

}  // namespace print
