// Draws the program's icon from its SVG source as square PNG files, one per
// size, so the window can carry the icon without an SVG library at run time:
//   render_icon ICON.svg OUTPUT_DIR SIZE...   writes OUTPUT_DIR/<name>-SIZE.png
//   render_icon ICON.svg OUTPUT.ico SIZE...    writes one Windows icon file
//   render_icon ICON.svg OUTPUT.bmp SIZE       the installer's side picture:
//                                              164 x 314, the icon at SIZE on white
// It knows the few SVG elements the icon is drawn with (g, rect, line, path
// with M/L/H/V/Z) and stops with an error at anything else, so a change to
// the icon never renders silently wrong.
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace {

// Ends the program with exit code 1. Because it is marked noreturn, callers such as Colour need no
// value to return after it, and code following a failed check can rely on the check having held.
[[noreturn]] void Die(const QString& strWhy)
{
    std::fprintf(stderr, "render_icon: %s\n", qPrintable(strWhy));
    std::exit(1);
}

// The whole text must be a number: "12px" and an empty attribute both end the program instead of
// counting as 12 or 0.
double Number(const QStringView text)
{
    bool bOk = false;
    const double value = text.toDouble(&bOk);
    if (!bOk)
        Die(QStringLiteral("not a number: '%1'").arg(text));
    return value;
}

// Fill and stroke as SVG inherits them from a group to its shapes.
struct Paint {
    // These initial values are SVG's own: black fill, no stroke, width 1. Render starts its stack
    // with them. An empty optional means "none", so Draw leaves that part out.
    std::optional<QColor> fill = QColor(Qt::black);
    std::optional<QColor> stroke;
    double strokeWidth = 1;
    // Lengths in the drawing's units, as the SVG gives them; an empty list means a solid line.
    // Draw converts them to pen widths.
    QList<double> dashes;
};

// "none" becomes an empty optional, which differs from an absent attribute: it switches off an
// inherited colour, while absence keeps it.
std::optional<QColor> Colour(const QStringView text)
{
    if (text == u"none")
        return std::nullopt;
    const QColor colour = QColor::fromString(text);
    if (!colour.isValid())
        Die(QStringLiteral("not a colour: '%1'").arg(text));
    return colour;
}

// Applies the paint attributes; returns the element's other attributes.
QXmlStreamAttributes TakePaint(const QXmlStreamAttributes& attributes, Paint& paint)
{
    // The caller passes paint in as a copy of the parent's, so what the element does not mention
    // stays inherited. What is collected here goes on to the element's own check, where a misspelt
    // paint attribute is caught too.
    QXmlStreamAttributes rest;
    for (const QXmlStreamAttribute& attribute : attributes) {
        const QStringView name = attribute.name(), value = attribute.value();
        if (name == u"fill")
            paint.fill = Colour(value);
        else if (name == u"stroke")
            paint.stroke = Colour(value);
        else if (name == u"stroke-width")
            paint.strokeWidth = Number(value);
        else if (name == u"stroke-dasharray") {
            // A new list replaces the inherited one; without this, a child's dashes would be added
            // to its group's.
            paint.dashes.clear();
            static const QRegularExpression separator(QStringLiteral("[ ,]+"));
            for (const QString& part : value.toString().split(separator, Qt::SkipEmptyParts))
                paint.dashes << Number(part);
        } else
            rest.append(attribute);
    }
    return rest;
}

// The value of each named attribute, in order; any other attribute is an error.
QList<double> Geometry(const QXmlStreamAttributes& attributes, const QStringList& names,
                       const QStringList& optional = {})
{
    // Values are found by position: the required names first, then the optional ones, with 0 for
    // an optional one that is absent. So a rect without rx still has five values, and v[4] can be
    // read.
    QList<double> values;
    for (const QString& name : names + optional) {
        if (!attributes.hasAttribute(name) && !optional.contains(name))
            Die(QStringLiteral("attribute '%1' missing").arg(name));
        values << (attributes.hasAttribute(name) ? Number(attributes.value(name)) : 0.0);
    }
    // The second pass looks from the other side, for attributes in neither list, such as a
    // transform on a group. Ignoring one would draw the shape wrongly without a word.
    for (const QXmlStreamAttribute& attribute : attributes)
        if (!names.contains(attribute.name()) && !optional.contains(attribute.name()))
            Die(QStringLiteral("unknown attribute '%1'").arg(attribute.name()));
    return values;
}

// Numbers are gathered until the next letter or the end of the data, and only then is the command
// drawn. "M1 2 3 4h5z" moves to (1,2), draws to (3,4), then to (8,4), and closes. Numbers need no
// separator where the pattern can split them: "1-2" gives 1 and -2.
QPainterPath PathData(const QString& strData)
{
    // A command letter, a number, a separator, or anything else (an error).
    static const QRegularExpression token(QStringLiteral(
        "([MmLlHhVvZz])|([-+]?(?:[0-9]+\\.?[0-9]*|\\.[0-9]+)(?:[eE][-+]?[0-9]+)?)|([ ,\\t\\n]+)|(.)"));
    QPainterPath path;
    QChar command;
    QList<double> args;
    auto run = [&] {
        const QChar kind = command.toUpper();
        const int iArity = kind == u'M' || kind == u'L' ? 2 : 1;
        // Z takes no values; the others need at least one full group. "L1 2 3" fails, as three
        // values do not make pairs, and this check is what keeps args[i + 1] in range below.
        if (kind == u'Z' ? !args.isEmpty() : args.isEmpty() || args.size() % iArity)
            Die(QStringLiteral("path command %1 has the wrong number of values").arg(command));
        for (qsizetype i = 0; i < args.size(); i += iArity) {
            // Relative values count from where the previous segment ended.
            const QPointF base = command.isLower() ? path.currentPosition() : QPointF();
            // H and V change one axis and take the other from here. From (3,4), h5 goes to (8,4)
            // and H5 to (5,4), since base is zero for an absolute command.
            const QPointF here = path.currentPosition();
            if (kind == u'M' && i == 0)
                path.moveTo(base + QPointF(args[i], args[i + 1]));
            else if (kind == u'M' || kind == u'L')
                path.lineTo(base + QPointF(args[i], args[i + 1]));
            else if (kind == u'H')
                path.lineTo(base.x() + args[i], here.y());
            else if (kind == u'V')
                path.lineTo(here.x(), base.y() + args[i]);
        }
        args.clear();
    };
    for (const QRegularExpressionMatch& match : token.globalMatch(strData)) {
        // The last group matches what the other three do not, for instance the letter of a curve
        // command.
        if (match.hasCaptured(4))
            Die(QStringLiteral("path data: unexpected '%1'").arg(match.captured(4)));
        if (match.hasCaptured(2)) {
            if (command.isNull())
                Die(QStringLiteral("path data starts with a number"));
            args << Number(match.capturedView(2));
        } else if (match.hasCaptured(1)) {
            // The values gathered so far belong to the previous letter, so they are drawn before
            // command is overwritten.
            if (!command.isNull())
                run();
            command = match.captured(1).at(0);
            // Closing needs no values, so it happens at once; the later run for Z only checks that
            // no number followed it.
            if (command.toUpper() == u'Z')
                path.closeSubpath();
        }
    }
    // No letter follows the last command, so it is drawn here. Empty data has no command and gives
    // an empty path.
    if (!command.isNull())
        run();
    return path;
}

void Draw(QPainter& painter, const QPainterPath& shape, const Paint& paint)
{
    // The fill goes first, so that the inner half of the stroke lies on top of it.
    if (paint.fill)
        painter.fillPath(shape, *paint.fill);
    // SVG draws nothing for a width of 0, whereas Qt takes such a pen as a one-pixel line.
    // Returning here also keeps the division by the width below from dividing by zero.
    if (!paint.stroke || paint.strokeWidth <= 0)
        return;
    // Flat caps and mitred joins are SVG's initial values; a QPen left alone has square caps and
    // bevelled joins.
    QPen pen(*paint.stroke, paint.strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(4);
    if (!paint.dashes.isEmpty()) {
        QList<qreal> pattern;
        // Dashes of 6 and 3 at a stroke width of 2 become 3 and 1.5.
        for (double dash : paint.dashes)
            pattern << dash / paint.strokeWidth;  // Qt counts dashes in pen widths
        // Qt wants pairs of dash and gap. SVG repeats an odd list, so 5 3 2 becomes 5 3 2 5 3 2.
        if (pattern.size() % 2)
            pattern += pattern;
        pen.setDashPattern(pattern);
    }
    painter.strokePath(shape, pen);
}

QImage Render(const QByteArray& svg, int iSize)
{
    QImage image(iSize, iSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, and the shapes need not cover them all.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    QXmlStreamReader xml(svg);
    // One entry for each open element, above the initial values. Every start pushes and every end
    // pops, so last() is the parent's paint, even for the root element.
    QList<Paint> paints{Paint()};
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType type = xml.readNext();
        if (type == QXmlStreamReader::EndElement) {
            paints.removeLast();
            continue;
        }
        if (type != QXmlStreamReader::StartElement)
            continue;
        Paint paint = paints.last();
        const QXmlStreamAttributes rest = TakePaint(xml.attributes(), paint);
        // Shapes are pushed as well, because the reader reports an end for `<rect/>` too, and that
        // end pops an entry.
        paints << paint;
        const QStringView name = xml.name();
        if (name == u"svg") {
            const QStringList box =
                rest.value(u"viewBox"_qs).toString().split(u' ', Qt::SkipEmptyParts);
            if (box.size() != 4)
                Die(QStringLiteral("the svg element needs a viewBox"));
            // The call made last acts on a point first: the box's corner moves to zero, then the
            // scale applies. With the box "10 10 100 100" at size 50, x = 110 becomes 100, then
            // 50.
            painter.scale(iSize / Number(box[2]), iSize / Number(box[3]));
            painter.translate(-Number(box[0]), -Number(box[1]));
        } else if (name == u"g") {
            // Called only for its check: a group may carry paint and nothing else.
            Geometry(rest, {});
        } else if (name == u"rect") {
            const QList<double> v =
                Geometry(rest, {u"x"_qs, u"y"_qs, u"width"_qs, u"height"_qs}, {u"rx"_qs});
            QPainterPath shape;
            shape.addRoundedRect(QRectF(v[0], v[1], v[2], v[3]), v[4], v[4]);
            Draw(painter, shape, paint);
        } else if (name == u"line") {
            const QList<double> v = Geometry(rest, {u"x1"_qs, u"y1"_qs, u"x2"_qs, u"y2"_qs});
            QPainterPath shape(QPointF(v[0], v[1]));
            shape.lineTo(v[2], v[3]);
            paint.fill.reset();  // a line has no inside
            Draw(painter, shape, paint);
        } else if (name == u"path") {
            if (rest.size() != 1 || !rest.hasAttribute(u"d"_qs))
                Die(QStringLiteral("a path takes d and paint attributes only"));
            Draw(painter, PathData(rest.value(u"d"_qs).toString()), paint);
        } else {
            Die(QStringLiteral("unknown element '%1'").arg(name));
        }
    }
    // The loop also ends when the reader meets malformed XML, so only this check tells a broken
    // source from one read to its end.
    if (xml.hasError())
        Die(xml.errorString());
    return image;
}

}  // namespace

namespace {

void PutLE(QByteArray& out, quint32 value, int iBytes)
{
    for (int i = 0; i < iBytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// One image of an icon file: a bottom-up 32-bit bitmap with its
// transparency mask below 256 pixels, which every Windows reads, and PNG at
// 256, which only newer ones read and which keeps the file small.
QByteArray IconImage(const QImage& image)
{
    if (image.width() >= 256) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int w = argb.width(), h = argb.height();
    QByteArray dib;
    // The height counts the colour rows and the mask rows together, so a 32-pixel image says 64.
    // These three values, the two short ones and the six zeros make up the 40 bytes that the first
    // value announces.
    for (quint32 value : {40u, quint32(w), quint32(2 * h)})
        PutLE(dib, value, 4);
    PutLE(dib, 1, 2);   // planes
    PutLE(dib, 32, 2);  // bits per pixel
    for (int i = 0; i < 6; ++i)
        PutLE(dib, 0, 4);
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < w; ++x)
            PutLE(dib, row[x], 4);  // B, G, R, A in the file's byte order
    }
    // Mask rows hold one bit a pixel and are padded to four bytes: 48 pixels need 6 bytes and take
    // 8.
    const int iMaskRow = (w + 31) / 32 * 4;
    for (int y = h - 1; y >= 0; --y) {
        QByteArray mask(iMaskRow, '\0');
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        // A set bit marks a fully transparent pixel, the leftmost pixel in the highest bit: x = 10
        // is 0x20 in byte 1.
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) == 0)
                mask[x / 8] = static_cast<char>(mask[x / 8] | (0x80 >> (x % 8)));
        dib += mask;
    }
    return dib;
}

