#pragma once
// The settings of a mail run that the test programs start: one e-mail from me@example.org to
// a@example.org, through the test's server on 127.0.0.1 at `port`, by the mail script of the
// resource folder, logging in as the test servers' user.

#include "output/Mail_Sender.h"

#include <QString>

namespace test_programs {

inline Mail_Run_Settings Local_Mail_Run(Mail_Mode mode, const QString& resource_folder,
                                        const QString& port) {
  Mail_Run_Settings settings;
  settings.mode = mode;
  settings.recipients = {QStringLiteral("a@example.org")};
  settings.message.sender = QStringLiteral("me@example.org");
  settings.message.password = QStringLiteral("p\u00e4sswort 1");
  settings.message.server = QStringLiteral("127.0.0.1");
  settings.message.port = port;
  settings.message.subject = QStringLiteral("Hello");
  settings.script = resource_folder + QStringLiteral("/pyth_mail.py");
  return settings;
}

}  // namespace test_programs
