// Build step: turns the user guide's HTML source into the help document tolvenbrook.pdf.
// Usage: tbmkguide <guide.html> <output.pdf>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

// Lays out an HTML file as an A4 PDF, exiting with 2 on wrong usage and 1 when reading or writing
// fails. The finished document replaces the old one only after it proves not to be empty.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: tbmkguide <guide.html> <output.pdf>\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tbmkguide: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString html = QString::fromUtf8(source.readAll());
    const QString output = QString::fromLocal8Bit(argv[2]);

    QTextDocument document;
    document.setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    document.setHtml(html);

    // Written beside the target first, so a failed run never leaves half a document.
    const QString partial = output + QStringLiteral(".part");
    {
        // The block ends the writer's life before the size check and the rename, so both meet a
        // file that is finished and closed.
        QPdfWriter writer(partial);
        // The title comes from the HTML's own title element, which setHtml stored in the document.
        writer.setTitle(document.metaInformation(QTextDocument::DocumentTitle));
        writer.setCreator(QStringLiteral("Tolvenbrook"));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
        document.print(&writer);
    }
    // QFileInfo gives size 0 for a file that does not exist too, so this also catches a writer
    // that could not create it.
    if (QFileInfo(partial).size() == 0) {
        std::fprintf(stderr, "tbmkguide: no document written\n");
        QFile::remove(partial);
        return 1;
    }
    QFile::remove(output);
    if (!QFile::rename(partial, output)) {
        std::fprintf(stderr, "tbmkguide: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
