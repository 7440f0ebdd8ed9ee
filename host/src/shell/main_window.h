#pragma once

namespace vintral::shell {

// Creates window `main` with its web view as the configuration says, restores its state through
// the plug-ins, shows it and starts loading the start page.
void create_main_window();

}  // namespace vintral::shell