void WriteIconFile(const QByteArray& svg, const QString& strPath, const QList<int>& sizes)
{
    QByteArray head, body;
    PutLE(head, 0, 2);
    PutLE(head, 1, 2);  // an icon, not a cursor
    PutLE(head, static_cast<quint32>(sizes.size()), 2);
    // The images follow a 6-byte header and 16 bytes per entry. For sizes 16 and 32 the first
    // starts at 38; it takes 40 + 1024 + 64 = 1128 bytes, so the second starts at 1166.
    const int iFirstImage = 6 + 16 * static_cast<int>(sizes.size());
    for (int iSize : sizes) {
        const QByteArray image = IconImage(Render(svg, iSize));
        // Width and height have one byte each, in which 256 does not fit; the format writes it as
        // 0.
        head += static_cast<char>(iSize >= 256 ? 0 : iSize);
        head += static_cast<char>(iSize >= 256 ? 0 : iSize);
        PutLE(head, 0, 2);  // no palette
        PutLE(head, 1, 2);
        PutLE(head, 32, 2);
        PutLE(head, static_cast<quint32>(image.size()), 4);
        PutLE(head, static_cast<quint32>(iFirstImage + body.size()), 4);
        // Added after its entry is written, as the offset above is the body's length before this
        // image.
        body += image;
    }
    // Opened only once all sizes are rendered, so an error in the SVG leaves an existing icon file
    // as it was.
    QFile file(strPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(head + body) != head.size() + body.size())
        Die(QStringLiteral("cannot write %1").arg(strPath));
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: render_icon ICON.svg OUTPUT_DIR|OUTPUT.ico SIZE...\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly))
        Die(QStringLiteral("cannot read %1").arg(source.fileName()));
    const QByteArray svg = source.readAll();
    QList<int> sizes;
    for (int i = 3; i < argc; ++i) {
        // A fraction is cut off before the range check: 48.7 counts as 48, and 0.5 is refused as
        // 0.
        sizes << static_cast<int>(Number(QString::fromLocal8Bit(argv[i])));
        if (sizes.back() < 1 || sizes.back() > 256)
            Die(QStringLiteral("not a size: %1").arg(sizes.back()));
    }
    // The ending selects the output and is compared with case: "icon.ICO" is taken as a folder's
    // name.
    if (const QString strTarget = QString::fromLocal8Bit(argv[2]); strTarget.endsWith(u".ico")) {
        WriteIconFile(svg, strTarget, sizes);
        return 0;
    } else if (strTarget.endsWith(u".bmp")) {
        // NSIS shows its welcome and finish pages' picture at 164 x 314.
        QImage picture(164, 314, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        // Centred across: size 128 leaves 18 pixels on each side. Only the first size is used
        // here.
        painter.drawImage((picture.width() - sizes[0]) / 2, 40, Render(svg, sizes[0]));
        painter.end();
        if (!picture.save(strTarget, "BMP"))
            Die(QStringLiteral("cannot write %1").arg(strTarget));
        return 0;
    }
    const QDir output(QString::fromLocal8Bit(argv[2]));
    // Makes the folder itself with any missing parents, and succeeds if it already exists.
    if (!output.mkpath(QStringLiteral(".")))
        Die(QStringLiteral("cannot make %1").arg(output.path()));
    // Only the last suffix is dropped: "app.big.svg" at 32 gives "app.big-32.png".
    const QString strStem = QFileInfo(source.fileName()).completeBaseName();
    for (int iSize : sizes) {
        const QString strPath =
            output.filePath(QStringLiteral("%1-%2.png").arg(strStem).arg(iSize));
        if (!Render(svg, iSize).save(strPath, "PNG"))
            Die(QStringLiteral("cannot write %1").arg(strPath));
    }
    return 0;
}
