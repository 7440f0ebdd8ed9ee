/*
 * Declares the SFTP commands on remote files; `id` names an open session in the session table, and
 * both success and failure come back as a CommandResult.
 */
#pragma once

#include <string>

#include "lib/command_result.h"

namespace vintral::ssh {

CommandResult sftp_list(const std::string& id, const std::string& path);
// Returns at most the first 1 MiB as text, and fails when those bytes are not valid UTF-8.
CommandResult sftp_read(const std::string& id, const std::string& path);
CommandResult sftp_write(const std::string& id, const std::string& path, const std::string& content);
CommandResult sftp_delete(const std::string& id, const std::string& path);
CommandResult sftp_mkdir(const std::string& id, const std::string& path);
CommandResult sftp_rename(const std::string& id, const std::string& from, const std::string& to);

// Transfers between a local file and a remote one (sftp_transfer.cpp).
CommandResult sftp_upload(const std::string& id, const std::string& local_path, const std::string& remote_path);
CommandResult sftp_download(const std::string& id, const std::string& remote_path, const std::string& local_path);

}  // namespace vintral::ssh
