#pragma once
// The program's thin layer over the desktop and the file system.
#include <QString>

class QWidget;

// Opens a document, report page, address or program with its associated program.
// fileName may be rewritten to where the document was found. Above 31 means success.
qint32 OpenDocument(QWidget* window, QString& fileName, const QString& parameters = QString());
// Opens an address (mailto:, http:, ...) as it is.
qint32 ShellOpen(QWidget* window, const QString& target);
// A typed web address: "http://" goes in front only when the text names no scheme; empty when
// it names any scheme but http, https or ftp, which a link or a web button must not reach.
QString WebAddress(const QString& text);
// The mailto link of one e-mail address, percent-encoded, so the text can add no header,
// recipient or attachment.
QString MailtoAddress(const QString& address);
// What the screens' e-mail and web buttons do with their box's text: nothing when it is
// empty, otherwise open it as MailtoAddress or WebAddress makes it; an address WebAddress
// refuses opens nothing, after a message.
qint32 OpenEmailAddress(QWidget* window, const QString& address);
qint32 OpenWebAddress(QWidget* window, const QString& text);
// Shows the folder of a document's file, found as OpenDocument finds it. A web address, a file
// found nowhere or a desktop that cannot show the folder is said in a message, and gives 0.
qint32 ShowFileProperties(const QString& fileName, QWidget* window);
bool FileExists(const QString& path);
bool FolderExists(const QString& path);
// The folder of system programs ("/usr/bin").
QString GetSystemDir();
