#pragma once

#include <span>
#include <string>

#include "basics/result.h"
#include "platform/json_log_list.h"

namespace certlist {

// The log that --ct-log NAME names in a log list (chooseLog: by description, log_id or URL; a
// retired or rejected log by its log_id or URL only), as certlist-parallel's runner takes it up:
// one line "API\tKEY\tURL\n", API static or rfc6962, KEY the list's base64 key, URL an RFC 6962
// log's url or a tiled log's monitoring_url. What the runner puts on its jobs' command lines is
// checked here: the key is one (parseLogKey), the URL is http:// or https:// and holds no space
// or control character. Fails with chooseLog's failure, or
//   "--ct-log NAME: the log list gives no https:// or http:// URL"
//   "--ct-log NAME: the log list's URL holds a space or a control character"
//   "--ct-log NAME: the log list's key: " and parseLogKey's text
[[nodiscard]] Result<std::string> chosenLogLine(std::span<const ListedLog> logs,
                                                const std::string& name,
                                                const std::string& listFile);

}  // namespace certlist
