#pragma once
#include <QString>
#include <QStringList>
#include <functional>

namespace gui {

// The spreadsheet and word-processing applications of the desktop, as the desktop files
// that open the office file types; empty when none is installed.
struct OfficeApps {
    QString spreadsheet;
    QString wordProcessor;
};
OfficeApps officeApps();
// Tests replace the look-up; nullptr restores it.
void setOfficeAppsLookup(std::function<OfficeApps()> lookup);

// The desktop file that opens files of a MIME type (xdg-mime), when it exists.
QString desktopApplicationFor(const QString& mimeType);
// Program and arguments of a desktop file's Exec line with file in place of its field
// code (%f, %F, %u, %U); other field codes are dropped. Empty when there is no Exec line.
QStringList execArguments(const QString& execLine, const QString& file);
// Starts the application of a desktop file on file, with an argument list (no shell).
bool launchDesktopFile(const QString& desktopFile, const QString& file);

// Hands a mail with subject, text and attachment to the desktop's mail client
// (xdg-email, started with an argument list). False when the client cannot be started.
using MailSender =
    std::function<bool(const QString& subject, const QString& body, const QString& attachment)>;
bool sendMail(const QString& subject, const QString& body, const QString& attachment);
// Tests replace the sender; nullptr restores xdg-email.
void setMailSender(MailSender sender);

}  // namespace gui
