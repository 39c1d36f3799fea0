#pragma once

#include <span>
#include <string>
#include <vector>

#include "basics/result.h"
#include "platform/json_log_list.h"

namespace certlist {

// The logs of the log list in file (readLogListJson). Fails with "open FILE: REASON" or
// "FILE: " and the list's fault.
[[nodiscard]] Result<std::vector<ListedLog>> readLogList(const std::string& file);

// The log that name names in the list read from listFile: matched, in this order, against the
// descriptions, the log_ids and the URLs (a trailing "/" aside), the first kind that matches
// deciding. A retired or rejected log is read only when named by its log_id or URL. Fails with
//   "--ct-log NAME: no log of LIST is named so; the nearest: DESCRIPTION, ..." (up to three: the
//     descriptions that hold NAME in any case, then the closest in spelling)
//   "--ct-log NAME: K logs of LIST are named so: DESCRIPTION (LOG_ID), ...; name one by its
//     log_id or URL"
//   "--ct-log NAME: the log is STATE in LIST; name it by its log_id or URL to read it anyway"
[[nodiscard]] Result<ListedLog> chooseLog(std::span<const ListedLog> logs, const std::string& name,
                                          const std::string& listFile);

// What --list-logs prints: one line per log, "DESCRIPTION\tAPI\tSTATE\tURL", API static or
// rfc6962, STATE "-" when the list gives none.
[[nodiscard]] std::string logListLines(std::span<const ListedLog> logs);

}  // namespace certlist
