#pragma once
// Pictures of file types and files, from the desktop's MIME database and icon theme.
// Every lookup ends in a picture: without a theme the style's own file icon stands in.
#include <QIcon>
#include <QMap>
#include <QPixmap>
#include <QString>
#include <QStyle>

// A screen's pictures by key ("!.PDF", "!folder", ...).
using ImageList = QMap<QString, QIcon>;

// The picture the file itself shows (its theme icon by content and name); a null icon
// when the file does not exist or the desktop has no picture for it. size 16 asks for
// the small picture, anything else for the large one.
QIcon ExtractFileIcon(const QString& fileName, qint32 size);
// The picture as a pixmap of the size asked for; a null pixmap for a null icon.
QPixmap IconToPicture(const QIcon& icon, qint32 size);
// The picture of a file type (an extension with its dot) or of an existing file. When
// the desktop knows no picture for it, the generic file picture is returned and
// *registered (when given) is set to false.
QIcon GetFileTypeIcon(const QString& target, qint32 size, bool* registered = nullptr);
// The application style's standard picture, made once for that style.
QIcon StandardStyleIcon(QStyle::StandardPixmap which);
// The MIME type named by the extension; the extension itself when there is none.
QString GetFileTypeKey(const QString& extension);
// The type text under which imageList holds the picture of path (the key is "!" and
// the type text); adds the picture on first use of the type. Folders are "folder".
QString GetDocumentImageKey(const QString& path, ImageList& imageList);
// The same for a path already known to be a folder or not (a fill of thousands of documents
// asks the file system once each).
QString GetDocumentImageKey(const QString& path, bool isFolder, ImageList& imageList);
