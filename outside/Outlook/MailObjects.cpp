/*
 * Builds the automation object tree a sender walks: the application reads the settings once and
 * passes them, shared and read-only, down through namespace, folder and items to each mail item.
 * Each item keeps its data in a TItemState that its attachments objects share, so files added
 * through Item.Attachments land in the item that sends them. Send composes the MIME text and hands
 * it to SMTP when a server is set, else to the outbox; after a successful send the item refuses
 * every change.
 */
#include "outside/Outlook/MailObjects.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "outside/Outlook/MailDelivery.h"
#include "outside/Outlook/MimeMessage.h"
#include "platform/rtl/AnsiText.h"
#include "platform/rtl/CodePages.h"

namespace mailclient {

namespace {

using TConfigPtr = std::shared_ptr<const TMailConfig>;

// A new object for a Variant: the Variant takes the creator's reference.
Variant Hand(IDispatch* Object) { return Variant(DispatchPtr::Attach(Object)); }

// What one mail item holds; its attachments object shares it.
struct TItemState {
  TConfigPtr Config;
  AnsiString To;
  std::vector<TRecipient> Recipients;
  AnsiString Subject;
  std::string SubjectUtf8;
  std::vector<TAttachment> Attachments;
  bool Sent = false;

  void CheckNotSent() const {
    if (Sent) throw EMailError("The item has been sent; make a new one");
  }
};

class TMailAttachments : public TAutoObject {
 public:
  explicit TMailAttachments(std::shared_ptr<TItemState> State) : FState(std::move(State)) {
    // Add(source [, type, position, display name]): only the file counts.
    DefineMethod("Add", 1, 4, [this](TAutoArgs& A) {
      FState->CheckNotSent();
      const AnsiString path = A[0].AsString();
      // The path arrives in the caller's code page; it is opened as UTF-8 with backslashes turned
      // into slashes, so "dir\a.txt" opens as "dir/a.txt".
      std::string systemPath = AnsiToUtf8(path, FState->Config->CodePage);
      for (char& c : systemPath)
        if (c == '\\') c = '/';
      std::ifstream in(systemPath, std::ios::binary);
      if (!in) throw EMailError("Cannot open the attachment " + path);
      // The whole file is read now, so later changes to it do not reach the message; bad() catches
      // a read that failed part way.
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      if (in.bad()) throw EMailError("Cannot read the attachment " + path);
      // The name is taken from the UTF-8 path: in GBK and Big5 a "\\" byte
      // may be the second half of a character.
      const size_t slash = systemPath.find_last_of('/');
      // Without any slash, the whole path is the attachment's name.
      TAttachment a{FileNameText(slash == std::string::npos ? systemPath : systemPath.substr(slash + 1)),
                    std::move(bytes)};
      FState->Attachments.push_back(std::move(a));
      return Variant();
    });
    DefineProperty("Count", [this] { return Variant(static_cast<int>(FState->Attachments.size())); });
  }

 private:
  std::shared_ptr<TItemState> FState;
};

class TMailItem : public TAutoObject {
 public:
  explicit TMailItem(TConfigPtr Config) : FState(std::make_shared<TItemState>()) {
    FState->Config = std::move(Config);
    DefineProperty(
        "To", [this] { return Variant(FState->To); },
        [this](const Variant& V) {
          FState->CheckNotSent();
          const AnsiString text = V.AsString();
          // ParseRecipients runs before anything is assigned, so if it throws, the earlier To and
          // Recipients stay in place.
          FState->Recipients = ParseRecipients(text, FState->Config->CodePage);
          FState->To = text;
        });
    DefineProperty(
        "Subject", [this] { return Variant(FState->Subject); },
        [this](const Variant& V) {
          FState->CheckNotSent();
          const AnsiString text = V.AsString();
          FState->SubjectUtf8 = SubjectText(text, FState->Config->CodePage);
          FState->Subject = text;
        });
    // Each read makes a new attachments object, but all of them share this item's state, so their
    // Add and Count see one list.
    DefineProperty("Attachments", [this] { return Hand(new TMailAttachments(FState)); });
    DefineMethod("Send", 0, 0, [this](TAutoArgs&) {
      Send();
      return Variant();
    });
  }

 private:
  void Send() {
    FState->CheckNotSent();
    if (FState->Recipients.empty()) throw EMailError("The item has no recipient");
    const TMailConfig& config = *FState->Config;
    TMessage message{config.From, FState->Recipients, FState->SubjectUtf8, FState->Attachments};
    const std::string text = ComposeMessage(message);
    // A configured server wins over the outbox; with neither, nothing is delivered and the item
    // stays unsent.
    if (!config.Server.empty()) {
      std::vector<std::string> addresses;
      for (const TRecipient& r : FState->Recipients) addresses.push_back(r.Address);
      SendSmtp(config, addresses, text);
    } else if (!config.Outbox.empty()) {
      WriteToOutbox(config, text);
    } else {
      throw EMailError("Neither a mail server nor an outbox folder is set in " + config.FileName);
    }
    // Set only after delivery succeeded, so a failed Send can be tried again on the same item.
    FState->Sent = true;
  }

  std::shared_ptr<TItemState> FState;
};

class TMailItems : public TAutoObject {
 public:
  explicit TMailItems(TConfigPtr Config) : FConfig(std::move(Config)) {
    // Add([kind]): every item made here is a mail item.
    DefineMethod("Add", 0, 1, [this](TAutoArgs&) { return Hand(new TMailItem(FConfig)); });
  }

 private:
  TConfigPtr FConfig;
};

class TMailFolder : public TAutoObject {
 public:
  explicit TMailFolder(TConfigPtr Config) : FConfig(std::move(Config)) {
    DefineProperty("Items", [this] { return Hand(new TMailItems(FConfig)); });
  }

 private:
  TConfigPtr FConfig;
};

class TMailNamespace : public TAutoObject {
 public:
  explicit TMailNamespace(TConfigPtr Config) : FConfig(std::move(Config)) {
    // Every default folder can make mail items; which one is asked for does
    // not change how they are sent.
    DefineMethod("GetDefaultFolder", 1, 1, [this](TAutoArgs& A) {
      A[0].AsInteger();  // a folder number, as the caller's contract says
      return Hand(new TMailFolder(FConfig));
    });
  }

 private:
  TConfigPtr FConfig;
};

}  // namespace

TMailApplication::TMailApplication() {
  try {
    // A settings error is kept rather than thrown, so the object can still be created; FConfig
    // then stays empty, and GetNamespace raises the kept message before FConfig could be used.
    FConfig = std::make_shared<TMailConfig>(ReadMailConfig(MailConfigFileName()));
  } catch (const Exception& e) {
    FConfigError = e.Message;
  }
  DefineMembers();
}

// Takes ready settings, so there is no settings error to report.
TMailApplication::TMailApplication(std::shared_ptr<const TMailConfig> Config) : FConfig(std::move(Config)) {
  DefineMembers();
}

void TMailApplication::DefineMembers() {
  DefineMethod("GetNamespace", 1, 1, [this](TAutoArgs& A) {
    if (!FConfigError.empty()) throw EMailError(FConfigError);
    // The name is trimmed and compared without regard to case, so " mapi " is accepted.
    if (!SameText(Trim(A[0].AsString()), "MAPI")) throw EMailError("Unknown namespace \"" + A[0].AsString() + "\"");
    return Hand(new TMailNamespace(FConfig));
  });
}

}  // namespace mailclient
