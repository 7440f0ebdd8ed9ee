/*
 * Keeps the updater's failure messages in one place. Fixed texts are compile-time views over
 * string literals, so they stay valid for the whole run, and code that must hand back a
 * std::string copies them, as run_windows_installer does.
 */
#pragma once

#include <string>
#include <string_view>

namespace vintral::updater {

// The texts the updater's commands reject with; the page shows them as they are.
inline constexpr std::string_view kNoEndpointsText = "Updater does not have any endpoints set.";
inline constexpr std::string_view kInvalidReleaseText = "Could not fetch a valid release JSON from the remote";
inline constexpr std::string_view kInsecureEndpointText =
    "The configured updater endpoint must use a secure protocol like `https`.";
inline constexpr std::string_view kSignatureFailedText = "The signature verification failed";
inline constexpr std::string_view kInvalidMinisignText = "Invalid encoding in minisign data";
inline constexpr std::string_view kInvalidBinaryText = "invalid updater binary format";
// run_windows_installer returns this when the temporary folder, the file, the write or the process
// start fails; a file name it rejects gets kInvalidBinaryText instead.
inline constexpr std::string_view kInstallFailedText = "Failed to install package";
inline constexpr std::string_view kUnknownUpdateText = "The update is not known (closed or never checked)";
inline constexpr std::string_view kDownloadRunningText = "An update download is already running";

std::string platform_missing_text(std::string_view target);
// "Update download failed: <cause>"
std::string download_failed_text(std::string_view cause);

}  // namespace vintral::updater
