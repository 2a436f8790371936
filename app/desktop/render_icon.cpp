// Renders the application icon's SVG into the square PNG sizes icon themes look for:
//   morvane_render_icon SOURCE.svg OUTPUT_FOLDER SIZE...
// writes OUTPUT_FOLDER/SIZExSIZE/morvane.png for each size.

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdio>

// Loads the SVG once and draws it onto a transparent square for each requested size, stopping at
// the first failure. Exit code 2 means unusable arguments, 1 an unreadable source or a failed
// write; icons written before a failure stay on disk.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    // Program name, source, folder and at least one size make four.
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: %s SOURCE.svg OUTPUT_FOLDER SIZE...\n", argv[0]);
        return 2;
    }
    QSvgRenderer svg(args.at(1));
    if (!svg.isValid()) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(args.at(1)));
        return 1;
    }
    for (const QString& text : args.mid(3)) {
        bool ok = false;
        const int size = text.toInt(&ok);
        if (!ok || size < 1 || size > 1024) return 2;
        QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        // Painting must end before the image is saved.
        painter.end();
        // Both markers take the same number, so 48 gives "48x48".
        const QString folder = QDir(args.at(2)).filePath(QString("%1x%1").arg(size));
        if (!QDir().mkpath(folder) || !icon.save(QDir(folder).filePath("morvane.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %d pixel icon\n", size);
            return 1;
        }
    }
    return 0;
}
