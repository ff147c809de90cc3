/*
 * Delivers a composed message either as an SMTP upload through libcurl, with ReadUpload feeding
 * bytes from a TUpload cursor, or as a new file in the outbox folder. libcurl's global set-up runs
 * once before the first transfer. Handles and recipient lists are freed by unique_ptr deleters
 * even when a step throws. Every failure becomes an EMailError naming the server or folder and the
 * cause.
 */
#include "outside/Outlook/MailDelivery.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>

#include "outside/Outlook/MimeMessage.h"

namespace mailclient {

namespace {

struct TUpload {
  const std::string* Data;
  size_t Done = 0;
};

size_t ReadUpload(char* Buffer, size_t Size, size_t Count, void* User) {
  auto* up = static_cast<TUpload*>(User);
  // Gives at most what libcurl's buffer holds; at the end n is 0, which ends the upload. For
  // example, 10000 bytes with a 4096-byte buffer go out as 4096, 4096, 1808, then 0.
  const size_t n = std::min(Size * Count, up->Data->size() - up->Done);
  std::memcpy(Buffer, up->Data->data() + up->Done, n);
  up->Done += n;
  return n;
}

struct TCurlDeleter {
  void operator()(CURL* C) const { curl_easy_cleanup(C); }
};
struct TSlistDeleter {
  void operator()(curl_slist* L) const { curl_slist_free_all(L); }
};

// libcurl's process-wide set-up, done once before the first transfer.
void InitCurl() {
  // The initializer runs only once, so a failed set-up makes every later call throw again.
  static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
  if (!done) throw EMailError("The mail library could not be set up");
}

}  // namespace

std::string SmtpUrl(const std::string& Server) {
  if (Server.find("://") != std::string::npos) return Server;
  return "smtp://" + Server;
}

void SendSmtp(const TMailConfig& Config, const std::vector<std::string>& Recipients, const std::string& Message) {
  InitCurl();
  const std::string url = SmtpUrl(Config.Server);
  std::unique_ptr<CURL, TCurlDeleter> curl(curl_easy_init());
  if (!curl) throw EMailError("The mail library could not start a transfer");
  std::unique_ptr<curl_slist, TSlistDeleter> rcpt;
  for (const std::string& r : Recipients) {
    // curl_slist_append returns the list's head, which is the same pointer once the list is
    // non-empty; releasing first keeps reset from freeing the list it is handed back.
    curl_slist* grown = curl_slist_append(rcpt.get(), ("<" + r + ">").c_str());
    if (!grown) throw EMailError("Out of memory");
    rcpt.release();
    rcpt.reset(grown);
  }
  TUpload upload{&Message};
  char error[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  curl_easy_setopt(c, CURLOPT_MAIL_FROM, ("<" + Config.From + ">").c_str());
  curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt.get());
  curl_easy_setopt(c, CURLOPT_READFUNCTION, ReadUpload);
  curl_easy_setopt(c, CURLOPT_READDATA, &upload);
  curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(Message.size()));
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(Config.TimeoutSeconds));
  // A silent server must not hold the caller for ever: no progress for the
  // timeout ends the transfer.
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, static_cast<long>(Config.TimeoutSeconds));
  if (Config.Security != TSecurity::None)
    curl_easy_setopt(c, CURLOPT_USE_SSL, Config.Security == TSecurity::StartTls ? CURLUSESSL_TRY : CURLUSESSL_ALL);
  if (!Config.User.empty()) {
    curl_easy_setopt(c, CURLOPT_USERNAME, Config.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, Config.Password.c_str());
  }
  const CURLcode result = curl_easy_perform(c);
  if (result != CURLE_OK) {
    long reply = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply);
    std::string reason = error[0] ? error : curl_easy_strerror(result);
    if (!reason.empty() && reason.back() == '\n') reason.pop_back();
    // A 550 reply with reason "Failed" gives "Failed (server reply 550)"; a reason that already
    // names the code is left alone.
    if (reply != 0 && reason.find(std::to_string(reply)) == std::string::npos)
      reason += " (server reply " + std::to_string(reply) + ")";
    // With no reply code, these errors mean the connection ended before the server answered.
    if (reply == 0 && (result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING || result == CURLE_SEND_ERROR))
      reason = "the server closed the connection (" + reason + ")";
    throw EMailError("Sending mail through " + url + " failed: " + reason);
  }
}

std::string WriteToOutbox(const TMailConfig& Config, const std::string& Message) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(Config.Outbox, ec);
  if (ec || !fs::is_directory(Config.Outbox))
    throw EMailError("The outbox folder " + Config.Outbox + " cannot be created" + (ec ? ": " + ec.message() : ""));

  // File names are stamp-pid-counter: the atomic counter separates calls within one process in the
  // same second, the process id separates processes, and O_EXCL below refuses any name that still
  // exists.
  static std::atomic<unsigned> counter{0};
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const std::string base = (fs::path(Config.Outbox) / (std::string(stamp) + "-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(++counter)))
                               .string();
  // Written under a temporary name and renamed, so a reader of the outbox
  // never sees half a message.
  const std::string partial = base + ".part";
  const int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw EMailError("Cannot write into the outbox folder " + Config.Outbox + ": " + std::strerror(errno));
  size_t done = 0;
  int error = 0;
  while (done < Message.size()) {
    const ssize_t n = ::write(fd, Message.data() + done, Message.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  // A failed close is recorded only when writing went well, so the first error is the one
  // reported; the rename happens only after a clean write and close.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(partial.c_str(), (base + ".eml").c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(partial.c_str());
    throw EMailError("Cannot write into the outbox folder " + Config.Outbox + ": " + std::strerror(error));
  }
  return base + ".eml";
}

}  // namespace mailclient
