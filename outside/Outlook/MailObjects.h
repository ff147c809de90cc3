#pragma once
// The mail client's automation objects, "Outlook.Application" and what it
// hands out, with exactly the members a sender needs:
//
//   Application.GetNamespace("MAPI")      -> namespace
//   Namespace.GetDefaultFolder(n)         -> folder
//   Folder.Items                          -> items
//   Items.Add([kind])                     -> a new mail item
//   Item.To, Item.Subject                 texts in the configured code page
//   Item.Attachments.Add(file [, ...])    reads the file at once
//   Item.Attachments.Count
//   Item.Send                             sends, or files it in the outbox
//
// Bad recipients and subjects are refused when they are assigned; every
// failure raises with its reason (the caller sees an automation exception).

#include <memory>

#include "outside/Outlook/MailConfig.h"
#include "platform/com/AutoObject.h"

namespace mailclient {

constexpr const char* MailApplicationClassName = "Outlook.Application";

class TMailApplication : public TAutoObject {
 public:
  // Reads the settings named by MailConfigFileName(); a settings file it
  // cannot use makes every call raise with the reason.
  TMailApplication();
  explicit TMailApplication(std::shared_ptr<const TMailConfig> Config);

 private:
  void DefineMembers();
  std::shared_ptr<const TMailConfig> FConfig;
  AnsiString FConfigError;
};

}  // namespace mailclient
