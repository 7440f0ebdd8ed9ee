#pragma once

namespace vintral {

// The setup hook: gives window `main` the application icon and asks for square corners.
// Anything that cannot be done is skipped; it always succeeds.
void setup_main_window();

}  // namespace vintral
