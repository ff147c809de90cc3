#pragma once
// Delivery of a composed message: through the configured SMTP server with
// libcurl, or, when no server is configured, as an ".eml" file in the
// outbox folder. Failures raise EMailError saying where and why.

#include <string>
#include <vector>

#include "outside/Outlook/MailConfig.h"

namespace mailclient {

// Sends Message from Config.From to every address of Recipients.
void SendSmtp(const TMailConfig& Config, const std::vector<std::string>& Recipients, const std::string& Message);

// Writes Message into Config.Outbox (created when missing) as a new file;
// answers its path. The file appears whole or not at all.
std::string WriteToOutbox(const TMailConfig& Config, const std::string& Message);

// The server's URL as libcurl takes it: "smtp://host:port" for "host:port".
std::string SmtpUrl(const std::string& Server);

}  // namespace mailclient
