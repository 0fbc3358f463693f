// Hands a new mail over to the desktop's own mail client through xdg-email:
// subject, a plain-text body and one attachment, started from an argv array
// (never a shell). The attachment is the recording linked (or copied) into
// the private temporary folder under the name the mail should show. Mail can
// be sent when xdg-email is found on PATH; xdg-email itself may then find no
// mail program (nor a browser) to open, which it says by ending with an
// error. What it prints goes to the trace only. Nothing is stored.
#pragma once

#include <functional>
#include <string>

class MailHandover {
 public:
  // The folder in the temporary one that holds the attachments handed over.
  static constexpr const char* kFolderName = "mail";

  struct Message {
    std::string subject;
    std::string body;
    std::string attachmentPath;  // the file to send
    std::string attachmentName;  // the name it carries
  };

  // Runs on the main thread when xdg-email has ended, with the path of the
  // attachment it was given; `handed` is false when it ended with an error
  // (no mail program could be opened).
  using Ended = std::function<void(bool handed, const std::string& attachment)>;

  static bool canSendMail();
  // False when the file cannot be read or xdg-email could not be started.
  static bool send(const Message& message, Ended ended = {});
  // The plain-text body: "Produced with Tarvo - " and the web address.
  static std::string exportBody(const std::string& webAddress);
};
