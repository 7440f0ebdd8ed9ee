#pragma once

#include <webkit2/webkit2.h>

namespace vintral::shell {

// A file the page offers for download: an object URL ("blob:") of the built-in origin.
bool is_page_download_uri(const char* uri);

// Saves the page's downloads in the user's download folder (the home folder when there is none)
// under the page's suggested name, adding " (n)" before the extension instead of overwriting.
void save_page_downloads(WebKitWebContext* context);

}  // namespace vintral::shell
